// The row's values as DICOM writes them: sex, age, study date and time,
// names and texts made to fit their VR, and the UIDs made from what
// identifies the examination.

#include "dicom/dicomtext.h"
#include "dicom/dicomuids.h"
#include "dicom/studyattributes.h"

#include "data/query/field.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::dicom;

// Each test is a pair: Qt Test calls the _data function first and then the function of that name
// once for each row, which fetches the columns by name. The column names and types in both must
// therefore agree.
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
    void studyIdentity_data();
    void studyIdentity();
    void objectUids();
    void documentDate_data();
    void documentDate();
    void personName_data();
    void personName();
    void stringValue_data();
    void stringValue();
    void maximumLength_data();
    void maximumLength();
};

void TestDicomMapping::sex_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("男") << u"男"_s << u"M"_s;
    QTest::newRow("女") << u"女"_s << u"F"_s;
    // Blanks around the stored character do not count.
    QTest::newRow("with spaces") << u" 女 "_s << u"F"_s;
    // Unknown is empty (type 2); "O" would say "other".
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("unknown text") << u"未知"_s << QString();
    // Only the two Chinese characters are mapped. A letter that already looks like the DICOM value
    // is unknown text as well and gives an empty value.
    QTest::newRow("latin letter") << u"M"_s << QString();
}

void TestDicomMapping::sex()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(dicomSex(stored), expected);
}

// An age string in DICOM is three digits and a letter, D, W, M or Y. What does not fit this form
// becomes empty, never a rounded or shortened age.
void TestDicomMapping::age_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    // Filled with zeros on the left: 35 becomes 035, then the unit's letter.
    QTest::newRow("years") << u"35"_s << u"岁"_s << u"035Y"_s;
    QTest::newRow("months") << u"8"_s << u"月"_s << u"008M"_s;
    QTest::newRow("weeks") << u"12"_s << u"周"_s << u"012W"_s;
    QTest::newRow("days") << u"12"_s << u"天"_s << u"012D"_s;
    QTest::newRow("three digits") << u"102"_s << u"岁"_s << u"102Y"_s;
    QTest::newRow("padded text") << u" 7 "_s << u" 岁"_s << u"007Y"_s;
    // Four digits have no place in the form, and the age is not converted into a larger unit: 1000
    // days do not become weeks or years.
    QTest::newRow("four digits") << u"1000"_s << u"天"_s << QString();
    // The unit must be the one used for ages; another word for year is not taken for it.
    QTest::newRow("unknown unit") << u"35"_s << u"年"_s << QString();
    QTest::newRow("no unit") << u"35"_s << QString() << QString();
    QTest::newRow("no age") << QString() << u"岁"_s << QString();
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

// The date may carry a time of its own, and a separate text may hold one too. A time other than
// midnight in the date wins; midnight counts as "no time given", and then the text is asked.
void TestDicomMapping::studyDateAndTime_data()
{
    QTest::addColumn<QVariant>("reportDate");
    QTest::addColumn<QString>("reportTime");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    const QDate day(2024, 3, 4);
    // 08:18:17 from the date is used and the 09:00:00 beside it is ignored.
    QTest::newRow("date with its time") << QVariant(QDateTime(day, QTime(8, 18, 17))) << u"09:00:00"_s << u"20240304"_s
                                        << u"081817"_s;
    QTest::newRow("midnight, time beside")
        << QVariant(QDateTime(day, QTime(0, 0))) << u"14:05:09"_s << u"20240304"_s << u"140509"_s;
    // One digit for the hour and no seconds are accepted: 9:05 is written as 090500.
    QTest::newRow("midnight, short time beside")
        << QVariant(QDateTime(day, QTime(0, 0))) << u"9:05"_s << u"20240304"_s << u"090500"_s;
    QTest::newRow("midnight, no time beside")
        << QVariant(QDateTime(day, QTime(0, 0))) << QString() << u"20240304"_s << u"000000"_s;
    // A text that is no time of day falls back to the midnight of the date, as a missing one does;
    // the date itself is kept.
    QTest::newRow("midnight, no valid time beside")
        << QVariant(QDateTime(day, QTime(0, 0))) << u"25:61"_s << u"20240304"_s << u"000000"_s;
    // Without a date the time is left empty too, although 10:00:00 is given: a time alone would
    // belong to no day.
    QTest::newRow("NULL") << QVariant() << u"10:00:00"_s << QString() << QString();
    // The zero of OLE dates, 1899-12-30, stands for "no date" and must not reach the object as a
    // real day.
    QTest::newRow("the zero date") << QVariant(zedirezov::data::oleZeroDateTime()) << u"10:00:00"_s << QString()
                                   << QString();
    // Here the variant does hold a value, an invalid date-time, so a test for an empty variant
    // alone would not catch it.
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

// The 16 bytes are read as one unsigned number of 128 bits, the first byte the highest, and
// written in decimal after "2.25.".
void TestDicomMapping::uuidAsDecimal_data()
{
    QTest::addColumn<QByteArray>("uuid");
    QTest::addColumn<QString>("uid");
    // Zero is the single digit 0; no component of a UID may have further leading zeros.
    QTest::newRow("zero") << QByteArray(16, '\0') << u"2.25.0"_s;
    // Only the last byte is set and the result is 1, which fixes the byte order; read the other
    // way round it would be a huge number.
    QTest::newRow("one") << QByteArray::fromHex("00000000000000000000000000000001") << u"2.25.1"_s;
    // The largest case, 2^128 - 1, has 39 digits. With the five characters of the prefix that
    // makes 44, well within the 64 a UID may have.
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

namespace {

StudyAttributes examination()
{
    // The common starting point, returned by value, so that each test changes its own copy. The
    // sex is there twice, as stored and as DICOM writes it, and the Patient ID is a copy of csid:
    // changing one later leaves the other alone.
    StudyAttributes a;
    a.rowId = u"7"_s;
    a.csid = u"20240007"_s;
    a.patientName = u"黄磊"_s;
    a.storedSex = u"男"_s;
    a.sex = u"M"_s;
    a.patientId = a.csid;
    a.room = u"B超2室"_s;
    a.deviceModel = u"GE LOGIQ E9"_s;
    a.studyDate = u"20240304"_s;
    a.studyTime = u"081817"_s;
    a.institutionName = u"江宁市第一人民医院"_s;
    return a;
}

// The name handed to UidSource. It is the same text as institutionName above, but the tests vary
// only this one, so it is the source's name that they show to count.
const QString kHospital = u"江宁市第一人民医院"_s;

// Every UID of an examination with two stills, a clip and a report.
QStringList allUids(const StudyUids &uids)
{
    // The order is fixed, so two lists can be compared place by place. The clip is given no digest
    // and the report no name, as each kind is identified by different things.
    return {uids.study(),
            uids.series(u"stills"),
            uids.series(u"clips"),
            uids.series(u"report"),
            uids.object(u"still", u"c1.jpg", bytesDigest("first")),
            uids.object(u"still", u"c2.jpg", bytesDigest("second")),
            uids.object(u"clip", u"clip1.avi"),
            uids.object(u"report", {}, bytesDigest("%PDF-1.4"))};
}

} // namespace

void TestDicomMapping::uidsAreStableAndDistinct()
{
    const UidSource source(kHospital);
    // The two sides come from separate sources and separate copies of the examination. They agree
    // only if nothing random, no clock and no counter goes into a UID.
    QCOMPARE(allUids(source.studyUids(examination())), allUids(UidSource(kHospital).studyUids(examination())));
    // Collects across the rows as well as within one: 3 rows of 8 UIDs must give 24 different
    // ones.
    QSet<QString> seen;
    // One number after the prefix, either 0 alone or without a leading zero.
    const QRegularExpression form(u"^2\\.25\\.(0|[1-9][0-9]*)$"_s);
    // "12" is made of the digits of the other two, so row numbers that resemble each other are
    // tried as well.
    for (const QString &row : {u"1"_s, u"2"_s, u"12"_s}) {
        StudyAttributes a = examination();
        a.rowId = row;
        for (const QString &uid : allUids(source.studyUids(a))) {
            QVERIFY2(form.match(uid).hasMatch(), qPrintable(uid));
            QVERIFY(uid.size() <= 64);
            QVERIFY2(!seen.contains(uid), qPrintable(uid));
            seen.insert(uid);
        }
    }
}

void TestDicomMapping::studyIdentity_data()
{
    // What is changed in the examination, and whether it is still the same one.
    QTest::addColumn<QString>("hospital");
    // An empty field means that the examination is left as it is; the other names are the keys of
    // the table in studyIdentity.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same row again") << kHospital << QString() << QString() << true;
    QTest::newRow("another hospital") << u"江宁市第二人民医院"_s << QString() << QString() << false;
    QTest::newRow("no hospital name") << QString() << QString() << QString() << false;
    QTest::newRow("another name") << kHospital << u"name"_s << u"黄蕾"_s << false;
    // A backslash within the name makes it another name; it is neither dropped nor taken for the
    // end of the value.
    QTest::newRow("name with a separator") << kHospital << u"name"_s << u"黄\\磊"_s << false;
    // This changes the sex as stored; the DICOM letter in the copy stays M, so the stored text is
    // what enters the UIDs.
    QTest::newRow("another sex") << kHospital << u"sex"_s << u"女"_s << false;
    QTest::newRow("another room") << kHospital << u"room"_s << u"B超3室"_s << false;
    // A missing room also differs from a named one, so rows read with and without that column get
    // different UIDs.
    QTest::newRow("no room column") << kHospital << u"room"_s << QString() << false;
    QTest::newRow("another device") << kHospital << u"device"_s << u"Mindray DC-8"_s << false;
    QTest::newRow("another csid") << kHospital << u"csid"_s << u"20240008"_s << false;
    QTest::newRow("another id") << kHospital << u"id"_s << u"8"_s << false;
    // The report dated again, the ID column chosen, an issuer given: the same examination.
    QTest::newRow("another report date") << kHospital << u"date"_s << u"20250101"_s << true;
    // The Patient ID follows a choice of column and is no part of the identity; csid, which it was
    // copied from, is.
    QTest::newRow("another Patient ID") << kHospital << u"patientId"_s << u"MZ100207"_s << true;
    QTest::newRow("an issuer") << kHospital << u"issuer"_s << u"HIS"_s << true;
}

void TestDicomMapping::studyIdentity()
{
    QFETCH(QString, hospital);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, same);
    StudyAttributes a = examination();
    // Maps the names used in the rows to the members of `a`. A new row must use one of these keys
    // or add its own: for an unknown key value() gives a null pointer, which is written through
    // below. The pointers are good only while `a` lives.
    const QHash<QString, QString *> fields{
        {u"name"_s, &a.patientName},   {u"sex"_s, &a.storedSex},       {u"room"_s, &a.room},
        {u"device"_s, &a.deviceModel}, {u"csid"_s, &a.csid},           {u"id"_s, &a.rowId},
        {u"date"_s, &a.studyDate},     {u"patientId"_s, &a.patientId}, {u"issuer"_s, &a.issuerOfPatientId}};
    if (!field.isEmpty())
        *fields.value(field) = value;
    const QStringList original = allUids(UidSource(kHospital).studyUids(examination()));
    const QStringList changed = allUids(UidSource(hospital).studyUids(a));
    if (same) {
        QCOMPARE(changed, original);
    } else {
        // It is not enough that the lists differ. No UID may occur in both, so each identifying
        // value has to reach the study, the series and the objects alike; if only the study's UID
        // changed, seven would be shared.
        const QSet<QString> shared = QSet<QString>(original.cbegin(), original.cend())
                                         .intersect(QSet<QString>(changed.cbegin(), changed.cend()));
        QVERIFY2(shared.isEmpty(), qPrintable(QStringList(shared.cbegin(), shared.cend()).join(u' ')));
    }
}

void TestDicomMapping::objectUids()
{
    const StudyUids uids = UidSource(kHospital).studyUids(examination());
    // A still is its name and its bytes; a clip its name; the report its PDF.
    QCOMPARE(uids.object(u"still", u"c1.jpg", bytesDigest("a")), uids.object(u"still", u"c1.jpg", bytesDigest("a")));
    // The same name with other bytes is another still, so a picture replaced under its old name
    // gets a new UID.
    QVERIFY(uids.object(u"still", u"c1.jpg", bytesDigest("a")) != uids.object(u"still", u"c1.jpg", bytesDigest("b")));
    // Names are compared with their case.
    QVERIFY(uids.object(u"still", u"c1.jpg", bytesDigest("a")) != uids.object(u"still", u"C1.JPG", bytesDigest("a")));
    // No digest on either side: the kind alone tells the two apart.
    QVERIFY(uids.object(u"still", u"c1.jpg") != uids.object(u"clip", u"c1.jpg"));
    QVERIFY(uids.object(u"report", {}, bytesDigest("%PDF 1")) != uids.object(u"report", {}, bytesDigest("%PDF 2")));
    // Kind, name and bytes are kept apart: "still" + "1x" is not "still1" + "x".
    QVERIFY(uids.object(u"still", u"1x") != uids.object(u"still1", u"x"));
    QVERIFY(uids.study() != uids.series(u"stills"));
}

// The way back from the DICOM strings to a date-time. Without a date the result is the OLE zero
// date at midnight, a fixed and valid value, not an invalid one and not the current time.
void TestDicomMapping::documentDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("the study's") << u"20240304"_s << u"081817"_s << QDateTime(QDate(2024, 3, 4), QTime(8, 18, 17));
    QTest::newRow("midnight") << u"20240306"_s << u"000000"_s << QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    QTest::newRow("no report date") << QString() << QString() << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void TestDicomMapping::documentDate()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);
    StudyAttributes a = examination();
    // Only these two values change; the rest of the examination plays no part in the rows.
    a.studyDate = date;
    a.studyTime = time;
    QCOMPARE(documentDateTime(a), expected);
}

// Characters with a meaning in a PN value are replaced by blanks, then the name is trimmed and cut
// to 64 bytes of UTF-8. Bytes count here and not characters, and a character is never split.
void TestDicomMapping::personName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"王芳"_s << u"王芳"_s;
    QTest::newRow("backslash: one name, not two") << u"王\\芳"_s << u"王 芳"_s;
    QTest::newRow("caret: no second component") << u"Wang^Fang"_s << u"Wang Fang"_s;
    QTest::newRow("equals: no second group") << u"王芳=Wang"_s << u"王芳 Wang"_s;
    // Each control character becomes a blank of its own and runs are not merged: the tab gives
    // one, CR and LF give two.
    QTest::newRow("tab and line breaks") << u"王\t芳\r\n李"_s << u"王 芳  李"_s;
    // The escape between the characters turns into a blank; the control at the end leaves nothing,
    // as blanks at the ends are removed.
    QTest::newRow("other controls") << u"王\x1b芳\x85"_s << u"王 芳"_s;
    QTest::newRow("blanks around") << u"  王芳\n"_s << u"王芳"_s;
    QTest::newRow("64 ASCII letters") << QString(64, u'a') << QString(64, u'a');
    QTest::newRow("70 ASCII letters") << QString(70, u'a') << QString(64, u'a');
    // 3 bytes each in UTF-8: 21 fit into 64 bytes.
    QTest::newRow("30 Chinese characters") << QString(30, u'王') << QString(21, u'王');
    const QString face = QString::fromUcs4(U"\U0001F600"); // 4 bytes, a surrogate pair
    // 62 + 4 is 66 bytes, so the pair goes as a whole and 62 letters stay. Filling up to 64 with
    // half a pair would leave invalid text.
    QTest::newRow("surrogate pair over the end") << QString(62, u'a') + face << QString(62, u'a');
    // 60 + 4 is exactly 64: the pair stays and only the b is dropped.
    QTest::newRow("surrogate pair at the end") << QString(60, u'a') + face + u'b' << QString(60, u'a') + face;
    // Cutting at 64 bytes leaves 63 letters and the blank, which then has to go as well. So blanks
    // at the end are removed after the cut, not only before it.
    QTest::newRow("cut before a blank") << QString(63, u'a') + u" b"_s << QString(63, u'a');
}

void TestDicomMapping::personName()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    const QString value = personNameValue(stored);
    QCOMPARE(value, expected);
    // Checks the limit on the value itself, in bytes, so a row with a wrong expectation cannot
    // hide a name that is too long.
    QVERIFY(value.toUtf8().size() <= 64);
}

// What is replaced depends on the VR. In LO a backslash would separate two values and line breaks
// are not allowed; ST is a single text and keeps both.
void TestDicomMapping::stringValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("vr");
    QTest::addColumn<QString>("expected");
    QTest::newRow("LO backslash") << u"腹部\\盆腔"_s << u"LO"_s << u"腹部 盆腔"_s;
    QTest::newRow("LO line break") << u"腹部\r\n盆腔"_s << u"LO"_s << u"腹部  盆腔"_s;
    // Caret and equals sign have a meaning only in names, so they stay here, unlike in personName.
    QTest::newRow("LO caret kept") << u"A^B=C"_s << u"LO"_s << u"A^B=C"_s;
    QTest::newRow("LO cut") << QString(25, u'院') << u"LO"_s << QString(21, u'院');
    QTest::newRow("SH cut") << u"12345678901234567"_s << u"SH"_s << u"1234567890123456"_s;
    // Five characters take 15 bytes; the sixth would make 18, over the 16 of SH.
    QTest::newRow("SH Chinese cut") << u"一二三四五六"_s << u"SH"_s << u"一二三四五"_s;
    QTest::newRow("CS cut") << u"ABCDEFGHIJKLMNOPQ"_s << u"CS"_s << u"ABCDEFGHIJKLMNOP"_s;
    // CR, LF and form feed are the controls that a text may keep, and the backslash is an ordinary
    // character in it.
    QTest::newRow("ST keeps lines and backslash") << u"a\\b\r\nc\fd"_s << u"ST"_s << u"a\\b\r\nc\fd"_s;
    QTest::newRow("ST tab") << u"a\tb"_s << u"ST"_s << u"a b"_s;
    // The literal is in two pieces because a hex escape takes in every hex digit that follows:
    // written together, \x01 and b would be the one character \x01b.
    QTest::newRow("ST other controls") << u"a\x01"
                                          u"b"_s
                                       << u"ST"_s << u"a b"_s;
    // 341 characters are 1023 bytes; one more would be 1026, over the 1024 of ST.
    QTest::newRow("ST cut") << QString(400, u'字') << u"ST"_s << QString(341, u'字');
    // 15000 bytes pass whole: the maximum of 0 for UT means "no limit", not "nothing fits".
    QTest::newRow("UT not cut") << QString(5000, u'字') << u"UT"_s << QString(5000, u'字');
    QTest::newRow("empty") << QString() << u"LO"_s << QString();
}

void TestDicomMapping::stringValue()
{
    QFETCH(QString, text);
    QFETCH(QString, vr);
    QFETCH(QString, expected);
    // The view borrows the bytes of the temporary that toLatin1() returns, which lives only until
    // the end of this expression. Kept in a variable, the view would point to freed memory.
    QCOMPARE(dicomString(text, QLatin1StringView(vr.toLatin1())), expected);
}

// The result is 0 both for a VR without a limit and for one that is no string or does not exist,
// so a caller has to test for 0 before it cuts.
void TestDicomMapping::maximumLength_data()
{
    QTest::addColumn<QString>("vr");
    QTest::addColumn<int>("maximum");
    QTest::newRow("PN") << u"PN"_s << 64;
    QTest::newRow("LO") << u"LO"_s << 64;
    QTest::newRow("SH") << u"SH"_s << 16;
    QTest::newRow("CS") << u"CS"_s << 16;
    QTest::newRow("ST") << u"ST"_s << 1024;
    QTest::newRow("LT") << u"LT"_s << 10240;
    QTest::newRow("UI") << u"UI"_s << 64;
    QTest::newRow("UT: no limit") << u"UT"_s << 0;
    QTest::newRow("OB: no string") << u"OB"_s << 0;
    QTest::newRow("no VR") << u"ZZ"_s << 0;
}

void TestDicomMapping::maximumLength()
{
    QFETCH(QString, vr);
    QFETCH(int, maximum);
    QCOMPARE(maximumValueLength(QLatin1StringView(vr.toLatin1())), maximum);
}

// Only strings and dates are handled, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestDicomMapping)
#include "tst_dicommapping.moc"
