/*
 * Reads the user table names, or all rows of one table, from a Jet file through libmdb and returns
 * them as text. Each call opens the file anew, and Handle closes it on every return path. Handle
 * does nothing beyond opening and closing, so readTable() sets the bind size and date format
 * itself before it binds the columns.
 */
#include "mdboracle.h"

#include <glib.h>
#include <mdbtools.h>

#include <memory>
#include <vector>

namespace mdboracle {

namespace {

constexpr size_t BindSize = 1 << 20; // memos of 60,000 CJK characters take 180 KB as UTF-8

struct Handle
{
    explicit Handle(const QString &path) : mdb(mdb_open(path.toLocal8Bit().constData(), MDB_NOFLAGS)) {}
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
    MdbHandle *mdb;
};

} // namespace

QStringList TableDump::columnNames() const
{
    QStringList names;
    for (const ColumnInfo &c : columns)
        names.append(c.name);
    return names;
}

std::optional<QStringList> tableNames(const QString &path)
{
    Handle h(path);
    // The null check must come first, as the catalog can be read only from an open handle.
    if (!h.mdb || !mdb_read_catalog(h.mdb, MDB_TABLE))
        return std::nullopt;
    QStringList names;
    for (unsigned k = 0; k < h.mdb->num_catalog; ++k) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(h.mdb->catalog, k));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

std::optional<TableDump> readTable(const QString &path, const QString &table)
{
    Handle h(path);
    if (!h.mdb)
        return std::nullopt;
    // Has to equal the size of the buffers allocated below, since libmdb fills a bound buffer up
    // to this limit.
    mdb_set_bind_size(h.mdb, BindSize);
    mdb_set_date_fmt(h.mdb, "%Y-%m-%d %H:%M:%S");
    QByteArray name = table.toUtf8();
    MdbTableDef *t = mdb_read_table_by_name(h.mdb, name.data(), MDB_TABLE);
    if (!t)
        return std::nullopt;
    mdb_read_columns(t);
    mdb_rewind_table(t);
    TableDump dump;
    dump.storedRowCount = t->num_rows;
    const unsigned n = t->num_cols;
    std::vector<std::unique_ptr<char[]>> buffers;
    // Sized once before binding: libmdb stores the address of each element, which a later
    // reallocation would invalidate.
    std::vector<int> lengths(n);
    for (unsigned k = 0; k < n; ++k) {
        auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, k));
        dump.columns.append({QString::fromUtf8(c->name), c->col_type, c->col_size});
        buffers.push_back(std::make_unique<char[]>(BindSize));
        mdb_bind_column(t, int(k) + 1, buffers.back().get(), &lengths[k]);
    }
    // Each fetch overwrites the same buffers, so the values are copied into strings before the
    // next one.
    while (mdb_fetch_row(t)) {
        QStringList row;
        for (unsigned k = 0; k < n; ++k)
            row.append(QString::fromUtf8(buffers[k].get(), lengths[k]));
        dump.rows.append(row);
    }
    mdb_free_tabledef(t);
    return dump;
}

} // namespace mdboracle
