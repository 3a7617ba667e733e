// bench_disc: `zedirezov-batch disc --all` of the demo backup set against a
// baseline measured in the same run: `dicom --all --out` plus `export --all
// --format html` plus copying every patient's stills. Goal: at most 1.5 times
// the baseline. Each figure is the better of three runs, taken in turns.
//
//   bench_disc [DEMO_FOLDER]   (default: the build's demo folder)

#include "benchbatch.h"
#include "benchresult.h"

#include "batch/batchrunner.h"
#include "dicom/dcmtksetup.h"
#include "media/mediafiles.h"
#include "report/render/preparedreport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

using bench::Timed;

QString run(const QStringList &args)
{
    return bench::timedBatch(args).summary;
}

int copyStills(const QString &demo, const QString &out)
{
    int copied = 0;
    const QDir root(demo + u"/病人图像"_s);
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString to = QDir(out).filePath(folder);
        QDir().mkpath(to);
        for (const QString &still : media::listStills(root.filePath(folder)))
            copied += QFile::copy(still, QDir(to).filePath(QFileInfo(still).fileName())) ? 1 : 0;
    }
    return copied;
}

Timed baseline(const QString &demo, const QString &out)
{
    QDir().mkpath(out + u"/dicom"_s);
    QDir().mkpath(out + u"/html"_s);
    QElapsedTimer timer;
    timer.start();
    run({u"--backup-set"_s, demo, u"dicom"_s, u"--all"_s, u"--out"_s, out + u"/dicom"_s});
    const QString summary = run(
        {u"--backup-set"_s, demo, u"export"_s, u"--all"_s, u"--format"_s, u"html"_s, u"--out"_s, out + u"/html"_s});
    const int copied = copyStills(demo, out + u"/stills"_s);
    return {timer.nsecsElapsed() / 1e9, 0, summary + u"; %1 stills copied"_s.arg(copied)};
}

Timed disc(const QString &demo, const QString &out)
{
    return bench::timedBatch({u"--backup-set"_s, demo, u"disc"_s, u"--all"_s, u"--out"_s, out});
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    dicom::initialise();
    QGuiApplication app(argc, argv);
    report::installFontSubstitutions();
    const QString demo = bench::benchBackupSet(app.arguments().mid(1), QStringLiteral(ZEDIREZOV_DEMO_DIR),
                                               "bench_disc");
    if (demo.isEmpty())
        return 1;
    QTemporaryDir dir;
    baseline(demo, dir.filePath(u"warm"_s)); // fonts, pictures and files in the cache
    Timed base;
    Timed written;
    for (int round = 0; round < 3; ++round) {
        bench::keepBetter(base, baseline(demo, dir.filePath(u"base%1"_s.arg(round))));
        bench::keepBetter(written, disc(demo, dir.filePath(u"disc%1"_s.arg(round))));
    }
    const double ratio = written.seconds / base.seconds;
    std::printf("  baseline (dicom + export html + stills) %8.1f ms\n      %s\n", base.seconds * 1e3,
                qPrintable(base.summary));
    std::printf("  disc --all                              %8.1f ms  ratio %6.3f  (goal <= 1.5: %s)\n      %s\n",
                written.seconds * 1e3, ratio, ratio <= 1.5 ? "met" : "NOT met", qPrintable(written.summary));
    bench::printResult("disc.all_vs_dicom_export_and_copy", ratio, "<=", 1.5, "ratio");
    return 0;
}
