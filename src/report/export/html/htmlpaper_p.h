#pragma once

#include <QList>
#include <QString>

namespace zedirezov::report {

class PreparedReport;

/// How a document's pages print: an @page rule for their paper without margins, each page
/// on a sheet of its own; where papers of several sizes mix, a named page for each size.
struct HtmlPaper
{
    QString css;             ///< the rules, for the document's style sheet
    QStringList pageClasses; ///< for each page written, the class naming its paper (empty with one size)
};

/// The print rules of the pages (0-based indexes in the order written).
HtmlPaper htmlPaper(const PreparedReport &report, const QList<int> &pages);

} // namespace zedirezov::report
