// bench_largetemplate: reading and preparing templates of 1,000, 10,000 and
// 100,000 memos, all in one band or ten to a band, with the viewer's filling
// hooked in as it is when a patient's report opens; and painting every page.
// "overlapped": in one band, each object moving only below those it overlaps.
// Goals: 10,000 objects under 1 s, 100,000 under 10 s, and the time per object
// at 10,000 at most 1.5 times that at 1,000 (linear work; the baseline is the
// same run's 1,000; medians of 9 runs at 1,000 and of 3 at 10,000, taken in turns).
// Then each export's time per page of the 10,000 objects' report against the 1,000's.

#include "benchresult.h"
#include "../tests/report/largetemplate.h"

#include "app/core/reportfilling.h"
#include "report/export/reportexporter.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace zedirezov;
using namespace zedirezov::report;
using report::testing::LargeLayout;

namespace {

struct Times
{
    double read = 0;
    double prepare = 0;
    double paint = 0;
    int pages = 0;
    double total() const { return read + prepare; }
    PreparedReport prepared;
};

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Paints every page into one reused image, as the preview and the exports do page by page.
double paintAll(const PreparedReport &prepared)
{
    QElapsedTimer timer;
    timer.start();
    QImage image(prepared.pageSize(0).toSize(), QImage::Format_RGB32);
    for (int page = 0; page < prepared.pageCount(); ++page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        prepared.paintPage(page, painter);
    }
    return secondsSince(timer);
}

Times run(int objects, LargeLayout layout, bool paint)
{
    const QByteArray bytes = report::testing::largeTemplate(objects, layout);
    Times times;
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto report = TemplateReader::read(bytes, &error);
    if (!report)
        qFatal("%s", qPrintable(error));
    times.read = secondsSince(timer);

    MapDataProvider data;
    data.setValue(QStringLiteral("db"), QStringLiteral("name"), QStringLiteral("王芳"));
    data.setValue(QStringLiteral("db"), QStringLiteral("imagepath"), QString());
    data.setValue(QStringLiteral("db"), QStringLiteral("rep_format"), QStringLiteral("a4p2.fr3"));
    data.setValue(QStringLiteral("db"), QStringLiteral("baogaoriqi"), QDateTime(QDate(2024, 5, 6), QTime(9, 30)));
    const app::DataSetFillingRow row(data);
    app::FillingSettings settings;
    settings.hospitalName = QStringLiteral("第一医院");
    app::ReportFilling filling(row, settings);
    timer.restart();
    Preparer preparer(*report, &data);
    filling.attach(preparer);
    const PreparedReport prepared = preparer.prepare();
    times.prepare = secondsSince(timer);
    times.pages = prepared.pageCount();
    if (!prepared.errors.isEmpty())
        qFatal("%s", qPrintable(prepared.errors.join(QLatin1Char('\n'))));
    if (paint)
        times.paint = paintAll(prepared);
    times.prepared = prepared;
    return times;
}

// The name of a result line: the figure, the layout's key and the number of objects.
QByteArray resultName(const char *figure, const char *key, int objects)
{
    return QByteArray("largetemplate.") + figure + '.' + key + '.' + QByteArray::number(objects);
}

void print(const char *layout, const char *key, int objects, const Times &t, double goal)
{
    zedirezov::bench::printResult(resultName("seconds", key, objects).constData(), t.total(), "<", goal, "s");
    std::printf("%-10s %7d objects: read %7.3f s  prepare %7.3f s  total %7.3f s (goal < %4.1f s) %-6s"
                "  %4d pages, painted in %7.3f s\n",
                layout, objects, t.read, t.prepare, t.total(), goal, t.total() < goal ? "ok" : "MISSED", t.pages,
                t.paint);
}

// The run of median total time.
Times median(std::vector<Times> all)
{
    std::sort(all.begin(), all.end(), [](const Times &a, const Times &b) { return a.total() < b.total(); });
    return all[all.size() / 2];
}

void measure(const char *name, const char *key, LargeLayout layout, bool withHundredThousand)
{
    run(1000, layout, false); // warm-up: fonts
    // The sizes taken in turns, so that a spell of a busier machine weighs on both alike.
    std::vector<Times> smalls, larges;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i)
            smalls.push_back(run(1000, layout, true));
        larges.push_back(run(10000, layout, true));
    }
    const Times small = median(smalls);
    const Times large = median(larges);
    print(name, key, 1000, small, 0.1);
    print(name, key, 10000, large, 1.0);
    const double ratio = (large.total() / 10000) / (small.total() / 1000);
    std::printf("%-10s time per object at 10,000 / at 1,000: %.2f (goal <= 1.5) %s;  painting: %.2f\n", name, ratio,
                ratio <= 1.5 ? "ok" : "MISSED", (large.paint / 10000) / (small.paint / 1000));
    zedirezov::bench::printResult(resultName("per_object_vs_1000", key, 10000).constData(), ratio, "<=", 1.5, "ratio");
    if (withHundredThousand) {
        const Times huge = run(100000, layout, true);
        for (int i = 0; i < 3; ++i)
            smalls.push_back(run(1000, layout, true)); // the baseline also right after it
        const Times around = median(smalls);
        print(name, key, 100000, huge, 10.0);
        const double hugeRatio = (huge.total() / 100000) / (around.total() / 1000);
        std::printf("%-10s time per object at 100,000 / at 1,000: %.2f (goal <= 1.5) %s\n", name, hugeRatio,
                    hugeRatio <= 1.5 ? "ok" : "MISSED");
        zedirezov::bench::printResult(resultName("per_object_vs_1000", key, 100000).constData(), hugeRatio, "<=", 1.5,
                                      "ratio");
    }
}

// Each export of the two reports, per page, the larger against the smaller.
void measureExports(const PreparedReport &small, const PreparedReport &large)
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/bench_largetemplate-XXXXXX"));
    QTemporaryDir disc;
    const QTemporaryDir &dir = memory.isValid() ? memory : disc;
    for (ExportFormat format : {ExportFormat::Pdf, ExportFormat::Tiff, ExportFormat::Rtf, ExportFormat::Bmp,
                                ExportFormat::Jpeg, ExportFormat::Html}) {
        double perPage[2] = {};
        for (int i = 0; i < 2; ++i) {
            const PreparedReport &report = i == 0 ? small : large;
            QElapsedTimer timer;
            timer.start();
            const QString target = dir.filePath(QStringLiteral("report%1.").arg(i) + formatExtension(format));
            const ExportResult result = exportReport(report, format, target, ExportOptions());
            if (!result.ok())
                qFatal("%s", qPrintable(result.error));
            perPage[i] = secondsSince(timer) / report.pageCount();
        }
        const double ratio = perPage[1] / perPage[0];
        std::printf("export %-4s %6.1f ms a page of 1,000 objects' report, %6.1f of 10,000's: %.2f (goal <= 1.5) %s\n",
                    qPrintable(formatExtension(format)), perPage[0] * 1000, perPage[1] * 1000, ratio,
                    ratio <= 1.5 ? "ok" : "MISSED");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    // bench_largetemplate [--quick]: --quick leaves out the 100,000 objects.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    measure("one band", "one_band", LargeLayout::OneBand, !quick);
    measure("overlapped", "overlapped", LargeLayout::OneBandOverlapped, !quick);
    measure("many bands", "many_bands", LargeLayout::ManyBands, !quick);
    measureExports(run(1000, LargeLayout::ManyBands, false).prepared,
                   run(10000, LargeLayout::ManyBands, false).prepared);
    return 0;
}
