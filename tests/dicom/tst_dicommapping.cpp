// The row's values as DICOM writes them: sex, age, study date and time, and
// the UIDs made from the backup set.

#include "dicom/dicomuids.h"
#include "dicom/studyattributes.h"

#include "data/query/field.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::dicom;

// Pins the mapping helpers to exact output strings with table-driven tests: a `_data` slot fills
// named columns, and Qt Test runs the slot of the same name once per row. QFETCH looks columns up
// by name and type, so a renamed or retyped column must change in both slots. The helpers are
// called directly, without files, a database or a network. The last test has no table; it compares
// the UIDs of several sources with one another instead of with fixed values.
class TestDicomMapping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sex_data();
    void sex();
    void age_data();
    void age();
    void studyDateAndTime_data();
    void studyDateAndTime();
    void uuidAsDecimal_data();
    void uuidAsDecimal();
    void uidsAreStableAndDistinct();
};

void TestDicomMapping::sex_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("男") << u"男"_s << u"M"_s;
    QTest::newRow("女") << u"女"_s << u"F"_s;
    // Surrounding blanks are dropped before the comparison, so a padded value still maps to F and
    // not to O.
    QTest::newRow("with spaces") << u" 女 "_s << u"F"_s;
    QTest::newRow("empty") << QString() << u"O"_s;
    QTest::newRow("unknown text") << u"未知"_s << u"O"_s;
    // Just the two Chinese characters are recognised. A value that already looks like the DICOM
    // code falls to O like other unknown text.
    QTest::newRow("latin letter") << u"M"_s << u"O"_s;
}

void TestDicomMapping::sex()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(dicomSex(stored), expected);
}

void TestDicomMapping::age_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    // The number is padded to three digits and followed by the unit's letter: 35 and 岁 give 035Y.
    QTest::newRow("years") << u"35"_s << u"岁"_s << u"035Y"_s;
    QTest::newRow("months") << u"8"_s << u"月"_s << u"008M"_s;
    QTest::newRow("weeks") << u"12"_s << u"周"_s << u"012W"_s;
    QTest::newRow("days") << u"12"_s << u"天"_s << u"012D"_s;
    QTest::newRow("three digits") << u"102"_s << u"岁"_s << u"102Y"_s;
    QTest::newRow("padded text") << u" 7 "_s << u" 岁"_s << u"007Y"_s;
    // An age string has room for three digits, so 1000 days gives an empty result; it is neither
    // cut to 100 nor converted to a larger unit.
    QTest::newRow("four digits") << u"1000"_s << u"天"_s << QString();
    QTest::newRow("unknown unit") << u"35"_s << u"年"_s << QString();
    QTest::newRow("no unit") << u"35"_s << QString() << QString();
    QTest::newRow("no age") << QString() << u"岁"_s << QString();
    // The age must be a plain whole number. 1.5 is not rounded, and -3 below does not lose its
    // sign.
    QTest::newRow("fraction") << u"1.5"_s << u"岁"_s << QString();
    QTest::newRow("negative") << u"-3"_s << u"岁"_s << QString();
}

void TestDicomMapping::age()
{
    QFETCH(QString, age);
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    QCOMPARE(dicomAge(age, unit), expected);
}

void TestDicomMapping::studyDateAndTime_data()
{
    QTest::addColumn<QVariant>("reportDate");
    QTest::addColumn<QString>("reportTime");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    const QDate day(2024, 3, 4);
    // A time of day within the date value wins over the separate column: 08:18:17 is kept and
    // 09:00:00 ignored.
    QTest::newRow("date with its time") << QVariant(QDateTime(day, QTime(8, 18, 17))) << u"09:00:00"_s
                                        << u"20240304"_s << u"081817"_s;
    // Midnight counts as "no time stored here", so the time is taken from the column beside it.
    QTest::newRow("midnight, time beside") << QVariant(QDateTime(day, QTime(0, 0))) << u"14:05:09"_s << u"20240304"_s
                                           << u"140509"_s;
    // A one-digit hour and absent seconds are filled up: 9:05 becomes 090500.
    QTest::newRow("midnight, short time beside") << QVariant(QDateTime(day, QTime(0, 0))) << u"9:05"_s
                                                 << u"20240304"_s << u"090500"_s;
    QTest::newRow("midnight, no time beside") << QVariant(QDateTime(day, QTime(0, 0))) << QString() << u"20240304"_s
                                              << u"000000"_s;
    // An hour of 25 is no time; the result falls back to midnight, while the date is kept.
    QTest::newRow("midnight, no valid time beside") << QVariant(QDateTime(day, QTime(0, 0))) << u"25:61"_s
                                                    << u"20240304"_s << u"000000"_s;
    // Without a usable date both parts stay empty, even though 10:00:00 is valid by itself.
    QTest::newRow("NULL") << QVariant() << u"10:00:00"_s << QString() << QString();
    QTest::newRow("the zero date") << QVariant(zedirezov::data::oleZeroDateTime()) << u"10:00:00"_s << QString()
                                   << QString();
    QTest::newRow("invalid date-time") << QVariant(QDateTime()) << QString() << QString() << QString();
}

void TestDicomMapping::studyDateAndTime()
{
    QFETCH(QVariant, reportDate);
    QFETCH(QString, reportTime);
    QFETCH(QString, date);
    QFETCH(QString, time);
    const StudyDateTime when = studyDateTime(reportDate, reportTime);
    QCOMPARE(when.date, date);
    QCOMPARE(when.time, time);
}

void TestDicomMapping::uuidAsDecimal_data()
{
    QTest::addColumn<QByteArray>("uuid");
    QTest::addColumn<QString>("uid");
    QTest::newRow("zero") << QByteArray(16, '\0') << u"2.25.0"_s;
    // The sixteen bytes are read as one big-endian number: a 1 in the last byte gives 1, where
    // little-endian reading would give 2 to the power of 120.
    QTest::newRow("one") << QByteArray::fromHex("00000000000000000000000000000001") << u"2.25.1"_s;
    // The largest value, 2^128 - 1, has 39 digits, more than a 64-bit integer holds. With the five
    // characters of "2.25." the UID is 44 long.
    QTest::newRow("all bits") << QByteArray(16, '\xFF') << u"2.25.340282366920938463463374607431768211455"_s;
    // The example of the standard's annex on UUID-derived UIDs.
    QTest::newRow("standard's example") << QByteArray::fromHex("f81d4fae7dec11d0a76500a0c91e6bf6")
                                        << u"2.25.329800735698586629295641978511506172918"_s;
}

void TestDicomMapping::uuidAsDecimal()
{
    QFETCH(QByteArray, uuid);
    QFETCH(QString, uid);
    QCOMPARE(uuidUid(uuid), uid);
}

void TestDicomMapping::uidsAreStableAndDistinct()
{
    const UidSource a(QByteArray(32, 'a'));
    // A second source built from equal bytes must give equal UIDs, so that a UID depends on its
    // inputs and not on the object or the run. It stays out of the loop below, where its UIDs
    // would count as duplicates.
    const UidSource again(QByteArray(32, 'a'));
    const UidSource other(QByteArray(32, 'b'));
    QCOMPARE(a.uid(u"1"_s, u"study"_s), again.uid(u"1"_s, u"study"_s));
    QSet<QString> seen;
    // A UID component may not start with a zero unless it is the single digit 0.
    const QRegularExpression form(u"^2\\.25\\.(0|[1-9][0-9]*)$"_s);
    // Two sources, three rows and four objects make 24 UIDs, all of which must differ.
    for (const UidSource *source : {&a, &other}) {
        for (const QString &row : {u"1"_s, u"2"_s, u"12"_s}) {
            for (const QString &object : {u"study"_s, u"report"_s, u"still/c1.jpg"_s, u"still/c2.jpg"_s}) {
                const QString uid = source->uid(row, object);
                QVERIFY2(form.match(uid).hasMatch(), qPrintable(uid));
                // 64 characters is DICOM's limit for a UID.
                QVERIFY(uid.size() <= 64);
                QVERIFY2(!seen.contains(uid), qPrintable(uid));
                seen.insert(uid);
            }
        }
    }
    // Row and object are kept apart: "1" + "2x" is not "12" + "x".
    QVERIFY(a.uid(u"1"_s, u"2x"_s) != a.uid(u"12"_s, u"x"_s));
}

QTEST_GUILESS_MAIN(TestDicomMapping)
#include "tst_dicommapping.moc"
