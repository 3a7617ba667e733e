// bench_batch: `zedirezov-batch export --all` of 200 patients on all cores,
// measured against the same export with --jobs 1 in the same run. Goals: at
// most 0.6 of the one-worker time on 2 cores, at most 0.25 on 8 or more.
//
//   bench_batch [DEMO_FOLDER] [--format pdf|tiff|rtf|bmp|jpeg|html]   (default: the build's demo folder, pdf)
//
// The 200 patients are the demo's 36 over and over (new ids and numbers), with
// the demo's templates, settings, logo and patient images.

#include "benchresult.h"
#include "../tests/data/patientfixture.h"

#include "batch/batchrunner.h"
#include "data/connection/databasesettings.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "report/render/preparedreport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

constexpr int kPatients = 200;

// The demo's rows by column name, as the backup database holds them.
QList<QHash<QString, QVariant>> demoRows(const QString &demo)
{
    data::PatientDatabase dm({demo + u"/dir.fy"_s, data::databasePasswordSetting()});
    dm.open(true);
    data::searchPatients(dm, {});
    const data::Query &query = dm.query();
    QList<QHash<QString, QVariant>> rows;
    for (int row = 0; row < query.rowCount(); ++row) {
        QHash<QString, QVariant> values;
        for (const QString &column : query.columnNames())
            values.insert(column, query.value(row, query.columnIndex(column)));
        rows.append(values);
    }
    return rows;
}

// A backup set of kPatients patients beside the demo's files.
bool writeSet(const QString &demo, const QString &set)
{
    const QList<QHash<QString, QVariant>> demo36 = demoRows(demo);
    if (demo36.isEmpty())
        return false;
    QList<QHash<QString, QVariant>> rows;
    for (int id = 1; id <= kPatients; ++id) {
        QHash<QString, QVariant> row = demo36.at((id - 1) % demo36.size());
        row.insert(u"id"_s, id);
        row.insert(u"csid"_s, 20240000.0 + id);
        rows.append(row);
    }
    testing::writePatientDatabase(set + u"/dir.fy"_s, rows);
    bool ok = QDir().mkpath(set + u"/reportformat"_s);
    for (const QString &name : QDir(demo + u"/reportformat"_s).entryList(QDir::Files))
        ok = ok && QFile::copy(demo + u"/reportformat/"_s + name, set + u"/reportformat/"_s + name);
    for (const QString &file : {u"Autorun.inf"_s, u"cross.bmp"_s})
        ok = ok && QFile::copy(demo + u'/' + file, set + u'/' + file);
    return ok && QFile::link(demo + u"/病人图像"_s, set + u"/病人图像"_s);
}

// One export into a new folder: its seconds, and its summary line.
double exportAll(const QString &set, const QString &out, const QString &format, int jobs, QString *summary)
{
    QDir().mkpath(out);
    QString written;
    QString warnings;
    QTextStream outStream(&written);
    QTextStream errStream(&warnings);
    QStringList args{u"--backup-set"_s, set, u"export"_s, u"--all"_s, u"--format"_s, format, u"--out"_s, out};
    if (jobs > 0)
        args << u"--jobs"_s << QString::number(jobs);
    QElapsedTimer timer;
    timer.start();
    batch::runBatch(args, outStream, errStream);
    const double seconds = timer.nsecsElapsed() / 1e9;
    errStream.flush();
    *summary = warnings.section(u'\n', -2, -2);
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report::installFontSubstitutions();
    QStringList args = app.arguments().mid(1);
    QString format = u"pdf"_s;
    const qsizetype formatAt = args.indexOf(u"--format"_s);
    if (formatAt >= 0 && formatAt + 1 < args.size()) {
        format = args.at(formatAt + 1);
        args.remove(formatAt, 2);
    }
    const QString demo = args.isEmpty() ? QStringLiteral(ZEDIREZOV_DEMO_DIR) : args.first();
    QTemporaryDir dir;
    const QString set = dir.filePath(u"set"_s);
    if (!QDir().mkpath(set) || !writeSet(demo, set)) {
        std::fprintf(stderr, "bench_batch: cannot make the backup set from %s\n", qPrintable(demo));
        return 1;
    }
    const int cores = QThread::idealThreadCount();
    QString summary;
    exportAll(set, dir.filePath(u"warm"_s), format, 0, &summary); // fonts, pictures and files in the cache
    // The better of two runs each, taken in turns.
    double one = 1e9;
    double all = 1e9;
    for (int round = 0; round < 2; ++round) {
        one = std::min(one, exportAll(set, dir.filePath(u"one%1"_s.arg(round)), format, 1, &summary));
        all = std::min(all, exportAll(set, dir.filePath(u"all%1"_s.arg(round)), format, 0, &summary));
    }
    const double goal = cores >= 8 ? 0.25 : cores >= 2 ? 0.6 : 1.0;
    std::printf("export --all --format %s of %d patients (%s)\n", qPrintable(format), kPatients, qPrintable(summary));
    std::printf("  --jobs 1:          %8.1f ms (%.1f ms a patient)\n", one * 1e3, one * 1e3 / kPatients);
    std::printf("  all %2d cores:      %8.1f ms\n", cores, all * 1e3);
    zedirezov::bench::printResult("batch.all_cores_vs_one", all / one, "<=", goal, "ratio");
    std::printf("  ratio:             %8.3f   (goal <= %.2f on %d cores: %s)\n", all / one, goal, cores,
                all / one <= goal ? "met" : "NOT met");
    return 0;
}
