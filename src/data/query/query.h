#pragma once

#include "data/query/field.h"
#include "data/query/queryplan.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace zedirezov::data {

class Connection;
class ValueFormatter;

/// The patient query (the data module's `Mqry`): a query plan, given as such
/// or as query text with parameter values, opened over the connection into a
/// static, client-side list of rows with one current row. Rows are kept
/// compactly; columns that the list does not need are read back from the file
/// for the current row only.
///
/// A list opened by start() shows its first rows at once and grows while the
/// rest of the table is read, in slices from the event loop, so that the
/// window answers meanwhile.
class Query : public QObject
{
    Q_OBJECT

public:
    /// Rows start() finds before it returns, when the table has them: more
    /// than a screen of the grid holds.
    static constexpr int FirstRows = 200;

    explicit Query(const Connection *connection, QObject *parent = nullptr);
    ~Query() override;

    /// Closes the list, and stops its scan; nothing happens when it is closed.
    void close();
    /// Closes the list, replaces the query by `plan` (its values included) and
    /// opens it as open() does.
    void open(const QueryPlan &plan);
    /// Runs the query and makes the first row current; nothing happens when
    /// it is open. Throws Failure with the database's text; the query stays
    /// closed then.
    void open();
    bool isOpen() const;

    /// As open(plan), but the list opens on the rows the first few
    /// milliseconds of the scan find (or its first FirstRows), and the scan goes
    /// on from the event loop: rowsAppended() after each slice that found
    /// rows, scanFinished() at the end; a failure later on closes the list
    /// and sends scanFailed(). A grouped list takes its order at the end, the
    /// current patient staying current.
    void start(const QueryPlan &plan);
    /// Whether the rows of start() are still being read.
    bool isScanning() const;
    /// Reads the rest of the table now. Throws Failure as open() does; the
    /// list is closed then.
    void finishScan();
    /// Called for each row a scan reads, with the rows found so far; a test
    /// slows the scan with it, the benchmark times it. It must not run the
    /// event loop. Applies from the next opening.
    void setScanHook(std::function<void(int found)> hook) { m_scanHook = std::move(hook); }

    // The query as text: parsed when it is opened.
    /// Empties the query text and drops the parameter values.
    void clearQueryText();
    /// Adds a line to the query text (to the text of the plan given last).
    void addQueryText(const QString &line);
    void setQueryText(const QString &text);
    /// The query text as set, or the text of the plan given last.
    QString queryText() const;
    /// Sets the value of parameter `:name` (name without regard to case).
    void setParameter(const QString &name, const QString &value);

    /// A column of the current row by name without regard to case; throws
    /// Failure("Field 'NAME' not found") for a name the query lacks.
    Field field(QStringView name) const;
    /// The value of a column of the current row (NULL: invalid QVariant).
    QVariant value(QStringView name) const { return field(name).value(); }

    /// Makes current the first row whose column equals `value`; false when
    /// none does. A scan still running is finished first.
    bool locate(QStringView column, const QVariant &value);
    int currentRow() const { return m_currentRow; } ///< -1 when there is none
    void setCurrentRow(int row);
    int rowCount() const;

    QStringList columnNames() const;
    int columnIndex(QStringView name) const; ///< -1 when the query lacks it
    /// The table the open list reads ("patient"); empty while closed.
    QString tableName() const;
    /// The value and the text of row `row`, column `column`, for the grid.
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    /// A column of the current row by its index.
    QVariant currentValue(int column) const;

    /// What the last opening passed over: one text per damaged page of the
    /// table (the file, the page, what it holds). The rows of the other pages
    /// are listed. Empty when the file is sound or the list is closed.
    QStringList damage() const;

    const ValueFormatter &formatter() const { return *m_formatter; }
    void setFormatter(const ValueFormatter *formatter) { m_formatter = formatter; }
    /// Bytes held by the open list, for the benchmark.
    qsizetype memoryBytes() const;

Q_SIGNALS:
    /// Sent before the rows change; opened() or closed() follows.
    void aboutToChangeRows();
    /// The list is open on new rows (also when a grouped list has taken its
    /// order at the end of its scan).
    void opened();
    void closed();
    /// The scan of start() has found more rows: rowCount() has grown.
    void rowsAppended();
    /// The scan of start() has read every row; damage() is complete.
    void scanFinished();
    /// The scan of start() failed after it had opened the list, which is closed now.
    void scanFailed(const QString &text);
    /// The current row moved (open, locate, a click in the grid).
    void currentRowChanged(int row);

private:
    class Rows;
    std::unique_ptr<Rows> makeRows() const;
    void show(std::unique_ptr<Rows> rows);
    void scanSlice();
    void endSlice(int before);

    const Connection *m_connection;
    const ValueFormatter *m_formatter;
    QueryPlan m_plan;                          // the values, and the rest unless m_text is set
    std::optional<QString> m_text = QString(); // the query as text, when given as text
    std::unique_ptr<Rows> m_rows;              // set while open
    int m_currentRow = -1;
    std::function<void(int)> m_scanHook;
    QTimer m_scanTimer; // runs while the rows of start() are read
};

} // namespace zedirezov::data
