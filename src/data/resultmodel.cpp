/*
 * Presents the query to the grid as a flat table and fetches a cell's text only when a view asks
 * for it. The query's signals drive the model: a reset runs from aboutToChangeRows to opened or
 * closed, and rowsAppended becomes an insertion at the end. m_rows is the count the views were
 * told, kept apart from the query's own, which may already be ahead.
 */
#include "data/resultmodel.h"

#include "common/failure.h"
#include "data/query/gridcolumns.h"
#include "data/query/query.h"

namespace zedirezov::data {

ResultModel::ResultModel(Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    m_columns.assign(gridColumns().size(), -1);
    m_rows = query->rowCount();
    // Left open on purpose: opened or closed has to follow, as either ends the reset.
    connect(query, &Query::aboutToChangeRows, this, [this] { beginResetModel(); });
    connect(query, &Query::opened, this, [this] {
        m_hasColumns = true;
        // Done within the reset, since the columns of a newly opened table may stand in other
        // places.
        mapColumns();
        m_rows = m_query->rowCount();
        endResetModel();
    });
    connect(query, &Query::closed, this, [this] {
        // m_hasColumns is left alone, so closing takes away the rows but not the headers.
        mapColumns();
        m_rows = 0;
        endResetModel();
    });
    connect(query, &Query::rowsAppended, this, &ResultModel::appendRows);
    connect(query, &Query::currentRowChanged, this, &ResultModel::currentRowChanged);
}

void ResultModel::mapColumns()
{
    const QList<GridColumn> &grid = gridColumns();
    for (qsizetype k = 0; k < grid.size(); ++k)
        m_columns[k] = m_query->isOpen() ? m_query->columnIndex(grid[k].field) : -1;
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_hasColumns)
        return 0;
    return m_rows;
}

// The rows a running scan found since the last: the grid, its row count and
// its scroll bar grow, and what it shows stays where it is.
void ResultModel::appendRows()
{
    const int rows = m_query->rowCount();
    // Rows already counted, for instance by a reset, must not be inserted twice.
    if (rows <= m_rows)
        return;
    // rowCount() tells the views 0 while the columns are gone, so an insertion would contradict
    // it.
    if (!m_hasColumns) {
        m_rows = rows;
        return;
    }
    // The last index is inclusive: going from 100 to 250 rows inserts 100 to 249. m_rows may
    // change only between the two calls.
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_hasColumns)
        return 0;
    return int(gridColumns().size());
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    // Also keeps the row below rowCount() and the column within m_columns, so neither is tested
    // again below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A column the table lacks shows empty cells.
        const int column = m_columns[index.column()];
        if (column < 0)
            return QString();
        try {
            return m_query->text(index.row(), column);
        } catch (const Failure &) {
            // Painting cannot show a box; opening the patient reports the damage.
            return QString();
        }
    }
    case Qt::TextAlignmentRole: return int(gridColumns().at(index.column()).alignment | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // columnCount() is 0 after removeColumns(), so the headers vanish with the columns.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const GridColumn &column = gridColumns().at(section);
    switch (role) {
    case Qt::DisplayRole: return column.title;
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case WidthRole: return column.width;
    case FieldRole: return column.field;
    default: return {};
    }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// A full reset, because the row count the views see drops to 0 along with the columns.
void ResultModel::removeColumns()
{
    if (!m_hasColumns)
        return;
    beginResetModel();
    m_hasColumns = false;
    endResetModel();
}

int ResultModel::currentRow() const
{
    return m_query->currentRow();
}

// Emits nothing itself; currentRowChanged is relayed from the query by the constructor's
// connection.
void ResultModel::setCurrentRow(int row)
{
    m_query->setCurrentRow(row);
}

} // namespace zedirezov::data
