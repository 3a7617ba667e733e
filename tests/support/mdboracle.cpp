/*
 * Reads Jet files through libmdb and returns plain Qt values, so nothing owned by the library
 * outlives a call. Each public function opens the file in its own Handle, which also sets the
 * value formats and closes the file at the end of the scope. Names and whole-file reads go through
 * userTables(), while readTable() looks its table up directly. Both readers hand the table
 * definition to dumpTable(), which frees it.
 */
#include "support/mdboracle.h"

// mdbtools.h opens extern "C" before it includes glib.h: glib first.
#include <glib.h>
#include <mdbtools.h>

#include <memory>
#include <vector>

namespace mdboracle {

namespace {

constexpr size_t BindSize = 1 << 20; // memos of 60,000 CJK characters take 180 KB as UTF-8

struct Handle
{
    explicit Handle(const QString &path) : mdb(mdb_open(path.toLocal8Bit().constData(), MDB_NOFLAGS))
    {
        if (!mdb)
            return;
        // Must match the size of the buffers in dumpTable(), because libmdb writes up to this many
        // bytes into a bound buffer.
        mdb_set_bind_size(mdb, BindSize);
        mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
        mdb_set_boolean_fmt_numbers(mdb);
    }
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
    // A copy would close the same MdbHandle a second time.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    MdbHandle *mdb;
};

// The user tables' catalog entries; empty when the catalog cannot be read.
std::optional<QList<MdbCatalogEntry *>> userTables(MdbHandle *mdb)
{
    // Accepts the null handle of a failed open, so callers need no check of their own. The
    // returned entries belong to the handle and are valid only while it is open.
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        return std::nullopt;
    QList<MdbCatalogEntry *> entries;
    for (unsigned k = 0; k < mdb->num_catalog; ++k) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, k));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            entries.append(entry);
    }
    return entries;
}

// Columns and rows of a table whose definition is read; frees the definition.
TableDump dumpTable(MdbTableDef *t, const QString &name)
{
    TableDump dump;
    dump.name = name;
    mdb_read_columns(t);
    mdb_rewind_table(t);
    // The count stored in the table definition, kept beside the rows so that a test can compare it
    // with what was really read.
    dump.storedRowCount = t->num_rows;
    const unsigned n = t->num_cols;
    // libmdb keeps the raw addresses given at binding. The heap blocks stay in place when this
    // vector grows, and lengths has its full size from the start for the same reason.
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int> lengths(n);
    for (unsigned k = 0; k < n; ++k) {
        auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, k));
        dump.columns.append({QString::fromUtf8(c->name), c->col_type, c->col_size});
        buffers.push_back(std::make_unique<char[]>(BindSize));
        // libmdb counts columns from 1, so index 0 is bound as column 1.
        mdb_bind_column(t, int(k) + 1, buffers.back().get(), &lengths[k]);
    }
    while (mdb_fetch_row(t)) {
        QStringList row;
        for (unsigned k = 0; k < n; ++k)
            row.append(QString::fromUtf8(buffers[k].get(), lengths[k]));
        dump.rows.append(row);
    }
    mdb_free_tabledef(t);
    return dump;
}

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
    const auto entries = userTables(h.mdb);
    if (!entries)
        return std::nullopt;
    QStringList names;
    for (MdbCatalogEntry *entry : *entries)
        names.append(QString::fromUtf8(entry->object_name));
    return names;
}

std::optional<TableDump> readTable(const QString &path, const QString &table)
{
    Handle h(path);
    if (!h.mdb)
        return std::nullopt;
    QByteArray name = table.toUtf8();
    MdbTableDef *t = mdb_read_table_by_name(h.mdb, name.data(), MDB_TABLE);
    if (!t)
        return std::nullopt;
    return dumpTable(t, table);
}

std::optional<QList<TableDump>> readTables(const QString &path)
{
    Handle h(path);
    const auto entries = userTables(h.mdb);
    if (!entries)
        return std::nullopt;
    QList<TableDump> tables;
    for (MdbCatalogEntry *entry : *entries) {
        const QString name = QString::fromUtf8(entry->object_name);
        MdbTableDef *t = mdb_read_table(entry);
        // A table whose definition cannot be read stays in the list with its name alone, so the
        // result still follows the catalog entry by entry.
        tables.append(t ? dumpTable(t, name) : TableDump{name, {}, {}, 0});
    }
    return tables;
}

} // namespace mdboracle
