#pragma once

// Internal parts of the reader: the shared file state, table definitions,
// usage maps and row access.

#include "data/jet/jetdatabase.h"
#include "data/jet/jettext.h"
#include "data/jet/pagefile.h"

#include <vector>

namespace zedirezov::jet {

struct Shared
{
    Shared(const QString &path);
    PageFile file;
    TextDecoder text;
};

struct ColumnDef
{
    Column column;
    quint8 code = 0;
    int number = 0;   ///< also the null-mask bit
    int varIndex = 0; ///< variable columns: entry in the row's offset table
    int fixedOffset = 0;
    int fixedSize = 0;
    bool fixed = false;
    quint8 precision = 0;
    quint8 scale = 0;
};

struct TableDef
{
    QString name;
    quint32 page = 0;
    qint64 rowCount = 0;
    int variableColumns = 0;
    quint32 ownedMap = 0;     ///< row pointer of the owned-pages usage map
    QList<ColumnDef> columns; ///< by column number, deleted ones absent
};

/// One row's bytes inside its page.
struct RowRef
{
    QByteArray page;
    quint32 number = 0;
    int start = 0;
    int length = 0;
    Bytes bytes() const { return {reinterpret_cast<const uchar *>(page.constData()) + start, length, number}; }
};

/// Reads the definition starting at `page`, following its continuation pages.
TableDef readTableDef(Shared &db, quint32 page, const QString &name);

/// The table's data pages in ascending order, from its owned-pages usage map.
std::vector<quint32> ownedPages(Shared &db, const TableDef &def);

/// The row a row pointer names (flags ignored); damage is reported at `referrer`.
RowRef rowAt(Shared &db, quint32 pointer, quint32 referrer);

/// Start and end of slot `slot` on a data page; false when its offset entry is
/// flagged deleted. `flags` receives the entry's flag bits.
bool rowSlot(const Bytes &page, int rowTable, int slot, int pageSize, int &start, int &end, quint16 &flags);

/// One row at a position a cursor gave; NULLs when it is gone.
QVariantList readRow(Shared &db, const TableDef &def, quint32 position, const QList<int> &wanted);

/// A cursor over the table's rows; `strict`: a page of its map that is not one
/// of its data pages fails the cursor instead of being told and passed over.
std::unique_ptr<Cursor> makeCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def,
                                   const QList<int> &wanted, bool strict = false);

} // namespace zedirezov::jet
