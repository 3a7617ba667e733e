#pragma once

// The batch tool's commands run in this process, as its main() runs them, with
// what they write to standard output and standard error caught as text.

#include "batch/batchrunner.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace zedirezov::testing {

struct BatchRun
{
    int status = -1;
    QString out;
    QString err;
};

/// `errIsTerminal`: whether standard error is to be taken for a terminal, as when run by hand.
inline BatchRun runBatchCommand(const QStringList &args, bool errIsTerminal = true)
{
    BatchRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = batch::runBatch(args, out, err, errIsTerminal);
    out.flush();
    err.flush();
    return run;
}

} // namespace zedirezov::testing
