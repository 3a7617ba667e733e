#pragma once

#include <QStringList>

class QTextStream;

namespace zedirezov::batch {

/// Whether the process's standard error is a terminal.
bool stderrIsTerminal();

/// Runs zedirezov-batch with its arguments (without the program's name): the
/// options, then one subcommand. Lines go to `out`; a failure's text, or the
/// usage text, to `err`. Returns the exit status: ExitOk, ExitFailure for a
/// Failure, ExitUsage for wrong usage, ExitWithWarnings for a command that did
/// its work but with errors or leaving some out. The backup set defaults to the current
/// folder. Other exceptions are left to the caller. `errIsTerminal`: whether `err` shows on
/// a terminal, where the progress of a long run is one line rewritten in place.
int runBatch(const QStringList &args, QTextStream &out, QTextStream &err, bool errIsTerminal = stderrIsTerminal());

} // namespace zedirezov::batch
