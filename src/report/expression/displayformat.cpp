/*
 * Turns a report value into the text that a memo prints, with or without a display format.
 * applyDisplayFormat picks a route by the format's kind: it reads the value as a number or a date
 * with the helpers of the format namespace, then hands it to formatFloat, formatPercent or
 * formatDateTime. A value that does not fit the kind goes to valueToText, which chooses the text
 * by the value's type and leaves reals to floatToStr. dateTimeFromDays and daysFromDateTime
 * convert between Delphi day counts and QDateTime.
 */
#include "report/expression/displayformat.h"
#include "displayformat_p.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

namespace format {

namespace {
// A time without a date is put on this day, where a Delphi day count has the whole part 0.
const QDate kFormatZeroDay(1899, 12, 30);
} // namespace

// Bool is left out on purpose of the callers: under a numeric format True fails numberOf and is
// printed as "True", not as 1.
bool isNumberType(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: return true;
    default: return false;
    }
}

bool isDateType(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

QDateTime asDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(kFormatZeroDay, value.toTime());
    default: return value.toDateTime();
    }
}

// Reads a number the way a memo's value may hold it: as a number, or as a text
// that writes one with "." or the regional separator.
bool numberOf(const QVariant &value, const RegionalFormats &regional, double *out)
{
    if (isNumberType(value)) {
        *out = value.toDouble();
        return true;
    }
    if (value.metaType().id() != QMetaType::QString)
        return false;
    QString text = value.toString().trimmed();
    if (regional.decimalSeparator != u'.')
        text.replace(regional.decimalSeparator, u'.');
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok && !text.isEmpty();
}

// Expects bare integral digits without sign or point, since each character counts as a place. A
// separator goes in wherever a multiple of three digits is left: for "1234567" that is before
// index 1 and index 4, giving "1,234,567". A null separator turns grouping off.
QString groupThousands(const QString &digits, QChar separator)
{
    if (separator.isNull())
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

bool hasNonZeroDigit(const QString &digits)
{
    for (QChar c : digits)
        if (c.isDigit() && c != u'0')
            return true;
    return false;
}

// Fixed-point digits of |value| with `decimals` places, split at the point.
void fixedDigits(double value, int decimals, QString *integral, QString *fraction)
{
    // Halves round away from zero, as the workstation's formatting does.
    double magnitude = std::fabs(value);
    // Scaling moves the last wanted place to the units, where std::round works: 0.125 with 2
    // places becomes 12.5, then 13, then 0.13. The sign is dropped here, so a caller has to add
    // it.
    const double scale = std::pow(10.0, decimals);
    // Near 1e15 a double has hardly any digits left after the point, so larger values skip the
    // rounding step and go to QString::number unchanged.
    if (magnitude * scale < 1.0e15)
        magnitude = std::round(magnitude * scale) / scale;
    const QString text = QString::number(magnitude, 'f', decimals);
    const qsizetype dot = text.indexOf(u'.');
    *integral = dot < 0 ? text : text.left(dot);
    *fraction = dot < 0 ? QString() : text.mid(dot + 1);
}

std::optional<QDateTime> parseDateText(const QString &text, const RegionalFormats &regional)
{
    // Groups 1 to 3 are the date parts in written order, 4 to 6 the hour, minute and second. The
    // whole text has to match, so trailing words make it no date.
    static const QRegularExpression shape(
        u"^\\s*(\\d{1,4})[-/.年](\\d{1,2})[-/.月](\\d{1,4})日?(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"_s);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int a = match.captured(1).toInt(), b = match.captured(2).toInt(), c = match.captured(3).toInt();
    // The order of the parts follows the short date format: year first, or day or month first.
    const QString order = regional.shortDate.toLower();
    int year = a, month = b, day = c;
    // A short first part with a long last one means that the year stands last. Then the short date
    // format decides between day and month: "5/3/2024" is 5 March under "d/M/yyyy" and 3 May under
    // "M/d/yyyy".
    if (match.captured(1).size() <= 2 && match.captured(3).size() >= 3) {
        year = c;
        const bool dayFirst = order.indexOf(u'd') < order.indexOf(u'm');
        day = dayFirst ? a : b;
        month = dayFirst ? b : a;
    }
    const QDate date(year, month, day);
    // Groups that did not take part are empty and convert to 0, so a date without a time gets
    // midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace format

using namespace format;

namespace {

// Has to stay the same date as kFormatZeroDay. asDateTime puts a bare time on that day and
// daysFromDateTime counts from this one, so 6:00 gives 0.25 only while the two agree.
const QDate kZeroDay(1899, 12, 30);

} // namespace

// An unknown or empty name falls back to Text, under which the value is printed without using the
// format string.
FormatKind DisplayFormat::kindFromName(QStringView name)
{
    if (name.compare(u"fkNumeric", Qt::CaseInsensitive) == 0)
        return FormatKind::Numeric;
    if (name.compare(u"fkDateTime", Qt::CaseInsensitive) == 0)
        return FormatKind::DateTime;
    if (name.compare(u"fkBoolean", Qt::CaseInsensitive) == 0)
        return FormatKind::Boolean;
    return FormatKind::Text;
}

QDateTime dateTimeFromDays(double days)
{
    // Tested before the casts below, because converting NaN or a huge double to an integer is
    // undefined. Such input gives an invalid QDateTime.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    // Delphi keeps the time of day positive for dates before the zero day too.
    double fraction = std::fabs(days - std::trunc(days));
    double whole = std::trunc(days);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Rounding to milliseconds can reach a full day, which QTime cannot hold. A count of
    // 1.999999999999 rounds to 86400000 ms and becomes midnight of day 2.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(kZeroDay.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double daysFromDateTime(const QDateTime &value)
{
    const double whole = double(kZeroDay.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the zero day the time moves the number away from zero, mirroring dateTimeFromDays:
    // 1899-12-29 06:00 is -1 - 0.25 = -1.25, which converts back to the same moment.
    return whole < 0 ? whole - fraction : whole + fraction;
}

QString floatToStr(double value, const RegionalFormats &regional)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value > 0 ? u"INF"_s : u"-INF"_s;
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is printed as 0.3.
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        exponent.remove(0, (exponent.startsWith(u'-') || exponent.startsWith(u'+')) ? 1 : 0);
        // Delphi writes the exponent without plus sign or padding, so "1e-07" becomes "1E-7" and
        // "1e+20" becomes "1E20". The last digit is kept.
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        text = mantissa + u'E' + (negative ? u"-"_s : QString()) + exponent;
    }
    if (regional.decimalSeparator != u'.')
        text.replace(u'.', regional.decimalSeparator);
    return text;
}

QString valueToText(const QVariant &value, const RegionalFormats &regional)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Double:
    case QMetaType::Float: return floatToStr(value.toDouble(), regional);
    case QMetaType::QDate: return formatDateTime(regional.shortDate, asDateTime(value), regional);
    case QMetaType::QTime: return formatDateTime(regional.longTime, asDateTime(value), regional);
    case QMetaType::QDateTime: return formatDateTime(u"c", value.toDateTime(), regional);
    default: return value.toString();
    }
}

QString applyDisplayFormat(const QVariant &value, const DisplayFormat &format, const RegionalFormats &regional)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The format's own separators replace the regional ones in this copy, which serves the numeric
    // output. Only the first character of each setting counts.
    RegionalFormats local = regional;
    if (!format.decimalSeparator.isEmpty())
        local.decimalSeparator = format.decimalSeparator.at(0);
    if (!format.thousandSeparator.isEmpty())
        local.thousandSeparator = format.thousandSeparator.at(0);
    switch (format.kind) {
    case FormatKind::Numeric: {
        double number = 0;
        // Read with the regional settings and not with the local copy: a number kept as text
        // follows the region, whatever separators the format wants for printing.
        if (!numberOf(value, regional, &number))
            return valueToText(value, regional);
        // A percent sign marks the format as a Delphi Format() pattern such as "%2.2n"; otherwise
        // it is a FormatFloat mask such as "#,##0.00".
        if (format.formatStr.contains(u'%'))
            return formatPercent(format.formatStr, number, local);
        return formatFloat(format.formatStr, number, local);
    }
    case FormatKind::DateTime:
        if (isDateType(value))
            return formatDateTime(format.formatStr, asDateTime(value), regional);
        if (isNumberType(value))
            return formatDateTime(format.formatStr, dateTimeFromDays(value.toDouble()), regional);
        // A date kept as text is read in the short date's order, as the workstation converts it.
        if (value.metaType().id() == QMetaType::QString) {
            if (const auto parsed = parseDateText(value.toString(), regional))
                return formatDateTime(format.formatStr, *parsed, regional);
        }
        return valueToText(value, regional);
    case FormatKind::Boolean: {
        const qsizetype comma = format.formatStr.indexOf(u',');
        // The format holds the false text, a comma, then the true text: with "No,Yes" True prints
        // "Yes". Without a comma there is nothing to choose from, and a text value is printed as
        // it stands.
        if (comma < 0 || value.metaType().id() == QMetaType::QString)
            return valueToText(value, regional);
        const bool truth = value.toBool();
        return truth ? format.formatStr.mid(comma + 1) : format.formatStr.left(comma);
    }
    case FormatKind::Text: break;
    }
    return valueToText(value, regional);
}

} // namespace zedirezov::report
