// The one formatter of database values: fixed regional formats, never the
// machine's locale, and booleans and currency as the database provider writes them.

#include "data/jet/jetdatabase.h"
#include "data/query/valueformatter.h"

#include <QLocale>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using data::ValueFormatter;

namespace {

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class TestValueFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The machine's locale must not leak into the texts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // One variable is removed and the other set, so regionalSettings() checks the fallback
        // date format and an overriding time format in a single run. Qt Test calls this function
        // once, before the tests.
        qunsetenv("ZEDIREZOV_SHORT_DATE");
        qputenv("ZEDIREZOV_LONG_TIME", "HH:mm");
    }

    void regionalSettings()
    {
        const ValueFormatter &regional = ValueFormatter::regional();
        QCOMPARE(regional.shortDateFormat(), u"yyyy-M-d"_s);
        QCOMPARE(regional.longTimeFormat(), u"HH:mm"_s);
        // The 7 seconds vanish because HH:mm has no place for them; the hour is padded to 09 while
        // month and day stay 3 and 4.
        QCOMPARE(regional.text(at(2024, 3, 4, 9, 5, 7)), u"2024-3-4 09:05"_s);
    }

    void text_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NULL") << QVariant() << QString();
        QTest::newRow("empty text") << QVariant(QString()) << QString();
        // The leading space and the trailing line break must survive: text is neither trimmed nor
        // normalised.
        QTest::newRow("text kept") << QVariant(u" 王芳\r\n"_s) << u" 王芳\r\n"_s;
        QTest::newRow("true") << QVariant(true) << u"True"_s;
        QTest::newRow("false") << QVariant(false) << u"False"_s;
        // Written as a subtraction because 2147483648 does not fit an int; negating that literal
        // would give the QVariant a wider type than the int meant here.
        QTest::newRow("integer") << QVariant(-2147483647 - 1) << u"-2147483648"_s;
        QTest::newRow("whole double") << QVariant(20240001.0) << u"20240001"_s;
        QTest::newRow("double fraction") << QVariant(-1.25) << u"-1.25"_s;
        // The sum is 0.30000000000000004 at 17 significant digits; rounding to 15 gives 0.3.
        QTest::newRow("double 15 digits") << QVariant(0.1 + 0.2) << u"0.3"_s;
        // Large and small magnitudes switch to an exponent with a capital E, no plus sign and no
        // padding zeros, whereas 20240001.0 above stays in plain digits.
        QTest::newRow("double large") << QVariant(1e20) << u"1E20"_s;
        QTest::newRow("double small") << QVariant(1.5e-5) << u"1.5E-5"_s;
        QTest::newRow("double zero") << QVariant(0.0) << u"0"_s;
        // Widened to double, 1.1f is about 1.10000002384, so this row fails if a float is
        // formatted with a double's 15 digits.
        QTest::newRow("single") << QVariant(1.1f) << u"1.1"_s;
        // Currency counts ten-thousandths: 1200000 / 10000 = 120, and the zero decimals are
        // dropped.
        QTest::newRow("currency whole") << QVariant::fromValue(jet::Currency{1200000}) << u"120"_s;
        QTest::newRow("currency cents") << QVariant::fromValue(jet::Currency{123400}) << u"12.34"_s;
        QTest::newRow("currency four decimals") << QVariant::fromValue(jet::Currency{-12345}) << u"-1.2345"_s;
        // -50 / 10000 = -0.005. The whole part is 0 and carries no sign, so the minus has to come
        // from the full amount.
        QTest::newRow("currency below one") << QVariant::fromValue(jet::Currency{-50}) << u"-0.005"_s;
        // The lowest qint64 has no positive counterpart in that type, so taking its absolute value
        // there would overflow.
        QTest::newRow("currency smallest")
            << QVariant::fromValue(jet::Currency{std::numeric_limits<qint64>::min()}) << u"-922337203685477.5808"_s;
        QTest::newRow("date at midnight") << QVariant(at(2024, 3, 14)) << u"2024-3-14"_s;
        QTest::newRow("date with time") << QVariant(at(2024, 3, 14, 9, 41, 7)) << u"2024-3-14 9:41:07"_s;
        QTest::newRow("one second past midnight") << QVariant(at(2024, 12, 1, 0, 0, 1)) << u"2024-12-1 0:00:01"_s;
        // 400 ms make no whole second, so the value reads as midnight and the time is left off.
        QTest::newRow("milliseconds only") << QVariant(at(2024, 12, 1, 0, 0, 0, 400)) << u"2024-12-1"_s;
        // Day zero of OLE dates is still printed as a date, not as empty text or a bare time.
        QTest::newRow("OLE zero date") << QVariant(at(1899, 12, 30)) << u"1899-12-30"_s;
        QTest::newRow("date no calendar holds") << QVariant(QDateTime()) << QString();
        // The length is passed explicitly; the expected text has two uppercase hex digits per
        // byte, so 01 keeps its leading zero.
        QTest::newRow("binary") << QVariant(QByteArray("\x01\xab", 2)) << u"01AB"_s;
    }

    void text()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // Built by default rather than taken from regional(): the rows expect H:mm:ss (9:41:07),
        // even though initTestCase() set HH:mm in the environment.
        const ValueFormatter formatter;
        QCOMPARE(formatter.text(value), expected);
    }

    void otherFormats_data()
    {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("longTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero-padded") << u"yyyy-MM-dd"_s << u"HH:mm:ss"_s << u"2024-03-04 09:05:07"_s;
        QTest::newRow("slashes") << u"yyyy/M/d"_s << u"H:mm"_s << u"2024/3/4 9:05"_s;
        QTest::newRow("month name from the C locale")
            << u"d MMM yyyy"_s << u"h:mm:ss AP"_s << u"4 Mar 2024 9:05:07 AM"_s;
    }

    void otherFormats()
    {
        QFETCH(QString, shortDate);
        QFETCH(QString, longTime);
        QFETCH(QString, expected);
        const ValueFormatter formatter(shortDate, longTime);
        // Month, day and hour of this moment are single digits, so each row shows whether its
        // format pads them.
        QCOMPARE(formatter.text(at(2024, 3, 4, 9, 5, 7)), expected);
    }

    void parseDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("short date") << u"2024-3-14"_s << at(2024, 3, 14);
        QTest::newRow("date and time") << u"2024-3-14 9:41:07"_s << at(2024, 3, 14, 9, 41, 7);
        QTest::newRow("ISO") << u"2024-03-14T09:41:07"_s << at(2024, 3, 14, 9, 41, 7);
        QTest::newRow("spaces around") << u" 2024-3-14 "_s << at(2024, 3, 14);
        QTest::newRow("no date") << u"yesterday"_s << QDateTime();
        // February 30 must be refused, not rolled over to March 1.
        QTest::newRow("no such day") << u"2024-2-30"_s << QDateTime();
    }

    void parseDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const ValueFormatter formatter;
        // Valid QDateTimes compare as instants, so the parsed text must mean UTC, as at() builds
        // it. Two invalid ones compare equal, which is how the last two rows demand a refusal.
        QCOMPARE(formatter.parseDateTime(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestValueFormatter)
#include "tst_valueformatter.moc"
