#include "queryrows_p.h"

#include "common/failure.h"
#include "data/query/criterion.h"
#include "data/query/gridcolumns.h"

#include <QDir>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

[[noreturn]] void failNoValueGiven()
{
    // The database takes a name it does not know for a parameter without value.
    throw Failure(u"No value given for one or more required parameters."_s);
}

bool isFixedSize(jet::ColumnType type)
{
    using jet::ColumnType;
    switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Numeric: return true;
    default: return false;
    }
}

// Equality as locating a row compares: texts without regard to case, NULL equal to nothing.
bool locateEquals(const QVariant &candidate, const QVariant &value)
{
    if (!candidate.isValid())
        return false;
    return candidate.typeId() == QMetaType::QString
        ? candidate.toString().compare(value.toString(), Qt::CaseInsensitive) == 0
        : QVariant::compare(candidate, value) == QPartialOrdering::Equivalent;
}

} // namespace

// The state of a scan that has not read every row yet, or whose rows await their order.
struct QueryRows::Scan
{
    QList<int> tested;
    QList<Criterion> tests;
    int orderColumn = -1;
    RowHook hook;
    std::unique_ptr<jet::Cursor> cursor;
    int keyAt = -1;                     // the id among the cursor's columns, or -1
    std::optional<quint32> skipThrough; // read again from the start: rows up to here are kept already
    std::vector<QString> keys;          // per row found: the order column's text
    std::vector<bool> nullKeys;
    bool ended = false; // every row read
};

QueryRows::QueryRows(const jet::Database &database, const QueryPlan &plan, const ValueFormatter &formatter,
                     RowHook hook)
    : m_scan(std::make_unique<Scan>())
{
    m_table = database.table(plan.table);
    if (!m_table)
        throw Failure(u"数据库文件 %1 中没有表 %2。"_s.arg(QDir::toNativeSeparators(database.path()), plan.table));
    for (const QueryPlan::Condition &condition : plan.conditions) {
        const int column = m_table->columnIndex(condition.column);
        const auto parameter = plan.values.constFind(condition.parameter.toLower());
        if (column < 0 || parameter == plan.values.cend())
            failNoValueGiven();
        m_scan->tested.append(column);
        m_scan->tests.append(Criterion(columns().at(column), parameter.value(), formatter));
    }
    m_scan->orderColumn = plan.orderBy.isEmpty() ? -1 : m_table->columnIndex(plan.orderBy);
    if (!plan.orderBy.isEmpty() && m_scan->orderColumn < 0)
        failNoValueGiven();
    m_scan->hook = std::move(hook);
    // A number costs the scan little; a text id (never the workstation's) is located block by block.
    m_keyColumn = m_table->columnIndex(u"id");
    if (m_keyColumn >= 0 && !isFixedSize(columns().at(m_keyColumn).type))
        m_keyColumn = -1;
    keepColumns();
    startCursor();
}

QueryRows::~QueryRows() = default;

// Decodes only what the tests, the order and a locate need: a number or two a row.
void QueryRows::startCursor()
{
    Scan &scan = *m_scan;
    QList<int> wanted = scan.tested;
    if (scan.orderColumn >= 0)
        wanted.append(scan.orderColumn);
    scan.keyAt = m_keyColumn >= 0 ? int(wanted.size()) : -1;
    if (m_keyColumn >= 0)
        wanted.append(m_keyColumn);
    scan.cursor = m_table->cursor(wanted);
}

bool QueryRows::scan(const std::function<bool()> &more)
{
    if (!m_scan || m_scan->ended)
        return true;
    const int before = rowCount();
    try {
        m_scan->ended = readRows(more);
    } catch (const Failure &) {
        if (m_keyColumn < 0)
            throw;
        // A row whose id alone is damaged, or of a surprising type, must not
        // fail the search: read on without ids, and a locate reads the blocks instead.
        dropKeys();
        return scan(more);
    }
    if (rowCount() > before)
        growBlocks(before);
    m_damage = m_scan->cursor->damage();
    if (!m_scan->ended)
        return false;
    m_keys.finish();
    if (m_scan->orderColumn < 0)
        m_scan.reset();
    return true;
}

bool QueryRows::readRows(const std::function<bool()> &more)
{
    // The clock is asked every few rows: a row costs a tenth of a microsecond.
    constexpr int AskEvery = 64;
    int unasked = 0;
    while (m_scan->cursor->next()) {
        const jet::Cursor &cursor = *m_scan->cursor;
        const QList<Criterion> &tests = m_scan->tests;
        if (!m_scan->skipThrough || cursor.position() > *m_scan->skipThrough) {
            bool matches = true;
            for (qsizetype k = 0; k < tests.size() && matches; ++k)
                matches = tests[k].matches(cursor.value(int(k)));
            if (matches)
                keepRow(cursor); // may start another cursor
        }
        if (m_scan->hook)
            m_scan->hook(rowCount());
        if ((++unasked == AskEvery || m_scan->hook) && !more())
            return false;
        unasked %= AskEvery;
    }
    return true;
}

void QueryRows::keepRow(const jet::Cursor &cursor)
{
    Scan &scan = *m_scan;
    m_positions.push_back(cursor.position());
    if (scan.orderColumn >= 0) {
        const QVariant key = cursor.value(int(scan.tests.size()));
        scan.keys.push_back(key.toString());
        scan.nullKeys.push_back(!key.isValid());
    }
    if (m_keyColumn >= 0 && !m_keys.append(cursor.value(scan.keyAt)))
        dropKeys(); // an id of another type than the others
}

// The rows found so far stay; the table is read again from its start, past them, without ids.
void QueryRows::dropKeys()
{
    m_keyColumn = -1;
    m_keys = ColumnStore();
    keepColumns(); // the id is kept in the blocks now
    for (std::unique_ptr<Block> &block : m_blocks)
        block.reset();
    if (!m_positions.empty())
        m_scan->skipThrough = m_positions.back();
    m_scan->ended = false;
    startCursor();
}

// The last block, if it was shown while it was partial, takes its new rows when next shown.
void QueryRows::growBlocks(int before)
{
    const size_t partial = size_t(before / BlockRows);
    if (before % BlockRows != 0 && partial < m_blocks.size())
        m_blocks[partial].reset();
    m_blocks.resize((m_positions.size() + BlockRows - 1) / BlockRows);
}

bool QueryRows::needsOrder() const
{
    return m_scan && m_scan->ended;
}

void QueryRows::order()
{
    if (!needsOrder())
        return;
    const std::vector<QString> &keys = m_scan->keys;
    const std::vector<bool> &nullKeys = m_scan->nullKeys;
    // Stable: the rows of one doctor keep their table order. NULL sorts first.
    m_order.resize(m_positions.size());
    for (size_t row = 0; row < m_order.size(); ++row)
        m_order[row] = quint32(row);
    std::stable_sort(m_order.begin(), m_order.end(), [&](quint32 a, quint32 b) {
        if (nullKeys[a] != nullKeys[b])
            return bool(nullKeys[a]);
        return keys[a].compare(keys[b], Qt::CaseInsensitive) < 0;
    });
    // Each block of the result holds other rows now.
    for (std::unique_ptr<Block> &block : m_blocks)
        block.reset();
    m_scan.reset();
}

int QueryRows::orderedRow(int found) const
{
    if (m_order.empty())
        return found;
    const auto at = std::find(m_order.begin(), m_order.end(), quint32(found));
    return at == m_order.end() ? -1 : int(at - m_order.begin());
}

void QueryRows::keepColumns()
{
    const QList<jet::Column> &all = columns();
    QList<bool> keep(all.size(), false);
    for (const GridColumn &grid : gridColumns())
        if (const int c = m_table->columnIndex(grid.field); c >= 0)
            keep[c] = true;
    for (const int column : std::as_const(m_scan->tested))
        keep[column] = true;
    // Numbers and date-times cost 8 bytes a row: keep them all.
    for (qsizetype c = 0; c < all.size(); ++c)
        if (isFixedSize(all[c].type))
            keep[c] = true;

    m_slot.assign(all.size(), -1);
    m_lazySlot.assign(all.size(), -1);
    m_blockColumns.clear();
    m_lazyColumns.clear();
    m_cachedValid = false;
    for (qsizetype c = 0; c < all.size(); ++c) {
        if (c == m_keyColumn)
            continue; // kept whole in m_keys
        if (keep[c]) {
            m_slot[c] = int(m_blockColumns.size());
            m_blockColumns.append(int(c));
        } else {
            m_lazySlot[c] = int(m_lazyColumns.size());
            m_lazyColumns.append(int(c));
        }
    }
}

const QueryRows::Block &QueryRows::block(int index) const
{
    std::unique_ptr<Block> &kept = m_blocks[size_t(index)];
    if (!kept)
        kept = decodeBlock(index);
    return *kept;
}

std::unique_ptr<QueryRows::Block> QueryRows::decodeBlock(int index) const
{
    auto block = std::make_unique<Block>();
    const int first = index * BlockRows;
    const int rows = std::min(rowCount() - first, BlockRows);
    if (m_blockColumns.isEmpty())
        return block;
    std::vector<std::vector<QVariant>> values(size_t(m_blockColumns.size()), std::vector<QVariant>(size_t(rows)));
    for (int r = 0; r < rows; ++r) {
        QVariantList row; // NULLs for a row deleted meanwhile
        try {
            row = m_table->row(m_positions[keptRow(first + r)], m_blockColumns);
        } catch (const Failure &) {
            // Its cells show empty; reading one of its columns reads the row
            // again and reports the damage. The other rows show as they are.
            if (block->damaged.empty())
                block->damaged.assign(size_t(rows), false);
            block->damaged[size_t(r)] = true;
        }
        for (qsizetype k = 0; k < row.size() && k < m_blockColumns.size(); ++k)
            values[size_t(k)][size_t(r)] = std::move(row[k]);
    }
    block->rows = RowBlock(values);
    return block;
}

QVariant QueryRows::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= qsizetype(m_slot.size()))
        return {};
    const quint32 kept = keptRow(row);
    if (column == m_keyColumn)
        return m_keys.at(kept);
    if (m_slot[column] < 0)
        return lazyValue(m_positions[kept], column);
    const Block &rows = block(row / BlockRows);
    const size_t at = size_t(row % BlockRows);
    if (!rows.damaged.empty() && rows.damaged[at])
        return m_table->row(m_positions[kept], {column}).value(0);
    return rows.rows.at(int(at), m_slot[column]);
}

int QueryRows::locate(int column, const QVariant &value) const
{
    if (column >= 0 && column == m_keyColumn)
        return locateKey(value);
    // Block by block: the blocks before the row found are decoded, no more.
    for (int row = 0; row < rowCount(); ++row) {
        QVariant candidate;
        try {
            candidate = this->value(row, column);
        } catch (const Failure &) {
            continue; // a damaged row shows empty and equals nothing
        }
        if (locateEquals(candidate, value))
            return row;
    }
    return -1;
}

int QueryRows::locateKey(const QVariant &value) const
{
    std::vector<qsizetype> kept;
    if (value.typeId() == QMetaType::Int && m_keys.findInteger(value.toInt(), kept)) {
        if (kept.empty() || m_order.empty())
            return kept.empty() ? -1 : int(kept.front());
        // Grouped: the first of them in the result's order.
        for (size_t row = 0; row < m_order.size(); ++row)
            if (std::binary_search(kept.begin(), kept.end(), qsizetype(m_order[row])))
                return int(row);
        return -1;
    }
    for (int row = 0; row < rowCount(); ++row)
        if (locateEquals(m_keys.at(keptRow(row)), value))
            return row;
    return -1;
}

QVariant QueryRows::lazyValue(quint32 position, int column) const
{
    if (!m_cachedValid || position != m_cachedPosition) {
        m_cachedValid = false;
        m_cached = m_table->row(position, m_lazyColumns);
        m_cachedPosition = position;
        m_cachedValid = true;
    }
    return m_cached.value(m_lazySlot[column]);
}

qsizetype QueryRows::memoryBytes() const
{
    qsizetype bytes = qsizetype(m_positions.capacity() + m_order.capacity()) * 4 + m_keys.bytes()
        + qsizetype(m_blocks.capacity() * sizeof(m_blocks.front()));
    for (const std::unique_ptr<Block> &block : m_blocks) {
        if (!block)
            continue;
        bytes += qsizetype(sizeof(Block) - sizeof(RowBlock) + block->damaged.capacity() / 8) + block->rows.bytes();
    }
    return bytes;
}

} // namespace zedirezov::data
