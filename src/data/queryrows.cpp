/*
 * Runs a query plan over one table and serves single values of the matching rows. The constructor
 * resolves names, splits the columns into kept and lazy ones and scans once for row positions;
 * value() decodes later, on demand. A result row maps through m_order to a kept row, which indexes
 * both m_positions and the stores. value() is const but moves the fill state and the one-row cache
 * without a lock, so concurrent calls need one outside.
 */
#include "queryrows_p.h"

#include "criterion.h"
#include "failure.h"
#include "gridcolumns.h"

#include <algorithm>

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
    case ColumnType::Numeric:
        return true;
    default:
        return false;
    }
}

} // namespace

QueryRows::QueryRows(const jet::Database &database, const QueryPlan &plan,
                     const QHash<QString, QString> &parameters, const ValueFormatter &formatter)
{
    m_table = database.table(plan.table);
    if (!m_table)
        throw Failure(u"The database engine cannot find the input table or query '%1'. "
                      "Make sure it exists and that its name is spelled correctly."_s.arg(plan.table));
    // The two lists run in parallel: criterion k reads cursor column k in findRows.
    QList<int> tested;
    QList<Criterion> tests;
    for (const QueryPlan::Condition &condition : plan.conditions) {
        const int column = m_table->columnIndex(condition.column);
        const auto parameter = parameters.constFind(condition.parameter.toLower());
        if (column < 0 || parameter == parameters.cend())
            failNoValueGiven();
        tested.append(column);
        tests.append(Criterion(columns().at(column), parameter.value(), formatter));
    }
    const int orderColumn = plan.orderBy.isEmpty() ? -1 : m_table->columnIndex(plan.orderBy);
    if (!plan.orderBy.isEmpty() && orderColumn < 0)
        failNoValueGiven();
    // After the checks above, because keepColumns indexes by the conditions' columns without
    // testing for -1.
    keepColumns(plan);
    findRows(tested, tests, orderColumn);
}

QueryRows::~QueryRows() = default;

void QueryRows::keepColumns(const QueryPlan &plan)
{
    const QList<jet::Column> &all = columns();
    QList<bool> keep(all.size(), false);
    for (const GridColumn &grid : gridColumns())
        if (const int c = m_table->columnIndex(grid.field); c >= 0)
            keep[c] = true;
    for (const QueryPlan::Condition &condition : plan.conditions)
        keep[m_table->columnIndex(condition.column)] = true;
    // Numbers and date-times cost 8 bytes a row: keep them all (id among them).
    for (qsizetype c = 0; c < all.size(); ++c)
        if (isFixedSize(all[c].type))
            keep[c] = true;

    // Each column gets a slot in exactly one list. With three columns of which the second is not
    // kept, m_slot becomes 0, -1, 1 and m_lazySlot -1, 0, -1.
    m_slot.assign(all.size(), -1);
    m_lazySlot.assign(all.size(), -1);
    for (qsizetype c = 0; c < all.size(); ++c) {
        if (keep[c]) {
            m_slot[c] = int(m_storedColumns.size());
            m_storedColumns.append(int(c));
            m_stores.append(ColumnStore(isFixedSize(all[c].type) ? ColumnStore::Kind::Fixed
                                                                 : ColumnStore::Kind::Text));
        } else {
            m_lazySlot[c] = int(m_lazyColumns.size());
            m_lazyColumns.append(int(c));
        }
    }
}

void QueryRows::findRows(const QList<int> &tested, const QList<Criterion> &tests, int orderColumn)
{
    // Decode only what the tests and the order need: with no test, no column.
    QList<int> wanted = tested;
    // Last, so that the key is found at index tests.size(). Tests on columns 4 and 7 ordered by 4
    // give 4, 7, 4, and the key is read at 2.
    if (orderColumn >= 0)
        wanted.append(orderColumn);
    std::vector<QString> keys;
    std::vector<bool> nullKeys;
    const auto cursor = m_table->cursor(wanted);
    while (cursor->next()) {
        bool matches = true;
        for (qsizetype k = 0; k < tests.size() && matches; ++k)
            matches = tests[k].matches(cursor->value(int(k)));
        if (!matches)
            continue;
        m_positions.push_back(cursor->position());
        if (orderColumn >= 0) {
            const QVariant key = cursor->value(int(tests.size()));
            // NULL turns into an empty string here, so only the flag stored beside it keeps NULL
            // apart from an empty text.
            keys.push_back(key.toString());
            nullKeys.push_back(!key.isValid());
        }
    }
    if (orderColumn < 0)
        return;
    // Stable: the rows of one doctor keep their table order. NULL sorts first.
    m_order.resize(m_positions.size());
    for (size_t row = 0; row < m_order.size(); ++row)
        m_order[row] = quint32(row);
    // Keys compare as text, so 10 would come before 9. Keys b, NULL, A in rows 0, 1, 2 give the
    // order 1, 2, 0.
    std::stable_sort(m_order.begin(), m_order.end(), [&](quint32 a, quint32 b) {
        if (nullKeys[a] != nullKeys[b])
            return bool(nullKeys[a]);
        return keys[a].compare(keys[b], Qt::CaseInsensitive) < 0;
    });
}

// Stores the rows from m_filled up to and including keptRow. Asking for row 500 first decodes 501
// rows; row 300 then needs no reading. Under a sort order the first result row may lie far down
// the table and pull in the rows before it.
void QueryRows::fillTo(qsizetype keptRow) const
{
    // In table order, so that each store only appends; a cursor walks the rows
    // faster than reading each again by its position.
    for (; m_filled <= keptRow; ++m_filled) {
        const quint32 position = m_positions[m_filled];
        if (!m_fillEnded && !m_fill)
            m_fill = m_table->cursor(m_storedColumns);
        try {
            // Steps over rows that did not match. m_fillOnRow is tested first because a new cursor
            // stands on no row until next() has succeeded.
            while (!m_fillEnded && !(m_fillOnRow && m_fill->position() == position)) {
                m_fillOnRow = m_fill->next();
                m_fillEnded = !m_fillOnRow; // the file changed meanwhile: read by position
            }
        } catch (...) { // a damaged page: the next asking starts again and fails again
            // m_filled has not moved for this row, so a retry walks a new cursor to the same
            // position without appending the stored rows twice.
            m_fill.reset();
            m_fillOnRow = false;
            throw;
        }
        if (m_fillEnded) {
            const QVariantList values = m_table->row(position, m_storedColumns);
            // value(k) yields an invalid QVariant when the list is short, so each store still
            // grows by one and stays aligned with m_positions.
            for (qsizetype k = 0; k < m_stores.size(); ++k)
                m_stores[k].append(values.value(k));
        } else {
            for (qsizetype k = 0; k < m_stores.size(); ++k)
                m_stores[k].append(m_fill->value(int(k)));
        }
    }
    // Runs once, when the last matching row is stored and nothing more will be appended.
    if (m_filled == qsizetype(m_positions.size()) && !m_finished) {
        m_finished = true;
        m_fill.reset();
        for (ColumnStore &store : m_stores)
            store.finish();
    }
}

QVariant QueryRows::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= qsizetype(m_slot.size()))
        return {};
    const quint32 kept = m_order.empty() ? quint32(row) : m_order[row];
    if (m_slot[column] < 0)
        return lazyValue(m_positions[kept], column);
    fillTo(kept);
    return m_stores[m_slot[column]].at(kept);
}

QVariant QueryRows::lazyValue(quint32 position, int column) const
{
    if (!m_cachedValid || position != m_cachedPosition) {
        // Cleared first, so a throw from row() leaves nothing marked valid. One read fetches all
        // lazy columns of the row.
        m_cachedValid = false;
        m_cached = m_table->row(position, m_lazyColumns);
        m_cachedPosition = position;
        m_cachedValid = true;
    }
    return m_cached.value(m_lazySlot[column]);
}

qsizetype QueryRows::memoryBytes() const
{
    qsizetype bytes = qsizetype(m_positions.capacity() + m_order.capacity()) * 4;
    for (const ColumnStore &store : m_stores)
        bytes += store.bytes();
    return bytes;
}

} // namespace zedirezov::data
