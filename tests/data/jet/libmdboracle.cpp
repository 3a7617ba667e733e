/*
 * Reads the user tables of a Jet file through libmdb and hands them over as texts, for comparison
 * with the project's own reader. readWithLibmdb opens the file, sets the formats and walks the
 * catalog; readTable then binds a buffer to each column and copies the rows out. The bind size and
 * formats must be set before a table is read.
 */
#include "libmdboracle.h"

// mdbtools.h opens extern "C" before it includes glib.h: glib first.
#include <glib.h>
#include <mdbtools.h>

#include <vector>

namespace {

// mdb-export's bind size: memos come through whole instead of cut at 16 KB.
constexpr size_t BindSize = 300000;

OracleTable readTable(MdbCatalogEntry *entry)
{
    OracleTable out;
    out.name = QString::fromUtf8(entry->object_name);
    MdbTableDef *t = mdb_read_table(entry);
    // A table whose definition cannot be read is still listed, with its name and no columns or
    // rows.
    if (!t)
        return out;
    mdb_read_columns(t);
    out.storedRowCount = t->num_rows;
    const unsigned n = t->num_cols;
    // libmdb writes each fetched row into these buffers, so they must stay in place until the last
    // fetch; both vectors get their full size here.
    std::vector<std::vector<char>> values(n, std::vector<char>(BindSize));
    std::vector<int> lengths(n);
    for (unsigned i = 0; i < n; ++i) {
        auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        out.columns.append({QString::fromUtf8(c->name), c->col_type, c->col_size});
        // libmdb counts bound columns from 1.
        mdb_bind_column(t, int(i) + 1, values[i].data(), &lengths[i]);
    }
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
        QStringList row;
        for (unsigned i = 0; i < n; ++i)
            row.append(QString::fromUtf8(values[i].data(), lengths[i]));
        out.rows.append(row);
    }
    mdb_free_tabledef(t);
    return out;
}

} // namespace

bool readWithLibmdb(const QString &path, QList<OracleTable> &tables)
{
    MdbHandle *mdb = mdb_open(path.toLocal8Bit().constData(), MDB_NOFLAGS);
    if (!mdb)
        return false;
    // This must not exceed the size of the buffers in readTable.
    mdb_set_bind_size(mdb, BindSize);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        return false;
    }
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE || mdb_is_system_table(e))
            continue;
        tables.append(readTable(e));
    }
    mdb_close(mdb);
    return true;
}
