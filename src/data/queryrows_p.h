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

class Criterion;
class ValueFormatter;

/// The rows of an open query. Opening finds the matching rows with only the
/// tested columns decoded and notes where each row is. The columns the grid and
/// the tests need are decoded as rows are asked for, in table order, and kept
/// for every row (ColumnStore); the others, memos among them, are read back
/// from the file for the one row asked for. So the first rows of 200,000
/// patients show at once and the open list stays small.
class QueryRows
{
public:
    /// Runs `plan` with `parameters` (keys in lower case); throws Failure.
    QueryRows(const jet::Database &database, const QueryPlan &plan,
              const QHash<QString, QString> &parameters, const ValueFormatter &formatter);
    ~QueryRows();

    int rowCount() const { return int(m_positions.size()); }
    const QList<jet::Column> &columns() const { return m_table->columns(); }
    int columnIndex(QStringView name) const { return m_table->columnIndex(name); }
    /// A value of a row in the result's order; throws Failure on a damaged page.
    QVariant value(int row, int column) const;
    qsizetype memoryBytes() const;

private:
    void keepColumns(const QueryPlan &plan);
    void findRows(const QList<int> &tested, const QList<Criterion> &tests, int orderColumn);
    void fillTo(qsizetype keptRow) const;
    QVariant lazyValue(quint32 position, int column) const;

    std::unique_ptr<jet::Table> m_table;
    std::vector<int> m_slot;         // per column: index into m_stores, or -1
    QList<int> m_storedColumns;
    std::vector<int> m_lazySlot;     // per column: index into m_lazyColumns, or -1
    QList<int> m_lazyColumns;
    std::vector<quint32> m_positions; // per matching row: where the reader finds it
    std::vector<quint32> m_order;     // result row -> matching row; empty: the same

    // Kept columns of the matching rows [0, m_filled), decoded as they are asked for.
    mutable QList<ColumnStore> m_stores;
    mutable qsizetype m_filled = 0;
    mutable bool m_finished = false;
    mutable std::unique_ptr<jet::Cursor> m_fill;
    mutable bool m_fillOnRow = false;
    mutable bool m_fillEnded = false;

    // The other columns of the one row read back last.
    mutable quint32 m_cachedPosition = 0;
    mutable bool m_cachedValid = false;
    mutable QVariantList m_cached;
};

} // namespace zedirezov::data
