#pragma once

#include <QList>
#include <QString>

class QPainter;
class QPrinter;
class QProgressDialog;
class QWidget;

namespace zedirezov::report {

class PreparedReport;

/// The sheets of a print, in the order they are sent: the pages on each.
struct PrintPlan
{
    QList<QList<int>> sheets; ///< 0-based pages of each sheet
    int pagesPerSheet = 1;
    /// Whether the pages are scaled onto sheets of the first page's paper
    /// (several to a sheet, or a print mode other than the default one);
    /// otherwise each sheet has its page's own paper.
    bool scaled = false;
};

/// What the template's print options leave of the prepared pages: its page
/// range (all pages when it has none or none that fits), its reverse order,
/// and with a print mode other than the default one or more than one page to
/// a sheet, its pages per sheet. Copies, collation and odd or even pages are
/// the print command's: one copy, collated, all pages.
PrintPlan printPlan(const PreparedReport &report);

/// Prints the prepared pages without a print dialog, on the printer named
/// "Default" (letter case ignored) when one is installed, otherwise on the
/// system's default printer, with a progress window while pages are sent.
class ReportPrinter
{
public:
    explicit ReportPrinter(const PreparedReport &report);

    /// The job's name as the print queue shows it.
    void setDocumentName(const QString &name) { m_documentName = name; }

    /// Prints the plan of the report; false when not all of it was printed:
    /// no printer (told in the box "在你的系统没有安装打印机", nothing printed),
    /// the printer failed (told in the engine's error box), or the progress
    /// window's cancel ended the job after the sheets already sent.
    bool print(QWidget *parent);

    /// The printer print() uses; empty when none is installed.
    static QString printerName();

private:
    bool printSheets(QPrinter &printer, const PrintPlan &plan, QProgressDialog &progress);
    void paintSheet(QPainter &painter, const QPrinter &printer, const PrintPlan &plan, const QList<int> &pages);

    const PreparedReport &m_report;
    QString m_documentName;
};

} // namespace zedirezov::report
