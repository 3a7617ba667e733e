/*
 * Builds patient rows in memory and hands them to the view code through a column reader. A test
 * starts from emptyRow, overwrites or removes entries, and wraps the result with readerOf. The
 * column list also gives each name a fixed position, so a test can fill a row by index.
 */
#pragma once

// A patient row for the tests of the patient view: every column the details
// and the opening read, as texts by name.

#include "common/failure.h"
#include "view/patientdetails.h"

#include <QHash>
#include <QStringList>

namespace zedirezov::testing {

using namespace Qt::StringLiterals;

using Row = QHash<QString, QString>;

// The order matters: fullRow in the details test assigns 30 values by position, from csid at index
// 0 to linchuanzhenduan at index 29.
inline const QStringList allColumns = {u"csid"_s,          u"name"_s,
                                       u"sex"_s,           u"age"_s,
                                       u"ageunit"_s,       u"songjianpart"_s,
                                       u"patientsource"_s, u"bednum"_s,
                                       u"zhuyuannum"_s,    u"menzhennum"_s,
                                       u"shenqingdoc"_s,   u"jianchadoc"_s,
                                       u"baogaodoc"_s,     u"shenhedoc"_s,
                                       u"jianyi"_s,        u"yinyangxing"_s,
                                       u"shebeixinghao"_s, u"baogaoriqi"_s,
                                       u"baogaoshijian"_s, u"jianchapart"_s,
                                       u"suifang"_s,       u"dizhi"_s,
                                       u"telnum"_s,        u"hunfou"_s,
                                       u"yuejingmoqi"_s,   u"yunci"_s,
                                       u"canci"_s,         u"shebalhao"_s,
                                       u"minzu"_s,         u"linchuanzhenduan"_s,
                                       u"jinchasuojian"_s, u"jianchajielun"_s,
                                       u"ImagePath"_s,     u"id"_s};

inline Row emptyRow()
{
    Row row;
    for (const QString &column : allColumns)
        row.insert(column, QString());
    return row;
}

// Reads as the patient record does: a column the table lacks is a failure.
inline view::ColumnReader readerOf(const Row &row, QStringList *read = nullptr)
{
    // The row is captured by value, so the reader may outlive a temporary such as emptyRow(). The
    // read list is held by pointer and must outlive the reader.
    return [row, read](const QString &column) {
        if (read)
            read->append(column);
        // Presence decides, not content: a column with an empty text is returned, a removed one
        // throws, after its name was logged.
        if (!row.contains(column))
            throw Failure(u"Field '%1' not found"_s.arg(column));
        return row.value(column);
    };
}

} // namespace zedirezov::testing
