#include "htmlpaper_p.h"

#include "report/render/preparedreport.h"

#include <QSizeF>

namespace zedirezov::report {

namespace {

QString mm(double value)
{
    return QString::number(value, 'f', 2).remove(QStringLiteral(".00")) + QStringLiteral("mm");
}

// A sheet of the paper, the page box as big and never more: a box a fraction of a pixel
// taller than the sheet would spill a blank sheet after it.
QString paperRules(const QString &selector, const QSizeF &paper)
{
    return QStringLiteral("@page %1{size:%2 %3;margin:0}\n").arg(selector, mm(paper.width()), mm(paper.height()));
}

QString pageBox(const QString &selector, const QSizeF &paper)
{
    // Over the box's own size in pixels, which rounds to a hundredth.
    return QStringLiteral(".page%1{width:%2!important;height:%3!important}")
        .arg(selector, mm(paper.width()), mm(paper.height()));
}

} // namespace

HtmlPaper htmlPaper(const PreparedReport &report, const QList<int> &pages)
{
    QList<QSizeF> papers;
    QList<int> paperOf;
    for (int page : pages) {
        const PreparedPage &p = report.pages[page];
        const QSizeF paper(p.widthMm, p.heightMm);
        qsizetype k = papers.indexOf(paper);
        if (k < 0) {
            k = papers.size();
            papers.append(paper);
        }
        paperOf.append(int(k));
    }
    HtmlPaper out;
    if (papers.isEmpty())
        return out;
    // The first paper is every sheet's without a name, as readers without named pages print.
    out.css = paperRules(QString(), papers.first());
    QString boxes = pageBox(QString(), papers.first());
    if (papers.size() > 1) {
        for (qsizetype k = 0; k < papers.size(); ++k) {
            const QString name = QStringLiteral("paper%1").arg(k + 1);
            out.css += paperRules(name, papers[k]);
            boxes += pageBox(u'.' + name, papers[k]) + QStringLiteral(".page.%1{page:%1}").arg(name);
        }
        for (int k : paperOf)
            out.pageClasses.append(QStringLiteral("paper%1").arg(k + 1));
    } else {
        out.pageClasses = QStringList(pages.size(), QString());
    }
    out.css += QStringLiteral("@media print{body{padding:0;background:none}"
                              ".page{margin:0;box-shadow:none;break-after:page}.page:last-child{break-after:auto}%1}\n")
                   .arg(boxes);
    return out;
}

} // namespace zedirezov::report
