#pragma once

#include "columnstore.h"
#include "jetdatabase.h"
#include "querytext.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <vector>

namespace zedirezov::data {

class ValueFormatter;

/// The rows of an open query. The columns the grid, the tests and the order
/// need are kept for every row (ColumnStore); the others, memos among them,
/// are read back from the file for one row at a time, so that the open list of
/// 200,000 patients stays small.
class QueryRows
{
public:
    /// Runs `plan` with `parameters` (keys in lower case); throws Failure.
    QueryRows(const jet::Database &database, const QueryPlan &plan,
              const QHash<QString, QString> &parameters, const ValueFormatter &formatter);

    int rowCount() const { return int(m_ordinals.size()); }
    const QList<jet::Column> &columns() const { return m_table->columns(); }
    int columnIndex(QStringView name) const { return m_table->columnIndex(name); }
    QVariant value(int row, int column) const;
    qsizetype memoryBytes() const;

private:
    void keepStoredColumns(const QueryPlan &plan);
    void storeRows(const struct CriterionList &criteria);
    void orderBy(int column);
    QVariant lazyValue(qint64 ordinal, int column) const;

    std::unique_ptr<jet::Table> m_table;
    std::vector<int> m_slot;        // per column: index into m_stores, or -1
    QList<int> m_storedColumns;
    QList<ColumnStore> m_stores;
    std::vector<quint32> m_ordinals; // per kept row: its place in the table
    std::vector<quint32> m_order;    // view row -> kept row; empty: the same
    QList<int> m_lazyColumns;
    std::vector<int> m_lazySlot;     // per column: index into m_lazyColumns, or -1
    // The one row read back last, and a cursor left just after it.
    mutable std::unique_ptr<jet::Cursor> m_fetch;
    mutable qint64 m_fetchOrdinal = -1;
    mutable qint64 m_cachedOrdinal = -1;
    mutable QList<QVariant> m_cached;
};

} // namespace zedirezov::data
