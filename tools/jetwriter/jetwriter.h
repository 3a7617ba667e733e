#pragma once

#include "data/jet/jetformat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace zedirezov::jetwriter {

using jet::ColumnType;

/// A column of a table to write.
struct Column
{
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0;         ///< text: maximum characters (0 = 255); binary: maximum bytes
    bool compress = true; ///< text and memo may be stored as compressed Unicode
};

/// How a table's owned-pages usage map is written.
enum class MapType { Automatic, Inline, Reference };

class Database;
class PageStore;

/// A user table being written. Rows go to data pages as they are added.
class Table
{
public:
    ~Table();
    const QString &name() const;
    const QList<Column> &columns() const;
    qint64 rowCount() const;

    /// Appends a row: one value per column, a null QVariant for NULL (Boolean: false).
    /// Integers take int, Currency takes jet::Currency, a number or a decimal text,
    /// Date/Time takes QDateTime (its wall-clock time), QDate or a raw OLE date double,
    /// Binary and OLE take QByteArray. Throws Failure for a value the column cannot hold
    /// or a row longer than a page allows.
    void addRow(const QVariantList &values);

    struct Private;

private:
    friend class Database;
    explicit Table(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

/// A Jet 4 database without indexes, written page by page. Without a path the pages
/// are kept in memory until write(path); with a path they go into that file as they
/// are made (constant memory) and finish() completes it; until then the file is no
/// database. The output is the same for the same content: the creation date is fixed
/// (2024-03-01 09:30) unless set.
class Database
{
public:
    Database();
    explicit Database(const QString &streamPath);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// The database password: at most 20 characters, empty for none.
    void setPassword(const QString &password);
    /// The creation date stored in the header (it keys the password mask).
    void setCreationDate(const QDateTime &created);
    void setCodePage(int codePage);
    /// Memo values up to this many encoded bytes stay inside the row when it has room.
    void setInlineMemoLimit(int bytes);
    void setMapType(MapType type);

    /// Declares a table; add its rows through the returned reference.
    Table &addTable(const QString &name, const QList<Column> &columns);

    /// Completes the file and writes it to `path` (in-memory mode). Throws Failure.
    void write(const QString &path);
    /// Completes the file given to the constructor (streaming mode). Throws Failure.
    void finish();

    struct Private;

private:
    std::unique_ptr<Private> d;
};

/// Days since 1899-12-30 as Jet stores a date-time (the wall-clock time, no zone).
double oleDate(const QDateTime &dateTime);

} // namespace zedirezov::jetwriter
