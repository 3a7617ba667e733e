#pragma once

// Shared by the export and PDF tests: running the readers (poppler, the
// office suite, the browser, zbarimg) on what a test wrote.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace zedirezov::report::testing {

/// Runs a reader on a written file; its standard output, empty when it failed.
inline QString runTool(const QString &tool, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool haveTool(const char *tool)
{
    return !QStandardPaths::findExecutable(QLatin1StringView(tool)).isEmpty();
}

} // namespace zedirezov::report::testing

// The readers are installed by scripts/install-deps.sh; only a build run by hand without them skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define READER_ABSENT(reason) QFAIL("the readers are required: " reason)
#else
#define READER_ABSENT(reason) QSKIP(reason)
#endif
