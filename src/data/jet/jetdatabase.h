#pragma once

#include "common/failure.h"
#include "data/jet/jetformat.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace zedirezov::jet {

/// The Failure for a damaged or cut-short database file; its text names the
/// file. A caller reading many rows can stop at the first one instead of
/// failing each row alike.
class DamagedFile : public Failure
{
public:
    using Failure::Failure;
};

struct Column
{
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; ///< declared length in bytes (Jet 4 text: twice the characters; Boolean: 0)
};

/// A forward cursor over a table's rows that decodes only the columns asked for.
///
/// Values: NULL is an invalid QVariant (isNull() and !isValid()), distinct from an
/// empty QString. Boolean -> bool, Byte/Integer/LongInteger -> int, Currency ->
/// jet::Currency, Single -> float, Double and Numeric -> double, DateTime ->
/// QDateTime in Qt::UTC holding the stored wall-clock time (no zone applied;
/// an invalid QDateTime for a stored number no calendar holds), Text and Memo -> QString, Binary and OleObject ->
/// QByteArray, Guid -> QUuid.
class Cursor
{
public:
    virtual ~Cursor() = default;
    /// Moves to the next row; false at the end. A page of the table that cannot
    /// be read is passed over and told in damage(); throws DamagedFile for a file
    /// cut short.
    virtual bool next() = 0;
    /// The value of wanted column k (index into the list given to Table::cursor()).
    virtual QVariant value(int k) const = 0;
    /// Where the current row is, for Table::row(); valid after next() returned true.
    virtual quint32 position() const = 0;
    /// The damaged pages passed over so far, each once, as the user's text: the
    /// file, the page and what it holds. The rows of every other page are read.
    virtual QStringList damage() const = 0;
};

class Table
{
public:
    virtual ~Table() = default;
    virtual QString name() const = 0;
    /// Columns in their table order (by column number), deleted ones left out.
    virtual const QList<Column> &columns() const = 0;
    /// Index of a column by name without regard to case, or -1.
    virtual int columnIndex(QStringView name) const = 0;
    /// The row count stored in the table definition.
    virtual qint64 rowCount() const = 0;
    /// A cursor over the rows in table order, decoding the given columns (an index
    /// out of range gives NULLs). Throws DamagedFile when the table's page map is damaged.
    virtual std::unique_ptr<Cursor> cursor(const QList<int> &wantedColumns) const = 0;
    /// One row again, at a position a cursor gave: a search can scan its criteria
    /// columns only and decode the shown columns later. NULLs when the row has been
    /// deleted meanwhile. Throws DamagedFile when its page is damaged or no data
    /// page of the table.
    virtual QVariantList row(quint32 position, const QList<int> &wantedColumns) const = 0;
};

/// A Jet 3 or Jet 4 database file, opened read-only with positioned reads.
/// Other programs may hold and even write the file meanwhile. A database, its
/// tables and cursors share one page cache: use them from one thread at a time.
class Database
{
public:
    virtual ~Database() = default;

    /// Opens the file. Throws Failure with a clear text for a missing file, a
    /// folder, an empty or foreign file, and DamagedFile for a damaged page
    /// ("数据库文件 F 在第 N 页损坏。") or a file cut short (its size, the first
    /// page missing and the size it needs at least).
    static std::unique_ptr<Database> open(const QString &path);

    virtual QString path() const = 0; ///< the file, as given to open()

    virtual int jetVersion() const = 0;   ///< 3 or 4
    virtual QString password() const = 0; ///< the database password; empty when none
    virtual int codePage() const = 0;
    /// Jet 4: the creation date of the header (Qt::UTC wall-clock); invalid for Jet 3.
    virtual QDateTime creationDate() const = 0;
    virtual QStringList tableNames() const = 0; ///< user tables, in catalog order
    /// A user table by name without regard to case; nullptr when absent.
    /// Throws Failure when its definition is damaged.
    virtual std::unique_ptr<Table> table(QStringView name) const = 0;
};

} // namespace zedirezov::jet
