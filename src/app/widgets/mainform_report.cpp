// The main window's report commands: the six exports and printing of the
// prepared pages. Each runs through guarded(); the filters, their dialogs and
// the printing are the report widgets'. While one of them, or an opening of a
// patient with its preparation, is under way (their dialogs and progress
// windows let events run), the others and a new opening are refused quietly:
// they would read or replace the pages still in use.
#include "app/widgets/mainform.h"

#include "app/widgets/guarded.h"
#include "report/export/reportexporter.h"
#include "report/render/preparedreport.h"
#include "report/widgets/exportfilter.h"
#include "report/widgets/reportpreview.h"
#include "report/widgets/reportprinter.h"

#include <QAction>
#include <QScopeGuard>

namespace zedirezov::app {

void TMainForm::connectReportCommands()
{
    using report::ExportFormat;
    struct Export
    {
        const char *item;
        const char *filter;
        ExportFormat format;
        report::ExportFilter *TMainForm::*member;
        void (TMainForm::*handler)();
    };
    const Export exports[] = {
        {"TBItem1", "frxPDFExport1", ExportFormat::Pdf, &TMainForm::frxPDFExport1, &TMainForm::TBItem1Click},
        {"TBItem2", "frxTIFFExport1", ExportFormat::Tiff, &TMainForm::frxTIFFExport1, &TMainForm::TBItem2Click},
        {"TBItem11", "frxRTFExport1", ExportFormat::Rtf, &TMainForm::frxRTFExport1, &TMainForm::TBItem11Click},
        {"TBItem12", "frxBMPExport1", ExportFormat::Bmp, &TMainForm::frxBMPExport1, &TMainForm::TBItem12Click},
        {"TBItem13", "frxJPEGExport1", ExportFormat::Jpeg, &TMainForm::frxJPEGExport1, &TMainForm::TBItem13Click},
        {"TBItem14", "frxHTMLExport1", ExportFormat::Html, &TMainForm::frxHTMLExport1, &TMainForm::TBItem14Click},
    };
    for (const Export &e : exports) {
        this->*e.member = new report::ExportFilter(e.format, QLatin1StringView(e.filter), this);
        connect(toolbarItem(e.item), &QAction::triggered, this,
                [this, handler = e.handler] { guarded(this, [&] { (this->*handler)(); }); });
    }
    connect(toolbarItem("TBItem3"), &QAction::triggered, this, [this] { guarded(this, [&] { TBItem3Click(); }); });
}

void TMainForm::TBItem1Click()
{
    runExport(frxPDFExport1);
}

void TMainForm::TBItem2Click()
{
    runExport(frxTIFFExport1);
}

void TMainForm::TBItem11Click()
{
    runExport(frxRTFExport1);
}

void TMainForm::TBItem12Click()
{
    runExport(frxBMPExport1);
}

void TMainForm::TBItem13Click()
{
    runExport(frxJPEGExport1);
}

void TMainForm::TBItem14Click()
{
    runExport(frxHTMLExport1);
}

// Every export starts from the suggested name, whatever path the filter's
// last save dialog left in it.
void TMainForm::runExport(report::ExportFilter *filter)
{
    const report::PreparedReport *pages = preview()->report();
    if (reportBusy() || !pages || pages->pageCount() == 0)
        return;
    m_reportCommand = true;
    const auto done = qScopeGuard([this] { m_reportCommand = false; });
    filter->setFileName(m_settings.ExportFileName);
    filter->setDocumentInfo(m_settings.ExportFileName, m_settings.HospitalName);
    filter->run(*pages, frxPrv->currentPage(), this);
}

// One copy, all pages, collated, no dialog; the template's range, order and
// pages per sheet are kept.
void TMainForm::TBItem3Click()
{
    const report::PreparedReport *pages = preview()->report();
    if (reportBusy() || !pages || pages->pageCount() == 0)
        return;
    m_reportCommand = true;
    const auto done = qScopeGuard([this] { m_reportCommand = false; });
    report::ReportPrinter printer(*pages);
    printer.setDocumentName(m_settings.ExportFileName);
    printer.print(this);
}

} // namespace zedirezov::app
