#pragma once

#include <QAbstractTableModel>

#include <vector>

namespace zedirezov::data {

class Query;

/// The result grid's model over the patient query (the data module's `MDC`):
/// the grid's 13 columns, cells formatted when shown, so that any number of
/// rows shows at once. Rows while the query is open, none while it is closed;
/// rows are inserted at the end as the query's scan finds them.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Role of a horizontal header: the column's reference width (int).
    static constexpr int WidthRole = Qt::UserRole + 1;
    /// Role of a horizontal header: the patient column it shows (QString).
    static constexpr int FieldRole = Qt::UserRole + 2;

    explicit ResultModel(Query *query, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    using QAbstractTableModel::removeColumns;
    /// Removes the grid's columns (a search without connection); the next
    /// opening of the query brings them back.
    void removeColumns();
    bool hasColumns() const { return m_hasColumns; }

    /// The query's current row (-1: none); setting it moves the query.
    int currentRow() const;
    void setCurrentRow(int row);

Q_SIGNALS:
    /// The query's current row moved: the grid selects and shows it.
    void currentRowChanged(int row);

private:
    void mapColumns();
    void appendRows();

    Query *m_query;
    int m_rows = 0; // the query's rows as the views know them
    bool m_hasColumns = true;
    std::vector<int> m_columns; // per grid column: the query's column, or -1
};

} // namespace zedirezov::data
