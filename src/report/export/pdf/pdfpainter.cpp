/*
 * Paints the chosen pages of a prepared report into a PDF on the given device. Each page gets its
 * own size and is drawn by PreparedReport::paintPage() in 96-dpi pixels, scaled to the writer's
 * resolution. False means that there was nothing to paint, that painting failed or that the
 * progress callback stopped it.
 */
#include "report/export/pdf/pdfpainter.h"

#include "report/render/preparedreport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace zedirezov::report {

namespace {

// Fine enough that text placed in 96-dpi pixels keeps its fractions.
constexpr int PdfResolution = 1200;

// Without margins, so that the origin is the corner of the paper.
QPageLayout layoutOf(const PreparedPage &page)
{
    const QPageSize size(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QList<int> allPages(const PreparedReport &report)
{
    QList<int> pages;
    for (int i = 0; i < report.pageCount(); ++i)
        pages.append(i);
    return pages;
}

} // namespace

bool paintPdf(const PreparedReport &report, QIODevice &device, const PdfSettings &settings)
{
    const QList<int> pages = settings.pages.isEmpty() ? allPages(report) : settings.pages;
    if (pages.isEmpty())
        return false;
    ensureFontSubstitutions();
    QPdfWriter writer(&device);
    writer.setResolution(PdfResolution);
    writer.setCreator(QStringLiteral("zedirezov"));
    writer.setTitle(settings.title);
    // Set before begin(), which starts the first page; later layouts are likewise set before their
    // newPage().
    writer.setPageLayout(layoutOf(report.pages[pages.first()]));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutOf(report.pages[pages[i]]));
            writer.newPage();
        }
        painter.save();
        painter.setRenderHint(QPainter::LosslessImageRendering, settings.losslessImages);
        // 1200 / 96 = 12.5 device units for each pixel.
        painter.scale(PdfResolution / 96.0, PdfResolution / 96.0);
        report.paintPage(pages[i], painter);
        painter.restore();
        // Called after each page with the number done, from 1.
        if (settings.progress && !settings.progress(i + 1, int(pages.size())))
            return false; // the painter ends unfinished output; the caller drops the device
    }
    return painter.end();
}

} // namespace zedirezov::report
