#pragma once

// Backup databases for the data layer's tests and benchmark, written with the
// project's Jet writer: the workstation's patient table with exactly the rows a
// test needs.

#include "jetwriter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::testing {

/// The 50 columns of the workstation's patient table, in their order:
/// id long, csid double, the findings memos, baogaoriqi a date-time, the rest text.
inline QList<jetwriter::Column> patientColumns()
{
    using jetwriter::ColumnType;
    static const char *const names[] = {"id",
                                        "csid",
                                        "name",
                                        "sex",
                                        "age",
                                        "ageunit",
                                        "songjianpart",
                                        "patientsource",
                                        "bednum",
                                        "zhuyuannum",
                                        "menzhennum",
                                        "shenqingdoc",
                                        "linchuanzhenduan",
                                        "jianchadoc",
                                        "baogaodoc",
                                        "shenhedoc",
                                        "jinchasuojian",
                                        "jianchajielun",
                                        "jianyi",
                                        "yinyangxing",
                                        "shebeixinghao",
                                        "baogaoriqi",
                                        "baogaoshijian",
                                        "jianchapart",
                                        "partnum",
                                        "suifang",
                                        "money",
                                        "imageY",
                                        "imagepath",
                                        "imagenum",
                                        "cdrw",
                                        "cdno",
                                        "rep_format",
                                        "lock",
                                        "dizhi",
                                        "telnum",
                                        "hunfou",
                                        "yunci",
                                        "canci",
                                        "shebalhao",
                                        "PatientHISnum",
                                        "minzu",
                                        "jianchazhuangtai",
                                        "yunqiz",
                                        "yunqit",
                                        "liushuihao",
                                        "yuejingmoqi",
                                        "fuzhuzhenduan",
                                        "WorkRoomName",
                                        "DOCuser"};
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
        else if (n == u"linchuanzhenduan" || n == u"jianyi" || n == u"suifang" || n == u"imagepath" || n == u"dizhi"
                 || n == u"fuzhuzhenduan")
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

namespace zedirezov::testing {

/// Patients for the search: names, doctors and numbers chosen so that each
/// case of the search finds a known set of ids.
inline QList<QHash<QString, QVariant>> searchPatients()
{
    const auto p = [](int id, const QVariant &name, const QVariant &doctor, const QVariant &csid) {
        return QHash<QString, QVariant>{{QStringLiteral("id"), id},
                                        {QStringLiteral("name"), name},
                                        {QStringLiteral("jianchadoc"), doctor},
                                        {QStringLiteral("csid"), csid},
                                        {QStringLiteral("sex"), QStringLiteral("女")},
                                        {QStringLiteral("money"), QStringLiteral("120")}};
    };
    const QVariant null;
    return {
        p(1, u"王芳"_s, u"张三"_s, 20240001.0),
        p(2, u"张三"_s, u"李四"_s, 20240002.0),
        p(3, u"Li Lei"_s, u"张三"_s, 20240003.0),
        p(4, u"O'Brien"_s, u"李四"_s, 20240004.0),
        p(5, u"x' or '1'='1"_s, u"张三"_s, 5.0),
        p(6, u"   "_s, u"王五"_s, 6.0),
        p(7, u"王芳华"_s, u"王五"_s, 7.0),
        p(8, u"WANG fang"_s, u"王五"_s, 8.0),
        p(9, null, null, null),
        p(10, u"王芳"_s, u"李四"_s, 20240010.0),
        p(11, u"*"_s, u"%"_s, 11.0),
        p(12, u"王芳 "_s, u"张三"_s, 12.0),
        p(13, u"陈静"_s, u"Zhou"_s, 13.0),
        p(14, u"陈静"_s, u"an"_s, 14.0),
        p(15, u"陈静"_s, u"Bo"_s, 15.0),
        p(16, u"陈静"_s, u"zhou"_s, 16.5),
    };
}

} // namespace zedirezov::testing
