#pragma once

// Backup databases for the data layer's tests and benchmark, written with the
// project's Jet writer: the workstation's patient table with exactly the rows a
// test needs.

#include "jetwriter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace zedirezov::testing {

/// The 50 columns of the workstation's patient table, in their order:
/// id long, csid double, the findings memos, baogaoriqi a date-time, the rest text.
inline QList<jetwriter::Column> patientColumns()
{
    using jetwriter::ColumnType;
    static const char *const names[] = {
        "id", "csid", "name", "sex", "age", "ageunit", "songjianpart", "patientsource", "bednum",
        "zhuyuannum", "menzhennum", "shenqingdoc", "linchuanzhenduan", "jianchadoc", "baogaodoc",
        "shenhedoc", "jinchasuojian", "jianchajielun", "jianyi", "yinyangxing", "shebeixinghao",
        "baogaoriqi", "baogaoshijian", "jianchapart", "partnum", "suifang", "money", "imageY",
        "imagepath", "imagenum", "cdrw", "cdno", "rep_format", "lock", "dizhi", "telnum", "hunfou",
        "yunci", "canci", "shebalhao", "PatientHISnum", "minzu", "jianchazhuangtai", "yunqiz",
        "yunqit", "liushuihao", "yuejingmoqi", "fuzhuzhenduan", "WorkRoomName", "DOCuser"};
    QList<jetwriter::Column> columns;
    for (const char *name : names) {
        const QString n = QString::fromLatin1(name);
        ColumnType type = ColumnType::Text;
        int size = 50;
        if (n == u"id")
            type = ColumnType::LongInteger;
        else if (n == u"csid")
            type = ColumnType::Double;
        else if (n == u"jinchasuojian" || n == u"jianchajielun")
            type = ColumnType::Memo;
        else if (n == u"baogaoriqi")
            type = ColumnType::DateTime;
        else if (n == u"linchuanzhenduan" || n == u"jianyi" || n == u"suifang" || n == u"imagepath"
                 || n == u"dizhi" || n == u"fuzhuzhenduan")
            size = 255;
        columns.append({n, type, type == ColumnType::Text ? size : 0, true});
    }
    return columns;
}

/// A row for `columns` from values by column name; the others NULL.
inline QVariantList rowOf(const QList<jetwriter::Column> &columns, const QHash<QString, QVariant> &values)
{
    QVariantList row;
    for (const jetwriter::Column &column : columns)
        row.append(values.value(column.name));
    return row;
}

/// Writes one table `patient` (or `tableName`) with the rows given by name.
inline void writePatientDatabase(const QString &path, const QList<QHash<QString, QVariant>> &rows,
                                 const QString &password = QStringLiteral("5170264"),
                                 const QList<jetwriter::Column> &columns = patientColumns(),
                                 const QString &tableName = QStringLiteral("patient"))
{
    jetwriter::Database db;
    db.setPassword(password);
    jetwriter::Table &table = db.addTable(tableName, columns);
    for (const auto &values : rows)
        table.addRow(rowOf(columns, values));
    db.write(path);
}

} // namespace zedirezov::testing
