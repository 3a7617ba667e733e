/*
 * Turns each prepared page into one PDF page by letting the report paint itself through a scaled
 * painter. An empty report is refused before the file is opened, so a file already at that path
 * keeps its content.
 */
#include "report/render/pdfwriter.h"

#include "report/render/preparedreport.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace zedirezov::report {

namespace {

// Fine enough that text placed in 96-dpi pixels keeps its fractions.
constexpr int PdfResolution = 1200;

QPageLayout layoutOf(const PreparedPage &page)
{
    const QPageSize size(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

bool writePdf(const PreparedReport &report, const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("不能写入 %1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    if (report.pageCount() == 0)
        return fail(QStringLiteral("报表没有页"));
    ensureFontSubstitutions();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setCreator(QStringLiteral("zedirezov"));
        // Set before begin(), which starts page one with this layout; later pages get theirs
        // before newPage() for the same reason.
        writer.setPageLayout(layoutOf(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("PDF 不能开始"));
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutOf(report.pages[i]));
                writer.newPage();
            }
            painter.save();
            // Pages are painted in 96-dpi pixels, so one pixel becomes 1200 / 96 = 12.5 device
            // units; save and restore keep the scale from compounding.
            painter.scale(PdfResolution / 96.0, PdfResolution / 96.0);
            report.paintPage(i, painter);
            painter.restore();
        }
        painter.end();
    }
    // Painter and writer are finished by here, so the document's end has been handed to the file
    // before its error is read.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    file.close();
    return true;
}

} // namespace zedirezov::report
