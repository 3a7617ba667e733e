#pragma once

#include "common/backupset.h"

#include <QString>
#include <QStringList>

#include <functional>

class QTextStream;

namespace zedirezov::batch {

/// Exit statuses of zedirezov-batch. ExitWithWarnings: everything was done,
/// but some of it with errors or left out (an export's patients without a report).
enum ExitStatus { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitWithWarnings = 3 };

/// What every subcommand gets: the backup set named by --backup-set (or the
/// current folder), the stream its lines go to and the one for its warnings, and
/// whether that one is a terminal (where a progress line is rewritten in place).
struct BatchContext
{
    BackupSet backupSet;
    QTextStream &out;
    QTextStream &err;
    bool errIsTerminal = false;
};

/// Wrong usage of a subcommand; runBatch() writes the usage text and returns ExitUsage.
struct UsageError
{
    QString text;
};

/// A subcommand: its name, its usage line and what it does with its arguments.
struct BatchCommand
{
    QString name;
    QString usage; ///< the arguments after the name
    std::function<int(const BatchContext &, const QStringList &)> run;
};

/// Every subcommand, in the order the usage text lists them.
QList<BatchCommand> batchCommands();

/// The subcommands, one per file.
BatchCommand listCommand();
BatchCommand detailsCommand();
BatchCommand folderCommand();
BatchCommand exportCommand();
BatchCommand dicomCommand();
BatchCommand discCommand();

} // namespace zedirezov::batch
