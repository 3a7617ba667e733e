#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reads Jet files through libmdb, the tests' independent oracle. Values come back
// as libmdb formats them (dates "%Y-%m-%d %H:%M:%S", booleans 1 and 0); NULL and
// empty text both read as empty.
namespace mdboracle {

struct ColumnInfo
{
    QString name;
    int type = 0;
    int size = 0;
};

struct TableDump
{
    QString name;
    QList<ColumnInfo> columns;
    QList<QStringList> rows;
    qint64 storedRowCount = 0;
    QStringList columnNames() const;
};

/// The user tables of the file, in catalog order; nullopt when libmdb cannot open it.
std::optional<QStringList> tableNames(const QString &path);
/// Every row of a table with a bind buffer big enough for the longest memo.
std::optional<TableDump> readTable(const QString &path, const QString &table);
/// Every user table, in catalog order; nullopt when libmdb cannot open the file.
std::optional<QList<TableDump>> readTables(const QString &path);

} // namespace mdboracle
