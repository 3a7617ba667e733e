#include "app/widgets/resultgrid.h"

#include "data/resultmodel.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace zedirezov::app {

ResultGrid::ResultGrid(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(19);
    verticalHeader()->setFixedWidth(11); // the indicator column
    connect(titles, &QHeaderView::sectionDoubleClicked, this, &ResultGrid::gridDoubleClicked);
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, &ResultGrid::gridDoubleClicked);
}

ResultGrid::~ResultGrid() = default;

void ResultGrid::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    applyReferenceWidths();
    connect(model, &QAbstractItemModel::modelReset, this, &ResultGrid::applyReferenceWidths);
}

void ResultGrid::applyReferenceWidths()
{
    for (int c = 0; c < model()->columnCount(); ++c)
        horizontalHeader()->resizeSection(c, model()->headerData(c, Qt::Horizontal, data::ResultModel::WidthRole).toInt());
}

// The grid's own handler runs wherever the grid is double-clicked, as on the
// workstation; a double-click on a cell also made that row current first.
void ResultGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit gridDoubleClicked();
}

} // namespace zedirezov::app
