#pragma once

#include "data/jet/jetdatabase.h"
#include "data/query/columnstore.h"
#include "data/query/queryplan.h"
#include "data/query/rowblock.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace zedirezov::data {

class Criterion;
class ValueFormatter;

/// The rows of an open query. Opening finds the matching rows with only the
/// tested columns and `id` decoded, and notes where each row is. The columns
/// the grid shows, and the numbers and date-times, are decoded in blocks of
/// rows of the result, a block when one of its rows is first asked for, and
/// kept compactly (RowBlock); the others, memos among them, are read back
/// from the file for the one row asked for. So any screenful of 200,000
/// patients shows at once, wherever it is, and the open list stays small.
///
/// The scan may run in parts: the rows found so far are rows of the result
/// (in table order, a requested order applied once every row is read), and
/// each part adds to them.
class QueryRows
{
public:
    /// Rows of the result decoded together: a block costs one or two milliseconds.
    static constexpr int BlockRows = 512;
    /// Called for each row the scan reads, with the rows found so far.
    using RowHook = std::function<void(int found)>;

    /// Prepares `plan` (its table and its tests) without reading a row; throws Failure.
    QueryRows(const jet::Database &database, const QueryPlan &plan, const ValueFormatter &formatter, RowHook hook = {});
    ~QueryRows();

    /// Reads on through the table while `more()` says so (asked every few
    /// rows) and returns true once every row is read. Throws Failure; nothing
    /// more is read then.
    bool scan(const std::function<bool()> &more);
    /// Whether every row has been read and the order applied.
    bool isScanned() const { return !m_scan; }
    /// Whether scan() has read every row and order() is still to run.
    bool needsOrder() const;
    /// Applies the order the plan asks for once every row is read; the scan is done then.
    void order();
    /// The result's row of the `found`-th row found, once ordered.
    int orderedRow(int found) const;

    int rowCount() const { return int(m_positions.size()); }
    const QList<jet::Column> &columns() const { return m_table->columns(); }
    QString tableName() const { return m_table->name(); }
    int columnIndex(QStringView name) const { return m_table->columnIndex(name); }
    /// A value of a row in the result's order; throws Failure on a damaged page.
    QVariant value(int row, int column) const;
    /// The first row whose column equals `value` (texts without regard to case;
    /// NULL and a damaged row equal nothing), or -1.
    int locate(int column, const QVariant &value) const;
    qsizetype memoryBytes() const;
    /// The damaged pages the scan passed over, as the user's texts; empty when none.
    const QStringList &damage() const { return m_damage; }

private:
    struct Block
    {
        RowBlock rows;             // the block columns of the block's rows
        std::vector<bool> damaged; // per row when a row failed; else empty
    };

    struct Scan;

    bool readRows(const std::function<bool()> &more);
    void keepRow(const jet::Cursor &cursor);
    void startCursor();
    void dropKeys();
    void growBlocks(int before);
    void keepColumns();
    quint32 keptRow(int row) const { return m_order.empty() ? quint32(row) : m_order[size_t(row)]; }
    const Block &block(int index) const;
    std::unique_ptr<Block> decodeBlock(int index) const;
    int locateKey(const QVariant &value) const;
    QVariant lazyValue(quint32 position, int column) const;

    std::unique_ptr<jet::Table> m_table;
    std::vector<int> m_slot; // per column: index into m_blockColumns, or -1
    QList<int> m_blockColumns;
    std::vector<int> m_lazySlot; // per column: index into m_lazyColumns, or -1
    QList<int> m_lazyColumns;
    std::vector<quint32> m_positions; // per matching row, in table order: where the reader finds it
    std::vector<quint32> m_order;     // result row -> matching row; empty: the same

    // `id` of every matching row, read while opening, so that locating a
    // patient reads no block; -1 when the table has none or a row's id failed.
    int m_keyColumn = -1;
    ColumnStore m_keys;

    QStringList m_damage;
    std::unique_ptr<Scan> m_scan; // until every row is read and ordered

    mutable std::vector<std::unique_ptr<Block>> m_blocks; // per block of the result, once decoded

    // The other columns of the one row read back last.
    mutable quint32 m_cachedPosition = 0;
    mutable bool m_cachedValid = false;
    mutable QVariantList m_cached;
};

} // namespace zedirezov::data
