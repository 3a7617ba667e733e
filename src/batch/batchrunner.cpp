/*
 * Turns the command line into one subcommand call and an exit status. runBatch() lets
 * takeOptions() remove the leading options, takes the next argument as the subcommand's name and
 * hands the rest to its run function. Errors travel as exceptions: a UsageError ends in the usage
 * text, a Failure in one line on the error stream.
 */
#include "batch/batchrunner.h"

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

QList<BatchCommand> batchCommands()
{
    // findCommand() and usage() both read this list, so a subcommand has to be in it to be found
    // and to be shown.
    return {listCommand(), detailsCommand(), folderCommand(), exportCommand(), dicomCommand(), discCommand()};
}

namespace {

int usage(QTextStream &err, const QString &problem)
{
    if (!problem.isEmpty())
        err << u"zedirezov-batch: "_s << problem << u'\n';
    err << u"usage:\n"_s;
    for (const BatchCommand &command : batchCommands())
        err << u"  zedirezov-batch [--backup-set FOLDER] %1 %2\n"_s.arg(command.name, command.usage);
    err << u"FOLDER is the backup set's folder (default: the current folder).\n"_s;
    return ExitUsage;
}

QString backupSetMissingText(const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (QFileInfo::exists(folder))
        return u"备份集 %1 不是文件夹。"_s.arg(native);
    return u"备份集文件夹 %1 不存在。"_s.arg(native);
}

// Takes the options before the subcommand's name off `args`; the backup set
// they name, or the current folder.
BackupSet takeOptions(QStringList &args)
{
    BackupSet set(QDir::currentPath());
    // Stops at the first argument without `--`: from `--backup-set D details --id 5`, the
    // arguments `details --id 5` remain. If the option is repeated, the last folder wins, though
    // each one has to exist.
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option != u"--backup-set")
            throw UsageError{u"unknown option %1"_s.arg(option)};
        // An empty folder name is refused here because QDir would take it as the current folder.
        if (args.isEmpty() || args.first().isEmpty())
            throw UsageError{u"--backup-set needs a folder"_s};
        const QString folder = QDir(args.takeFirst()).absolutePath();
        if (!paths::folderExists(folder))
            throw Failure(backupSetMissingText(folder));
        set = BackupSet(folder);
    }
    return set;
}

// Returns a copy, as the list being searched is a temporary that ends with the loop. Names have to
// match exactly, including case.
std::optional<BatchCommand> findCommand(const QString &name)
{
    for (const BatchCommand &command : batchCommands()) {
        if (command.name == name)
            return command;
    }
    return std::nullopt;
}

} // namespace

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

int runBatch(const QStringList &arguments, QTextStream &out, QTextStream &err, bool errIsTerminal)
{
    QStringList args = arguments;
    try {
        // Options are handled before the name is looked at, so a backup set folder that does not
        // exist gives ExitFailure even when the subcommand is absent or unknown.
        const BatchContext context{takeOptions(args), out, err, errIsTerminal};
        if (args.isEmpty())
            return usage(err, QString());
        const QString name = args.takeFirst();
        const std::optional<BatchCommand> command = findCommand(name);
        if (!command)
            return usage(err, u"unknown command %1"_s.arg(name));
        return command->run(context, args);
    } catch (const UsageError &error) {
        return usage(err, error.text);
    } catch (const Failure &failure) {
        writeError(err, failure.text());
        return ExitFailure;
    }
}

} // namespace zedirezov::batch
