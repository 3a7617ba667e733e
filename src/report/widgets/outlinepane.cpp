/*
 * Fills a flat list with one entry per report page, so that an entry's index is its zero-based
 * page number, both when a click is reported and when the current page is marked.
 */
#include "report/widgets/outlinepane.h"

#include "report/render/preparedreport.h"

namespace zedirezov::report {

OutlinePane::OutlinePane(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("PreviewOutline"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { emit pageChosen(indexOfTopLevelItem(item)); });
}

void OutlinePane::setReport(const PreparedReport *report)
{
    clear();
    QList<QTreeWidgetItem *> entries;
    for (int page = 0; report && page < report->pageCount(); ++page)
        entries.append(new QTreeWidgetItem(QStringList{QStringLiteral("第 %1 页").arg(page + 1)}));
    addTopLevelItems(entries);
}

void OutlinePane::setCurrentPage(int page)
{
    // A page without an entry leaves the mark where it is.
    if (QTreeWidgetItem *entry = topLevelItem(page))
        setCurrentItem(entry);
}

} // namespace zedirezov::report
