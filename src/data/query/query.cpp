/*
 * Opens a query, given as a plan or as text, into a list read by row and column, with signals
 * around its changes. Rows does the scanning and decoding; the code here decides when it runs: to
 * the end in open(), or in timed slices after start(). Both build the rows first and then hand
 * them to show(), so a failure before that leaves the list closed. Later slices end in endSlice(),
 * which announces new rows, applies the order and reports the end.
 */
#include "data/query/query.h"

#include "common/failure.h"
#include "data/connection/connection.h"
#include "data/query/valueformatter.h"
#include "queryrows_p.h"

#include <QElapsedTimer>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

// The first slice of start(): a screenful, or what this long finds of a search with criteria.
constexpr int FirstSliceMs = 5;
// Each later slice: short enough for the window to answer and paint between them.
constexpr int SliceMs = 10;

} // namespace

class Query::Rows : public QueryRows
{
    using QueryRows::QueryRows;
};

Query::Query(const Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_formatter(&ValueFormatter::regional())
{
    // An interval of 0 fires once the events already pending are handled, so slices alternate with
    // input and painting.
    m_scanTimer.setInterval(0);
    connect(&m_scanTimer, &QTimer::timeout, this, &Query::scanSlice);
}

// Defaulted here, where Rows is complete, because unique_ptr needs the whole type to delete it.
Query::~Query() = default;

void Query::close()
{
    m_scanTimer.stop();
    if (!m_rows)
        return;
    Q_EMIT aboutToChangeRows();
    m_rows.reset();
    m_currentRow = -1;
    Q_EMIT closed();
}

void Query::clearQueryText()
{
    // Drops the parameter values too, so setParameter() has to come after this or setQueryText().
    m_plan = {};
    m_text = QString();
}

void Query::addQueryText(const QString &line)
{
    if (!m_text)
        m_text = composeQueryText(m_plan);
    if (!m_text->isEmpty())
        *m_text += u'\n';
    *m_text += line;
}

void Query::setQueryText(const QString &text)
{
    clearQueryText();
    m_text = text;
}

QString Query::queryText() const
{
    return m_text ? *m_text : composeQueryText(m_plan);
}

void Query::setParameter(const QString &name, const QString &value)
{
    m_plan.setValue(name, value);
}

void Query::open(const QueryPlan &plan)
{
    close();
    m_plan = plan;
    m_text.reset();
    open();
}

void Query::open()
{
    if (m_rows)
        return;
    std::unique_ptr<Rows> rows = makeRows();
    rows->scan([] { return true; });
    rows->order();
    show(std::move(rows));
}

std::unique_ptr<Query::Rows> Query::makeRows() const
{
    if (!m_connection || !m_connection->isConnected())
        throw Failure(u"备份数据库未连接。"_s);
    QueryPlan plan = m_plan;
    if (m_text) {
        plan = parseQueryText(*m_text);
        // A parsed plan carries no values; those set by setParameter() stay in m_plan.
        plan.values = m_plan.values;
    }
    return std::make_unique<Rows>(*m_connection->database(), plan, *m_formatter, m_scanHook);
}

void Query::show(std::unique_ptr<Rows> rows)
{
    Q_EMIT aboutToChangeRows();
    m_rows = std::move(rows);
    m_currentRow = m_rows->rowCount() > 0 ? 0 : -1;
    Q_EMIT opened();
    Q_EMIT currentRowChanged(m_currentRow);
}

void Query::start(const QueryPlan &plan)
{
    close();
    m_plan = plan;
    m_text.reset();
    std::unique_ptr<Rows> rows = makeRows();
    QElapsedTimer clock;
    clock.start();
    const Rows &found = *rows;
    // Without a hook the scan asks only every 64 rows, so a query without criteria that stays
    // within the time stops at 256 rows of a larger table: 64, 128 and 192 are still below
    // FirstRows.
    const bool all = rows->scan([&] { return found.rowCount() < FirstRows && clock.elapsed() < FirstSliceMs; });
    rows->order(); // only once every row is read
    show(std::move(rows));
    // Handlers run by show() may have closed the list, hence the second test of m_rows.
    if (all)
        Q_EMIT scanFinished();
    else if (m_rows)
        m_scanTimer.start();
}

bool Query::isScanning() const
{
    // Rows read but not yet ordered still count as scanning, since the scan state lives until
    // order() drops it.
    return m_rows && !m_rows->isScanned();
}

// The timer stays stopped while the slice's signals are handled: a handler
// that runs the event loop (a message box) cannot start another slice inside it.
void Query::scanSlice()
{
    m_scanTimer.stop();
    if (!isScanning())
        return;
    QElapsedTimer clock;
    clock.start();
    const int before = m_rows->rowCount();
    try {
        m_rows->scan([&] { return clock.elapsed() < SliceMs; });
    } catch (const Failure &failure) {
        // Closed first, so that handlers of scanFailed() find the list already empty.
        close();
        Q_EMIT scanFailed(failure.text());
        return;
    }
    endSlice(before);
    if (isScanning())
        m_scanTimer.start();
}

void Query::finishScan()
{
    if (!isScanning())
        return;
    m_scanTimer.stop();
    const int before = m_rows->rowCount();
    try {
        m_rows->scan([] { return true; });
    } catch (const Failure &) {
        // The caller gets the exception here; scanFailed() is not sent.
        close();
        throw;
    }
    endSlice(before);
}

void Query::endSlice(int before)
{
    const Rows *rows = m_rows.get();
    if (rows->rowCount() > before)
        Q_EMIT rowsAppended();
    // The pointers are compared first: once m_rows has been reset or replaced, `rows` points to a
    // freed object and must not be read.
    if (m_rows.get() != rows || !(rows->needsOrder() || rows->isScanned()))
        return; // closed or replaced meanwhile, or rows still to read
    if (m_rows->needsOrder()) {
        // The current patient stays current: it may be the one being opened.
        const int current = m_currentRow;
        Q_EMIT aboutToChangeRows();
        m_rows->order();
        // The old number counts rows in table order. With keys B, A and row 0 current, the order
        // becomes 1, 0 and orderedRow(0) gives 1.
        m_currentRow = current >= 0 ? m_rows->orderedRow(current) : -1;
        Q_EMIT opened();
        Q_EMIT currentRowChanged(m_currentRow);
    }
    Q_EMIT scanFinished();
}

QString Query::tableName() const
{
    return m_rows ? m_rows->tableName() : QString();
}

bool Query::isOpen() const
{
    return m_rows != nullptr;
}

Field Query::field(QStringView name) const
{
    if (!m_rows)
        throw Failure(u"无法读取字段“%1”：患者列表未打开。"_s.arg(name));
    const int column = m_rows->columnIndex(name);
    if (column < 0)
        throw Failure(u"Field '%1' not found"_s.arg(name));
    return Field(this, column, m_rows->columns().at(column).name);
}

bool Query::locate(QStringView column, const QVariant &value)
{
    (void)field(column); // throws for a column the query lacks
    // The order is applied when the scan ends, so the match is the first in the final order.
    // Handlers can close the list meanwhile, hence the check that follows.
    finishScan();
    if (!m_rows)
        return false;
    const int row = m_rows->locate(m_rows->columnIndex(column), value);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void Query::setCurrentRow(int row)
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

int Query::rowCount() const
{
    return m_rows ? m_rows->rowCount() : 0;
}

QStringList Query::columnNames() const
{
    QStringList names;
    if (m_rows)
        for (const jet::Column &column : m_rows->columns())
            names.append(column.name);
    return names;
}

int Query::columnIndex(QStringView name) const
{
    return m_rows ? m_rows->columnIndex(name) : -1;
}

QVariant Query::value(int row, int column) const
{
    return m_rows ? m_rows->value(row, column) : QVariant();
}

QString Query::text(int row, int column) const
{
    return m_formatter->text(value(row, column));
}

QVariant Query::currentValue(int column) const
{
    // With no current row, -1 is out of range and gives an invalid QVariant.
    return value(m_currentRow, column);
}

QStringList Query::damage() const
{
    return m_rows ? m_rows->damage() : QStringList();
}

qsizetype Query::memoryBytes() const
{
    return m_rows ? m_rows->memoryBytes() : 0;
}

} // namespace zedirezov::data
