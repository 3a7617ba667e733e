#pragma once

// The batch tool's commands run in the benchmark's process and timed, and the
// better of several runs kept.

#include "batch/batchrunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace zedirezov::bench {

struct Timed
{
    double seconds = 0;
    int status = -1; ///< the exit status; -1 for no run
    QString summary; ///< the last line on standard error
};

inline Timed timedBatch(const QStringList &args)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QElapsedTimer timer;
    timer.start();
    Timed t;
    t.status = batch::runBatch(args, outStream, errStream);
    t.seconds = timer.nsecsElapsed() / 1e9;
    errStream.flush();
    t.summary = err.section(u'\n', -2, -2);
    return t;
}

/// Keeps in `best` the faster of it and `t`.
inline void keepBetter(Timed &best, const Timed &t)
{
    if (best.status < 0 || t.seconds < best.seconds)
        best = t;
}

/// The backup set a benchmark runs on: its first argument, else the build's demo set; empty,
/// with a line on standard error naming `bench`, where the folder holds no backup database.
inline QString benchBackupSet(const QStringList &args, const QString &demo, const char *bench)
{
    const QString set = args.isEmpty() ? demo : args.first();
    if (QFile::exists(set + QStringLiteral("/dir.fy")))
        return set;
    std::fprintf(stderr, "%s: no backup set in %s\n", bench, qPrintable(set));
    return {};
}

} // namespace zedirezov::bench
