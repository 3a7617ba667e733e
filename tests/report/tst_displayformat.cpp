/*
 * Checks how values become text under Delphi-style display formats: numbers, dates, booleans and
 * plain text, with the regional settings they depend on and the conversion between dates and day
 * numbers. The tests are mostly tables: a function ending in _data fills the rows, and Qt Test
 * calls its namesake once for each row, which fetches the columns by name. Nothing is shared
 * between the rows, so a new case is just a new line in a table.
 */
#include "report/expression/displayformat.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;

class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
    void regionalDefaults_data();
    void regionalDefaults();
    void floatToStr_data();
    void floatToStr();
    void days();
};

void TestDisplayFormat::apply_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("decimalSeparator");
    QTest::addColumn<QString>("expected");

    // The three moments are chosen for their edges: an hour past 12, single-digit parts that show
    // whether zeros are added, and a time of 0:00 that some formats leave out.
    const QDateTime afternoon(QDate(2009, 12, 31), QTime(15, 24, 5));
    const QDateTime morning(QDate(2009, 3, 7), QTime(9, 5, 0));
    const QDateTime midnight(QDate(2009, 12, 31), QTime(0, 0));
    auto row = [](const char *name, const QVariant &value, const char16_t *kind, const QString &formatStr,
                  const QString &expected, const QString &decimal = QString()) {
        // The values must follow the order of the addColumn calls, where the separator stands
        // before the expected text; the helper takes it last so that most rows can omit it.
        QTest::newRow(name) << value << QString::fromUtf16(kind) << formatStr << decimal << expected;
    };

    // Delphi Format() patterns
    row("%2.2f", 1234.5, u"fkNumeric", u"%2.2f"_s, u"1234.50"_s);
    // 2.675 has no exact binary form, so the value lies slightly above it and the result does not
    // hang on how the tie is stored.
    row("%2.2f rounds half up", 2.675001, u"fkNumeric", u"%2.2f"_s, u"2.68"_s);
    row("%2.2n groups", 1234567.5, u"fkNumeric", u"%2.2n"_s, u"1,234,567.50"_s);
    // 1234.5 is stored exactly and is a true tie. Rounding half to even would give 1,234.
    row("%2.0n rounds half away", 1234.5, u"fkNumeric", u"%2.0n"_s, u"1,235"_s);
    row("%2.2m currency", 1234.5, u"fkNumeric", u"%2.2m"_s, u"¥1,234.50"_s);
    row("%2.2f negative", -3.14159, u"fkNumeric", u"%2.2f"_s, u"-3.14"_s);
    // The width counts the whole text: "1.0" has three characters, so two spaces are put in front.
    row("%5.1f pads", 1.0, u"fkNumeric", u"%5.1f"_s, u"  1.0"_s);
    row("%d of an integer", 42, u"fkNumeric", u"%d"_s, u"42"_s);
    row("%d beyond 64 bits stops at the largest", 1e30, u"fkNumeric", u"%d"_s, u"9223372036854775807"_s);
    row("%d below 64 bits stops at the smallest", -1e30, u"fkNumeric", u"%d"_s, u"-9223372036854775808"_s);
    // The width is too large for an int and is held at 255: 252 spaces and the three characters of
    // the number.
    row("%f with a width beyond int", 1.5, u"fkNumeric", u"%99999999999999999.1f"_s, QString(255 - 3, u' ') + u"1.5"_s);
    row("%2.2f own decimal separator", 1.5, u"fkNumeric", u"%2.2f"_s, u"1,50"_s, u","_s);
    row("%2.2f of a numeric text", u"12.5"_s, u"fkNumeric", u"%2.2f"_s, u"12.50"_s);
    // FormatFloat pictures
    row("#,##0.00", -1234.5, u"fkNumeric", u"#,##0.00"_s, u"-1,234.50"_s);
    // A "#" before the point writes nothing for a zero whole part, where "0" would write the
    // digit.
    row("#.00 below one", 0.5, u"fkNumeric", u"#.00"_s, u".50"_s);
    row("#.0", 12.34, u"fkNumeric", u"#.0"_s, u"12.3"_s);
    row("#.0 of zero", 0, u"fkNumeric", u"#.0"_s, u".0"_s);
    row("#0.00 own separator", 3.14159, u"fkNumeric", u"#0.00"_s, u"3,14"_s, u","_s);
    row("0.## drops zeros", 2.5, u"fkNumeric", u"0.##"_s, u"2.5"_s);
    row("000 pads", 7, u"fkNumeric", u"000"_s, u"007"_s);
    // The second section is for negative numbers and gets the value without its sign, so the
    // brackets replace the minus.
    row("negative section", -5, u"fkNumeric", u"0.00;(0.00)"_s, u"(5.00)"_s);
    // The third section applies to zero alone and may consist of nothing but literal text.
    row("zero section", 0.0, u"fkNumeric", u"0.00;-0.00;零"_s, u"零"_s);
    row("literal suffix", 61.5, u"fkNumeric", u"0.0' kg'"_s, u"61.5 kg"_s);
    row("scientific", 1234567.891, u"fkNumeric", u"0.00E+00"_s, u"1.23E+06"_s);
    row("empty picture", 0.1, u"fkNumeric", QString(), u"0.1"_s);
    row("numeric of a word", u"abc"_s, u"fkNumeric", u"%2.2f"_s, u"abc"_s);
    // A null that still has a type gives an empty text and not 0.00.
    row("numeric of NULL", QVariant(QMetaType::fromType<double>()), u"fkNumeric", u"%2.2f"_s, QString());
    // date and time
    row("yyyy-mm-dd hh:nn:ss", afternoon, u"fkDateTime", u"yyyy-mm-dd hh:nn:ss"_s, u"2009-12-31 15:24:05"_s);
    // An "mm" that follows the hours means minutes; without an hour before it, as in the "m/d" row
    // below, it is the month.
    row("hh:mm:ss means minutes", afternoon, u"fkDateTime", u"hh:mm:ss"_s, u"15:24:05"_s);
    row("Chinese literals", afternoon, u"fkDateTime", u"yyyy 年 mm 月 dd 日"_s, u"2009 年 12 月 31 日"_s);
    // The "/" is a placeholder for the regional date separator, by default "-", hence 3-7.
    row("m without hour is the month", morning, u"fkDateTime", u"m/d h:n"_s, u"3-7 9:5"_s);
    row("yy", morning, u"fkDateTime", u"yy.mm.dd"_s, u"09.03.07"_s);
    // The marker comes after the hour in the picture, yet it turns 15 into 3, so the formatter has
    // to know of it before it writes the hour.
    row("am/pm", afternoon, u"fkDateTime", u"h:nn am/pm"_s, u"3:24 pm"_s);
    row("AMPM words", morning, u"fkDateTime", u"ampm h:nn"_s, u"上午 9:05"_s);
    row("quoted literals", afternoon, u"fkDateTime", u"hh\"点\"nn'分'"_s, u"15点24分"_s);
    row("c with time", afternoon, u"fkDateTime", u"c"_s, u"2009-12-31 15:24:05"_s);
    // "c" leaves out the time when it is exactly midnight.
    row("c at midnight", midnight, u"fkDateTime", u"c"_s, u"2009-12-31"_s);
    row("empty is c", morning, u"fkDateTime", QString(), u"2009-3-7 9:05:00"_s);
    row("ddddd and tt", afternoon, u"fkDateTime", u"ddddd tt"_s, u"2009-12-31 15:24:05"_s);
    row("zzz", QDateTime(QDate(2009, 1, 1), QTime(1, 2, 3, 45)), u"fkDateTime", u"ss.zzz"_s, u"03.045"_s);
    // A number is taken as days since 1899-12-30, with the time as the fraction: .5 is noon.
    row("date of a day number", 40178.5, u"fkDateTime", u"yyyy-mm-dd hh:nn"_s, u"2009-12-31 12:00"_s);
    row("date format of a word", u"明天"_s, u"fkDateTime", u"yyyy"_s, u"明天"_s);
    // A text that reads as a date is formatted as one, while the word in the row above cannot be
    // read and comes back unchanged.
    row("date kept as text", u"2009-12-31 15:24:05"_s, u"fkDateTime", u"yyyy年m月d日 hh:nn"_s,
        u"2009年12月31日 15:24"_s);
    row("date kept as text with slashes", u"2009/3/7"_s, u"fkDateTime", u"yyyy-mm-dd"_s, u"2009-03-07"_s);
    // boolean and text
    row("boolean true", true, u"fkBoolean", u"No,Yes"_s, u"Yes"_s);
    row("boolean false", false, u"fkBoolean", u"否,是"_s, u"否"_s);
    row("text of a real", 61.5, u"fkText", QString(), u"61.5"_s);
    row("text of a date", QDate(2009, 12, 31), u"fkText", QString(), u"2009-12-31"_s);
    row("text of a midnight date-time", midnight, u"fkText", QString(), u"2009-12-31"_s);
    row("text of a boolean", true, u"fkText", QString(), u"True"_s);
    row("text of NULL", QVariant(QMetaType::fromType<QString>()), u"fkText", QString(), QString());
}

void TestDisplayFormat::apply()
{
    QFETCH(QVariant, value);
    QFETCH(QString, kind);
    QFETCH(QString, formatStr);
    QFETCH(QString, decimalSeparator);
    QFETCH(QString, expected);

    DisplayFormat format;
    // The kind goes through its name, so the lookup of names is tested along with the formatting.
    format.kind = DisplayFormat::kindFromName(kind);
    format.formatStr = formatStr;
    format.decimalSeparator = decimalSeparator;
    QCOMPARE(applyDisplayFormat(value, format), expected);
}

// The short date and long time come from the workstation's settings.
void TestDisplayFormat::regionalDefaults_data()
{
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("dateSeparator"); // what "/" in a format writes
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << u"yyyy-M-d"_s << u"H:mm:ss"_s << u"-"_s << u"c"_s << u"2009-3-7 9:05:00"_s;
    QTest::newRow("slashes") << u"yyyy/MM/dd"_s << u"HH:mm"_s << u"/"_s << u"c"_s << u"2009/03/07 09:05"_s;
    // The slashes of the short date are replaced by the region's separator, giving 2009.3.7. The
    // dots in the next row are literals and stay, although the separator there is "-".
    QTest::newRow("separator of the region") << u"yyyy/M/d"_s << u"H:mm"_s << u"."_s << u"c"_s << u"2009.3.7 9:05"_s;
    QTest::newRow("day first") << u"dd.MM.yyyy"_s << u"H:mm:ss"_s << u"-"_s << u"ddddd"_s << u"07.03.2009"_s;
    QTest::newRow("long time") << u"yyyy-M-d"_s << u"hh:nn:ss"_s << u"-"_s << u"tt"_s << u"09:05:00"_s;
}

void TestDisplayFormat::regionalDefaults()
{
    QFETCH(QString, shortDate);
    QFETCH(QString, longTime);
    QFETCH(QString, dateSeparator);
    QFETCH(QString, format);
    QFETCH(QString, expected);

    RegionalFormats regional;
    regional.shortDate = shortDate;
    regional.longTime = longTime;
    // Only the first character is used, so the column must not be empty.
    regional.dateSeparator = dateSeparator.at(0);
    QCOMPARE(formatDateTime(format, QDateTime(QDate(2009, 3, 7), QTime(9, 5, 0)), regional), expected);
}

void TestDisplayFormat::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integral") << 42.0 << u"42"_s;
    QTest::newRow("fraction") << 61.5 << u"61.5"_s;
    // The result stops at 15 significant digits, which hides the binary rounding noise of a
    // double.
    QTest::newRow("third") << 1.0 / 3 << u"0.333333333333333"_s;
    // The exponent has neither a plus sign nor leading zeros: 1E20, not 1E+20.
    QTest::newRow("large") << 1e20 << u"1E20"_s;
    QTest::newRow("small") << 1e-7 << u"1E-7"_s;
    QTest::newRow("negative") << -0.25 << u"-0.25"_s;
}

void TestDisplayFormat::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    // The full name is needed, because inside the class the test slot of the same name hides the
    // function under test.
    QCOMPARE(zedirezov::report::floatToStr(value), expected);
}

void TestDisplayFormat::days()
{
    QCOMPARE(dateTimeFromDays(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    QCOMPARE(dateTimeFromDays(40178.5), QDateTime(QDate(2009, 12, 31), QTime(12, 0)));
    QCOMPARE(daysFromDateTime(QDateTime(QDate(2009, 12, 31), QTime(18, 0))), 40178.75);
    // Before day 0 the fraction still counts forward from midnight but is written away from zero:
    // 6:00 on day -1 is -1.25, where plain arithmetic would give -0.75.
    QCOMPARE(daysFromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // A number far beyond the calendar must give an invalid date and not overflow into some valid
    // one.
    QVERIFY(!dateTimeFromDays(1e300).isValid());
}

// The tests only compute texts and dates, so they run without a GUI application or a display.
QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
