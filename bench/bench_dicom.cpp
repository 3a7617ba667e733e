// bench_dicom: `zedirezov-batch dicom --all` on the demo backup set, to a folder,
// to a local Orthanc and to dcmtk's dcmqrscp allowing one association, against a
// baseline measured in the same run: `export --all --format pdf` plus copying
// every patient's stills and clips. Goals: the folder at most 1.2 times the
// baseline, Orthanc (four associations) at most 1.5 times, the peer that takes
// one association (its refusals met, then every object over that one) at most 3;
// and the peak memory of archiving a clip of a gigabyte, under 300 MB.
//
//   bench_dicom [DEMO_FOLDER]   (default: the build's demo folder)
//
// Each figure is the better of three runs, taken in turns; every send goes to
// an Orthanc started afresh, so that it stores each object anew.

#include "benchbatch.h"
#include "benchresult.h"
#include "../tests/dicom/avitestfiles.h"
#include "../tests/dicom/dicomtestfiles.h"
#include "../tests/dicom/dcmtkpeer.h"
#include "../tests/dicom/orthancserver.h"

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

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

using bench::Timed;

Timed batch(const QStringList &args)
{
    return bench::timedBatch(args);
}

// The stills and clips of every patient folder, copied as a plain archive of the pictures would.
int copyPictures(const QString &demo, const QString &out)
{
    int copied = 0;
    const QDir root(demo + u"/病人图像"_s);
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString from = root.filePath(folder);
        const QString to = QDir(out).filePath(folder);
        QDir().mkpath(to);
        QStringList files = media::listStills(from);
        for (const QString &clip : media::listClips(from))
            files.append(QDir(from).filePath(clip));
        for (const QString &file : files)
            copied += QFile::copy(file, QDir(to).filePath(QFileInfo(file).fileName())) ? 1 : 0;
    }
    return copied;
}

Timed baseline(const QString &demo, const QString &out)
{
    QDir().mkpath(out);
    QElapsedTimer timer;
    timer.start();
    Timed t = batch({u"--backup-set"_s, demo, u"export"_s, u"--all"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out});
    const int copied = copyPictures(demo, out);
    t.seconds = timer.nsecsElapsed() / 1e9;
    t.summary += u"; %1 pictures and clips copied"_s.arg(copied);
    return t;
}

Timed toFolder(const QString &demo, const QString &out)
{
    QDir().mkpath(out);
    return batch({u"--backup-set"_s, demo, u"dicom"_s, u"--all"_s, u"--out"_s, out});
}

Timed toPacs(const QString &demo, const QString &folder, QString *problem)
{
    QDir().mkpath(folder);
    OrthancServer orthanc(folder);
    if (!orthanc.start(problem))
        return {};
    return batch({u"--backup-set"_s, demo, u"dicom"_s, u"--all"_s, u"--send"_s,
                  u"127.0.0.1:%1"_s.arg(orthanc.dicomPort()), u"--called-aet"_s, orthanc.aeTitle()});
}

Timed toOneAssociation(const QString &demo, const QString &folder, QString *problem)
{
    QDir().mkpath(folder);
    DcmtkPeer dcmqrscp;
    // JPEG Baseline taken, as Orthanc takes it: the figure is the one association's, not the decoding's.
    if (!dcmqrscp.startDcmqrscp(folder, 1, problem, {u"+xy"_s}))
        return {};
    return batch({u"--backup-set"_s, demo, u"dicom"_s, u"--all"_s, u"--send"_s, u"127.0.0.1:%1"_s.arg(dcmqrscp.port()),
                  u"--called-aet"_s, u"DCMQRSCP"_s});
}

// The peak memory of `zedirezov-batch dicom --out` as /usr/bin/time -v tells
// it, for the demo's first patient with a clip of a gigabyte of full-HD
// frames beside its own; -1 where it cannot be measured.
double largeClipPeakMegabytes(const QString &demo, const QString &folder, QString *problem)
{
    if (!QFile::exists(u"/usr/bin/time"_s)) {
        *problem = u"/usr/bin/time is not installed"_s;
        return -1;
    }
    const QString set = QDir(folder).filePath(u"set"_s);
    QDir().mkpath(folder);
    QProcess::execute(u"cp"_s, {u"-r"_s, demo, set});
    QList<QByteArray> frames;
    for (int seed = 0; seed < 4; ++seed)
        frames.append(zedirezov::testing::jpegOf(zedirezov::testing::testPicture(seed, {1920, 1080}), false, 100));
    zedirezov::testing::AviHeader header;
    header.size = {1920, 1080};
    header.partBytes = 400LL << 20; // OpenDML parts, as such a recording is written
    zedirezov::testing::AviWriter writer(set + u"/病人图像/20240001/clip2.avi"_s, header);
    for (qint64 written = 0, i = 0; written < (1LL << 30); ++i) {
        writer.add(frames.at(i % frames.size()));
        written += frames.at(i % frames.size()).size();
    }
    if (!writer.finish()) {
        *problem = u"the clip cannot be written"_s;
        return -1;
    }
    QProcess run;
    run.start(u"/usr/bin/time"_s,
              {u"-v"_s, QStringLiteral(ZEDIREZOV_BATCH_PROGRAM), u"--backup-set"_s, set, u"dicom"_s, u"--id"_s, u"1"_s,
               u"--out"_s, QDir(folder).filePath(u"out"_s)});
    run.waitForFinished(-1);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    const QString key = u"Maximum resident set size (kbytes): "_s;
    const qsizetype at = err.indexOf(key);
    if (run.exitCode() != 0 || at < 0) {
        *problem = err.right(400);
        return -1;
    }
    return err.mid(at + key.size()).section(u'\n', 0, 0).trimmed().toDouble() / 1024.0;
}

void printRatio(const char *key, const char *what, const Timed &t, const Timed &base, double goal)
{
    zedirezov::bench::printResult(key, t.seconds / base.seconds, "<=", goal, "ratio");
    std::printf("  %-26s %8.1f ms  ratio %6.3f  (goal <= %.1f: %s)\n      %s\n", what, t.seconds * 1e3,
                t.seconds / base.seconds, goal, t.seconds / base.seconds <= goal ? "met" : "NOT met",
                qPrintable(t.summary));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    dicom::initialise();
    QGuiApplication app(argc, argv);
    report::installFontSubstitutions();
    const QString demo = bench::benchBackupSet(app.arguments().mid(1), QStringLiteral(ZEDIREZOV_DEMO_DIR),
                                               "bench_dicom");
    if (demo.isEmpty())
        return 1;
    QTemporaryDir dir;
    baseline(demo, dir.filePath(u"warm"_s)); // fonts, pictures and files in the cache
    Timed base, folder, pacs, one;
    QString problem;
    QString oneProblem;
    const bool havePacs = !OrthancServer::program().isEmpty();
    for (int round = 0; round < 3; ++round) {
        bench::keepBetter(base, baseline(demo, dir.filePath(u"base%1"_s.arg(round))));
        bench::keepBetter(folder, toFolder(demo, dir.filePath(u"folder%1"_s.arg(round))));
        if (havePacs && problem.isEmpty()) {
            const Timed sent = toPacs(demo, dir.filePath(u"orthanc%1"_s.arg(round)), &problem);
            if (problem.isEmpty())
                bench::keepBetter(pacs, sent);
        }
        if (oneProblem.isEmpty()) {
            const Timed sent = toOneAssociation(demo, dir.filePath(u"dcmqrscp%1"_s.arg(round)), &oneProblem);
            if (oneProblem.isEmpty())
                bench::keepBetter(one, sent);
        }
    }
    std::printf("the demo backup set, %s\n", qPrintable(demo));
    std::printf("  %-26s %8.1f ms\n      %s\n", "export pdf + copy (base)", base.seconds * 1e3,
                qPrintable(base.summary));
    printRatio("dicom.folder_vs_export_and_copy", "dicom --out", folder, base, 1.2);
    if (pacs.status >= 0)
        printRatio("dicom.send_vs_export_and_copy", "dicom --send (Orthanc)", pacs, base, 1.5);
    else
        std::printf("  dicom --send: not measured (%s)\n", havePacs ? qPrintable(problem) : "Orthanc is not installed");
    if (one.status >= 0)
        printRatio("dicom.send_one_association_vs_export_and_copy", "dicom --send (1 association)", one, base, 3.0);
    else
        std::printf("  dicom --send to dcmqrscp: not measured (%s)\n", qPrintable(oneProblem));
    QString clipProblem;
    const double peak = largeClipPeakMegabytes(demo, dir.filePath(u"largeclip"_s), &clipProblem);
    if (peak > 0) {
        zedirezov::bench::printResult("dicom.large_clip_peak_mb", peak, "<", 300, "MB");
        std::printf("  %-26s %8.1f MB peak resident (goal < 300)\n", "a clip of 1 GB", peak);
    } else {
        std::printf("  a clip of 1 GB: not measured (%s)\n", qPrintable(clipProblem));
    }
    return 0;
}
