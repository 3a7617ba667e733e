// The preview on the A4 page of six 1024x768 pictures and twelve lines of
// text: drawing one screenful (1280 x 900) of the page at a factor of 4.0
// against the same at 1.0, both drawn afresh each time; and the memory that a
// 700-page report at a factor of 10 adds once the preview has been scrolled
// over it, against the memory before the preview was made.

#include "benchresult.h"
#include "benchreport.h"

#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"
#include "report/widgets/pageview.h"
#include "report/widgets/reportpreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace zedirezov::bench;
using namespace zedirezov::report;

namespace {

const QSize kScreen(1280, 900);

std::shared_ptr<PreparedReport> preparedReport(int pages)
{
    QString error;
    auto tpl = TemplateReader::read(sixPictureTemplate(examinationPictures(), false, 1), &error);
    if (!tpl)
        qFatal("%s", qPrintable(error));
    auto report = std::make_shared<PreparedReport>(Preparer(*tpl, nullptr).prepare());
    if (report->pageCount() != 1)
        qFatal("the template gave %d pages", report->pageCount());
    const PreparedPage page = report->pages.constFirst();
    while (report->pageCount() < pages)
        report->pages.append(page); // the pictures are shared, as a report's repeated logo is
    return report;
}

// Drawing the screenful at the middle of the first page, nothing held.
double drawScreenful(ReportPreview &preview, double zoom)
{
    preview.setZoom(zoom * 2);
    preview.setZoom(zoom); // a new factor forgets the tiles
    PageView *view = preview.pageView();
    const QRect page = preview.pageRect(0);
    view->horizontalScrollBar()->setValue(page.center().x() - kScreen.width() / 2);
    view->verticalScrollBar()->setValue(page.center().y() - kScreen.height() / 2);
    QImage target(view->viewport()->size(), QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    view->viewport()->render(&target);
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Resident and peak memory of the process in megabytes.
std::pair<double, double> memoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    double rss = 0, peak = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == "VmRSS:")
            rss = parts[1].toDouble() / 1024;
        if (parts.size() >= 2 && parts[0] == "VmHWM:")
            peak = parts[1].toDouble() / 1024;
    }
    return {rss, peak};
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // sets the peak back to the resident size
}

std::unique_ptr<ReportPreview> shownPreview(std::shared_ptr<PreparedReport> report)
{
    auto preview = std::make_unique<ReportPreview>();
    preview->resize(kScreen);
    preview->show();
    QCoreApplication::processEvents();
    // The view inside, less its scroll bars and frame, is the screenful.
    preview->resize(2 * kScreen - preview->pageView()->viewport()->size());
    QCoreApplication::processEvents();
    preview->setReport(std::move(report));
    return preview;
}

void speed(QTextStream &out)
{
    auto preview = shownPreview(preparedReport(1));
    drawScreenful(*preview, 1.0); // warm-up: fonts, glyphs at both sizes
    drawScreenful(*preview, 4.0);
    std::vector<double> at1, at4;
    for (int round = 0; round < 15; ++round) {
        at1.push_back(drawScreenful(*preview, 1.0));
        at4.push_back(drawScreenful(*preview, 4.0));
    }
    const double one = median(at1), four = median(at4);
    out << QStringLiteral("screenful of %1x%2 of the six-picture A4 page, drawn afresh:\n")
               .arg(preview->pageView()->viewport()->width())
               .arg(preview->pageView()->viewport()->height())
        << QStringLiteral("  at 1.0 (baseline): %1 ms\n").arg(one, 0, 'f', 2)
        << QStringLiteral("  at 4.0:            %1 ms\n").arg(four, 0, 'f', 2)
        << QStringLiteral("ratio 4.0 / 1.0: %1 (goal: at most 2; medians of 15 runs)\n").arg(four / one, 0, 'f', 2);
    out.flush();
    zedirezov::bench::printResult("preview.zoom4_vs_zoom1", four / one, "<=", 2, "ratio");
}

void memory(QTextStream &out)
{
    auto report = preparedReport(700);
    const auto [before, beforePeak] = memoryMb();
    resetPeak();
    auto preview = shownPreview(report);
    preview->setZoom(10.0);
    PageView *view = preview->pageView();
    QImage target(view->viewport()->size(), QImage::Format_RGB32);
    QScrollBar *down = view->verticalScrollBar();
    QScrollBar *across = view->horizontalScrollBar();
    for (int step = 0; step <= 200; ++step) {
        down->setValue(int(qint64(down->maximum()) * step / 200));
        across->setValue(across->maximum() * (step % 7) / 6);
        view->viewport()->render(&target);
    }
    const auto [after, peak] = memoryMb();
    out << QStringLiteral("700 pages at 10.0, scrolled over 201 places: tiles held %1 MB (limit %2 MB)\n")
               .arg(view->tiles().bytes() / 1048576.0, 0, 'f', 1)
               .arg(view->tiles().byteLimit() / 1048576.0, 0, 'f', 1)
        << QStringLiteral("  resident before the preview (baseline): %1 MB\n").arg(before, 0, 'f', 1)
        << QStringLiteral("  added: %1 MB now, %2 MB at the peak (goal: at most 100)\n")
               .arg(after - before, 0, 'f', 1)
               .arg(peak - before, 0, 'f', 1);
    out.flush();
    zedirezov::bench::printResult("preview.700_pages_zoom10_peak", peak - before, "<=", 100, "MB");
    Q_UNUSED(beforePeak);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    speed(out);
    memory(out);
    return 0;
}
