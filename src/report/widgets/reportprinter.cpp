/*
 * Turns the template's print options into a list of sheets and sends these to a printer as one
 * job. print() chooses the printer, builds the plan and sets the first sheet's paper;
 * printSheets() then opens a single painter, starts a new page between sheets and watches for a
 * cancel. paintSheet() fills each sheet, with one page at its own size or with a grid of scaled
 * pages. The plan's scaled flag rules both the paper changes and the painting, so the two agree.
 */
#include "report/widgets/reportprinter.h"

#include "report/export/reportexporter.h"
#include "report/render/preparedreport.h"
#include "report/widgets/exportfilter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>

namespace zedirezov::report {

namespace {

// The printer the engine's "Default" name finds, else the system's default.
QPrinterInfo chosenPrinter()
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &printer : printers) {
        if (printer.printerName().compare(u"Default", Qt::CaseInsensitive) == 0)
            return printer;
    }
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    // A null result is left only for a system without printers, which is what print() takes it to
    // mean.
    if (!system.isNull() || printers.isEmpty())
        return system;
    return printers.constFirst(); // printers, but none marked as the default
}

// The paper of a page, upright with its orientation, so that the queue is
// given a standard size such as A4 where the page has one.
QPageLayout paperOf(const PreparedPage &page)
{
    // A page 297 mm wide and 210 mm high becomes 210 x 297 in landscape, which is matched as A4. A
    // square page counts as portrait.
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF upright = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// The 0-based pages in printing order. An unusable range is not reported: the error text is
// dropped and the range is parsed again without the template's text.
QList<int> templatePages(const PreparedReport &report)
{
    QString error;
    QList<int> pages = parsePageRange(report.options.pageNumbers, report.pageCount(), &error);
    if (pages.isEmpty())
        pages = parsePageRange(QString(), report.pageCount(), &error);
    // Reversed after the range is applied, so a selection of 0, 1, 2 is printed as 2, 1, 0.
    if (report.options.reverse)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

void showNoPrinter(QWidget *parent)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QStringLiteral("在你的系统没有安装打印机"),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("NoPrinterBox"));
    box.exec();
}

} // namespace

PrintPlan printPlan(const PreparedReport &report)
{
    PrintPlan plan;
    const ReportOptions &options = report.options;
    const bool defaultMode = options.printMode.isEmpty()
        || options.printMode.compare(u"pmDefault", Qt::CaseInsensitive) == 0;
    // At least 1, because it is also the step of the loop below, which would not advance with 0.
    plan.pagesPerSheet = std::max(1, options.printOnSheet);
    plan.scaled = !defaultMode || plan.pagesPerSheet > 1;
    const QList<int> pages = templatePages(report);
    // Seven pages at three to a sheet give {0, 1, 2}, {3, 4, 5} and {6}: mid() shortens the last
    // group. Without pages there are no sheets.
    for (qsizetype i = 0; i < pages.size(); i += plan.pagesPerSheet)
        plan.sheets.append(pages.mid(i, plan.pagesPerSheet));
    return plan;
}

// Only a reference is kept, so the report must outlive the printer object.
ReportPrinter::ReportPrinter(const PreparedReport &report) : m_report(report) {}

QString ReportPrinter::printerName()
{
    return chosenPrinter().printerName();
}

bool ReportPrinter::print(QWidget *parent)
{
    const QPrinterInfo info = chosenPrinter();
    if (info.isNull()) {
        showNoPrinter(parent);
        return false;
    }
    const PrintPlan plan = printPlan(m_report);
    // Ends quietly, and guards the constFirst() calls below, which need a sheet with a page on it.
    if (plan.sheets.isEmpty())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(m_documentName);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setPrintRange(QPrinter::AllPages);
    // Set before the painter begins, because printSheets() changes the paper only from the second
    // sheet on.
    printer.setPageLayout(paperOf(m_report.pages.at(plan.sheets.constFirst().constFirst())));
    printer.setFullPage(true); // the pages hold their own margins

    QProgressDialog progress(QStringLiteral("正在打印..."), QStringLiteral("取消"), 0, int(plan.sheets.size()), parent);
    showProgress(progress, QStringLiteral("PrintProgress"), QStringLiteral("打印"));
    return printSheets(printer, plan, progress);
}

bool ReportPrinter::printSheets(QPrinter &printer, const PrintPlan &plan, QProgressDialog &progress)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        showReportError(progress.parentWidget(), QStringLiteral("不能在打印机 %1 上打印").arg(printer.printerName()));
        return false;
    }
    for (qsizetype i = 0; i < plan.sheets.size(); ++i) {
        progress.setLabelText(QStringLiteral("正在打印第 %1 页，共 %2 页").arg(i + 1).arg(plan.sheets.size()));
        if (i > 0) {
            // A new layout takes effect with the next newPage(), so it has to come first. A scaled
            // plan keeps the first sheet's paper throughout.
            if (!plan.scaled)
                printer.setPageLayout(paperOf(m_report.pages.at(plan.sheets.at(i).constFirst())));
            printer.newPage();
        }
        paintSheet(painter, printer, plan, plan.sheets.at(i));
        progress.setValue(int(i) + 1);
        // Lets a click on the cancel button arrive before it is tested below.
        QCoreApplication::processEvents();
        // The queue takes the job when the painter ends (the print engine cannot
        // drop it), so a cancel ends it after the sheets already sent.
        if (progress.wasCanceled()) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

// One page at its own size, or the sheet's pages scaled into a grid of cells.
void ReportPrinter::paintSheet(QPainter &painter, const QPrinter &printer, const PrintPlan &plan,
                               const QList<int> &pages)
{
    // Page coordinates are pixels at 96 dpi: on a 600 dpi printer the factor is 6.25, and 960
    // pixels become 6000 dots.
    const double toDevice = printer.resolution() / 96.0;
    // More than one page to a sheet makes a plan scaled, so an unscaled sheet has exactly one
    // page.
    if (!plan.scaled) {
        painter.save();
        painter.scale(toDevice, toDevice);
        m_report.paintPage(pages.constFirst(), painter);
        painter.restore();
        return;
    }
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The grid is as near to square as the count allows: 2 pages give 2 columns and 1 row, 5 or 6
    // give 3 columns and 2 rows. It follows the plan's count and not this sheet's, so a last sheet
    // with fewer pages keeps the same cells.
    const int columns = int(std::ceil(std::sqrt(double(plan.pagesPerSheet))));
    const int rows = (plan.pagesPerSheet + columns - 1) / columns;
    const QSizeF cell(paper.width() / columns, paper.height() / rows);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QSizeF size = m_report.pageSize(pages.at(i));
        // The smaller ratio keeps the whole page in its cell undistorted. A page of 800 x 1200 in
        // a cell of 2400 x 3000 gets 2.5, not 3, and is centred with 200 dots free on either side.
        // The factor leads straight to device dots, so toDevice is not applied here.
        const double factor = std::min(cell.width() / size.width(), cell.height() / size.height());
        // Cells fill from left to right, then downwards: with 3 columns, index 4 lies in column 1
        // of row 1.
        const QPointF corner((i % columns) * cell.width(), (i / columns) * cell.height());
        const QPointF centred = corner
            + QPointF(cell.width() - size.width() * factor, cell.height() - size.height() * factor) / 2;
        // Without save and restore each page's shift and scale would add to those of the page
        // before. The shift comes before the scale because it is measured in device dots.
        painter.save();
        painter.translate(centred);
        painter.scale(factor, factor);
        m_report.paintPage(pages.at(i), painter);
        painter.restore();
    }
}

} // namespace zedirezov::report
