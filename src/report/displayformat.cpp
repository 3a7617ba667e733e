/*
 * Turns a memo's value into the text shown for it. applyDisplayFormat() is the entry: by the
 * format's kind it sends the value to formatPercent() or formatFloat(), to formatDateTime(), to a
 * pair of words, or to valueToText(), which is also the fallback when the value does not suit the
 * kind. Numeric output goes mostly through fixedDigits(), which rounds and drops the sign, so the
 * callers decide on the minus themselves. Dates and numbers convert into each other as days
 * counted from kZeroDay. No state is kept between calls; the regional settings are passed down
 * through each step.
 */
#include "displayformat.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

namespace {

// Day 0 of the day count: 1 is 1899-12-31 and 2 is 1900-01-01. Both conversions below must use the
// same day.
const QDate kZeroDay(1899, 12, 30);

// Bool is left out on purpose of the list's effect: under the Numeric kind a bool is not read as 0
// or 1 but written as True or False by valueToText().
bool isNumberType(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isDateType(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

// A bare time is put on the zero day, so that as a day count it is only a fraction; a bare date
// gets midnight.
QDateTime asDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(kZeroDay, value.toTime());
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
    // With "," as separator "12,5" becomes "12.5", and a text already written with "." still
    // reads. Thousands separators are not removed, so a grouped text such as "1 234" is no number
    // here.
    QString text = value.toString().trimmed();
    if (regional.decimalSeparator != u'.')
        text.replace(regional.decimalSeparator, u'.');
    bool ok = false;
    *out = text.toDouble(&ok);
    // On false the content of *out is of no use: a text that does not parse leaves 0 there, a
    // value of another type leaves it untouched.
    return ok && !text.isEmpty();
}

// Expects bare digits without a sign, as a minus would be counted as a digit. A separator goes
// before each position with a multiple of three digits left: in "1234567" before the 2 and the 5,
// giving 1,234,567. A null separator turns grouping off.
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

// Tells whether anything but zeros is left after rounding, so that a small negative number is not
// written as "-0.00".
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
    // Rounding is done on the scaled value: 0.125 with two places becomes 12.5, then 13, then
    // 0.13. From 1.0e15 on the step is skipped, because a double has hardly any digits left there
    // for a fraction.
    const double scale = std::pow(10.0, decimals);
    if (magnitude * scale < 1.0e15)
        magnitude = std::round(magnitude * scale) / scale;
    // The value is printed from its magnitude, so the sign is lost here and both parts hold digits
    // only. Without decimals there is no point in the text and the fraction stays empty.
    const QString text = QString::number(magnitude, 'f', decimals);
    const qsizetype dot = text.indexOf(u'.');
    *integral = dot < 0 ? text : text.left(dot);
    *fraction = dot < 0 ? QString() : text.mid(dot + 1);
}

} // namespace

// The names match without regard to case. An unknown or empty name gives Text, which ignores the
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

DisplayFormat DisplayFormat::fromAttributes(const QHash<QString, QString> &attributes)
{
    DisplayFormat format;
    format.kind = kindFromName(attributes.value(u"DisplayFormat.Kind"_s));
    format.formatStr = attributes.value(u"DisplayFormat.FormatStr"_s);
    format.decimalSeparator = attributes.value(u"DisplayFormat.DecimalSeparator"_s);
    format.thousandSeparator = attributes.value(u"DisplayFormat.ThousandSeparator"_s);
    // Without a kind the memo is text: a FormatStr left over from an earlier kind is not used.
    return format;
}

// The whole part picks the day and the size of the fraction the time: -1.25 is 06:00 on
// 1899-12-29, not 18:00 the day before. It follows that -0.25 and 0.25 give the same moment.
QDateTime dateTimeFromDays(double days)
{
    // Such a count gives an invalid QDateTime; the bound also keeps the cast to qint64 below
    // within range.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    // Delphi keeps the time of day positive for dates before the zero day too.
    double fraction = std::fabs(days - std::trunc(days));
    double whole = std::trunc(days);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Rounding to milliseconds can reach a full day, which QTime cannot hold: 0.999999999 gives
    // 86400000 ms. That becomes midnight of the next day away from zero, so -0.999999999 ends at
    // day -1.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(kZeroDay.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// The inverse of dateTimeFromDays(): before the zero day the time is subtracted, so 06:00 on
// 1899-12-29 gives -1 - 0.25 = -1.25. An invalid value counts as 0.
double daysFromDateTime(const QDateTime &value)
{
    const double whole = double(kZeroDay.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return whole < 0 ? whole - fraction : whole + fraction;
}

// Writes up to 15 significant digits without trailing zeros, in plain or exponent form depending
// on the size. The result carries the regional decimal separator but no grouping.
QString floatToStr(double value, const RegionalFormats &regional)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value > 0 ? u"INF"_s : u"-INF"_s;
    QString text = QString::number(value, 'g', 15);
    // The exponent is rewritten from Qt's form: "1e+20" becomes "1E20" and "1e-05" becomes "1E-5".
    // The plus and the leading zeros go, but one digit stays.
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        exponent.remove(0, (exponent.startsWith(u'-') || exponent.startsWith(u'+')) ? 1 : 0);
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        text = mantissa + u'E' + (negative ? u"-"_s : QString()) + exponent;
    }
    if (regional.decimalSeparator != u'.')
        text.replace(u'.', regional.decimalSeparator);
    return text;
}

// The text of a value without any format. A null value gives an empty text, not "0" or "False".
// Dates and times take the regional patterns, so they look the same here as where a format does
// not apply.
QString valueToText(const QVariant &value, const RegionalFormats &regional)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Double: case QMetaType::Float:
        return floatToStr(value.toDouble(), regional);
    case QMetaType::QDate:
        return formatDateTime(regional.shortDate, asDateTime(value), regional);
    case QMetaType::QTime:
        return formatDateTime(regional.longTime, asDateTime(value), regional);
    case QMetaType::QDateTime:
        return formatDateTime(u"c", value.toDateTime(), regional);
    default:
        return value.toString();
    }
}

// Copies the format and replaces each specifier, of the form %[-][width][.precision]letter, by the
// one value given. Two specifiers therefore write the same value twice, and "%%" writes a percent
// sign.
QString formatPercent(QStringView format, const QVariant &value, const RegionalFormats &regional)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        ++i;
        bool left = false;
        if (i < n && format.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = 0;
        while (i < n && format.at(i).isDigit())
            width = width * 10 + format.at(i++).digitValue();
        // -1 stands for no precision, which differs from "%.0f" and from a bare point as in "%.f":
        // both of those mean 0.
        int precision = -1;
        if (i < n && format.at(i) == u'.') {
            ++i;
            precision = 0;
            while (i < n && format.at(i).isDigit())
                precision = precision * 10 + format.at(i++).digitValue();
        }
        // The format ended before the letter: the unfinished specifier writes nothing, so "abc %5"
        // gives "abc ".
        if (i >= n)
            break;
        const QChar type = format.at(i++).toLower();
        double number = 0;
        const bool numeric = numberOf(value, regional, &number);
        QString piece;
        // A value that is no number is written as text whatever the letter, and only "s" lets the
        // precision cut it: "%.3s" makes "abc" of "abcdef".
        if (type == u's' || !numeric) {
            piece = valueToText(value, regional);
            if (precision >= 0 && type == u's')
                piece.truncate(precision);
        } else if (type == u'd') {
            // The fraction is cut, not rounded, so 3.9 gives 3. A precision sets the least number
            // of digits: "%.5d" writes 42 as 00042.
            piece = QString::number(qint64(std::trunc(number)));
            if (precision > 0 && piece.size() < precision)
                piece = piece.rightJustified(precision, u'0');
        } else if (type == u'x') {
            piece = QString::number(qint64(std::trunc(number)), 16).toUpper();
        } else if (type == u'e') {
            // The precision counts the digit before the point as well, so one less is passed on:
            // "%.3e" writes 1234.5 as 1.23E+03.
            piece = QString::number(number, 'E', precision < 0 ? 15 : qMax(0, precision - 1));
        } else if (type == u'g') {
            piece = floatToStr(number, regional);
        } else {
            // "f", "n", "m" and any letter not handled above end here, with two decimals unless a
            // precision is given. Only "n" and "m" group the thousands.
            QString integral, fraction;
            fixedDigits(number, precision < 0 ? 2 : precision, &integral, &fraction);
            if (type == u'n' || type == u'm')
                integral = groupThousands(integral, regional.thousandSeparator);
            piece = integral;
            if (!fraction.isEmpty())
                piece += regional.decimalSeparator + fraction;
            // The sign is decided on the rounded digits: -0.001 with two decimals is 0.00 without
            // a minus. For "m" the minus stands between the currency and the digits.
            const bool negative = number < 0 && hasNonZeroDigit(integral + fraction);
            if (type == u'm')
                piece = regional.currency + (negative ? u"-"_s : QString()) + piece;
            else if (negative)
                piece.prepend(u'-');
        }
        // The width only adds blanks and cuts nothing; it is applied last, so that sign, currency
        // and separators count towards it.
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

namespace {

// One section of a FormatFloat picture, taken apart.
struct FloatPicture
{
    // Literal text before the first digit place and after it, with the quotes already removed.
    QString prefix, suffix;
    // Integral digits to write at least, padded with zeros; 0 lets the lone zero of 0.5 disappear.
    int minIntegral = 0;
    // Decimals between the minimum and the maximum are written only as far as they are not
    // trailing zeros.
    int minDecimals = 0;
    int maxDecimals = 0;
    bool thousands = false;
    bool hasPoint = false;
    bool scientific = false;
    bool exponentSign = false;  // "E+" writes "+" for positive exponents
    int exponentDigits = 0;
};

// Reads a section from left to right into literals and digit places. In "#,##0.00 kg" the comma
// turns on grouping, the four integral places with the 0 in the last give minIntegral 1, both
// decimals are required, and " kg" becomes the suffix.
FloatPicture readPicture(QStringView section)
{
    FloatPicture picture;
    bool seenDigit = false;
    // Set once a literal follows the digits. From then on "0", "#", "." and "," are plain text of
    // the suffix, so a number is read only once.
    bool afterNumber = false;
    int integralPlaces = 0;
    qsizetype firstZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        QString *literal = seenDigit ? &picture.suffix : &picture.prefix;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            // A quote that is not closed takes the rest of the section as text.
            const qsizetype stop = end < 0 ? section.size() : end;
            *literal += section.mid(i + 1, stop - i - 1);
            i = stop;
            if (seenDigit)
                afterNumber = true;
        } else if ((c == u'0' || c == u'#') && !afterNumber) {
            seenDigit = true;
            if (picture.hasPoint) {
                ++picture.maxDecimals;
                // The last 0 counts, with all places before it: "0.0##" needs one decimal and
                // allows three, "0.0#0" needs three.
                if (c == u'0')
                    picture.minDecimals = picture.maxDecimals;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = integralPlaces;
                ++integralPlaces;
            }
        } else if (c == u'.' && !afterNumber && !picture.hasPoint) {
            picture.hasPoint = true;
            seenDigit = true;
        } else if (c == u',' && !afterNumber) {
            picture.thousands = true;
        } else if ((c == u'E' || c == u'e') && seenDigit && i + 1 < section.size()
                   && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            picture.scientific = true;
            picture.exponentSign = section.at(i + 1) == u'+';
            // Steps over the E and its sign, then counts the zeros as exponent digits; the --i
            // after the loop makes up for the ++i of the for.
            i += 2;
            while (i < section.size() && section.at(i) == u'0') {
                ++picture.exponentDigits;
                ++i;
            }
            --i;
            afterNumber = true;
        } else {
            if (seenDigit)
                afterNumber = true;
            *literal += c;
        }
    }
    // All places from the first 0 on are required, even those written as "#": "#0##" has four
    // places, the first 0 at index 1, so three digits are written at least.
    picture.minIntegral = firstZero < 0 ? 0 : integralPlaces - int(firstZero);
    return picture;
}

// Expects a value that is not negative, as the logarithm needs it; the callers pass a magnitude.
// Zero has no logarithm and takes exponent 0.
QString writeScientific(double value, const FloatPicture &picture, const RegionalFormats &regional)
{
    int exponent = value == 0 ? 0 : int(std::floor(std::log10(value)));
    double mantissa = value / std::pow(10.0, exponent);
    QString integral, fraction;
    fixedDigits(mantissa, picture.maxDecimals, &integral, &fraction);
    // 9.996 with two decimals rounds to 10.00; with exponent 1 the mantissa is 0.9996 and is
    // written as 1.00, with one digit before the point again.
    if (integral == u"10"_s) {  // rounding carried into a new digit
        ++exponent;
        fixedDigits(value / std::pow(10.0, exponent), picture.maxDecimals, &integral, &fraction);
    }
    while (fraction.size() > picture.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    QString out = integral;
    if (!fraction.isEmpty())
        out += regional.decimalSeparator + fraction;
    out += u'E';
    if (exponent < 0)
        out += u'-';
    else if (picture.exponentSign)
        out += u'+';
    out += QString::number(std::abs(exponent)).rightJustified(picture.exponentDigits, u'0');
    return out;
}

// Writes a magnitude with one section, literals included. It adds no minus, as a section for
// negative numbers has its own look; formatFloat() sees to the sign.
QString writePicture(double value, const FloatPicture &picture, const RegionalFormats &regional)
{
    if (picture.scientific)
        return picture.prefix + writeScientific(value, picture, regional) + picture.suffix;
    QString integral, fraction;
    fixedDigits(value, picture.maxDecimals, &integral, &fraction);
    while (fraction.size() > picture.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Without a required integral place the lone zero goes: "#.00" writes 0.5 as ".50".
    if (integral == u"0"_s && picture.minIntegral == 0)
        integral.clear();
    // Padding comes before grouping, so the added zeros are grouped too: "0,000" writes 7 as 0,007
    // where the comma is the separator.
    if (integral.size() < picture.minIntegral)
        integral = integral.rightJustified(picture.minIntegral, u'0');
    if (picture.thousands)
        integral = groupThousands(integral, regional.thousandSeparator);
    QString out = integral;
    if (!fraction.isEmpty())
        out += regional.decimalSeparator + fraction;
    return picture.prefix + out + picture.suffix;
}

// Splits a picture at the ";" that are not inside quotes.
QList<QStringView> sections(QStringView format)
{
    // The list holds at least one section, even an empty one, which formatFloat() relies on. The
    // views point into the format, so its text must outlive them.
    QList<QStringView> out;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Inside quotes only the same mark ends the text; the other kind of quote and ";" are
        // ordinary characters there.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out.append(format.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(format.mid(start));
    return out;
}

} // namespace

// Sections are for positive, negative and zero values in this order; an empty or absent one falls
// back to the first. An empty format and values that are not finite go to floatToStr().
QString formatFloat(QStringView format, double value, const RegionalFormats &regional)
{
    if (format.isEmpty() || !std::isfinite(value))
        return floatToStr(value, regional);
    const QList<QStringView> parts = sections(format);
    const FloatPicture positive = readPicture(parts.at(0));
    QString probe, probeFraction;
    // Zero is judged after rounding to the first section's decimals: with "0.0;(0.0);-" the value
    // 0.04 would show as 0.0, so the third section is used and "-" is written.
    fixedDigits(value, positive.maxDecimals, &probe, &probeFraction);
    const bool roundsToZero = !hasNonZeroDigit(probe + probeFraction);
    if ((value == 0 || roundsToZero) && parts.size() >= 3 && !parts.at(2).isEmpty())
        return writePicture(0, readPicture(parts.at(2)), regional);
    // The section replaces the minus, hence the changed sign: "0;(0)" writes -5 as (5).
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return writePicture(-value, readPicture(parts.at(1)), regional);
    const QString text = writePicture(std::fabs(value), positive, regional);
    // Without a section of its own a negative number gets the minus before the whole text, prefix
    // included: "$0" writes -5 as -$5. With "0.0" the value -0.04 is written as 0.0, without a
    // minus.
    return value < 0 && !roundsToZero ? u'-' + text : text;
}

QString applyDisplayFormat(const QVariant &value, const DisplayFormat &format,
                           const RegionalFormats &regional)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The format's own separators, of which the first character counts, go into a copy that is
    // used for writing numbers only. The value itself is read with the regional ones, as its text
    // was not written by this format.
    RegionalFormats local = regional;
    if (!format.decimalSeparator.isEmpty())
        local.decimalSeparator = format.decimalSeparator.at(0);
    if (!format.thousandSeparator.isEmpty())
        local.thousandSeparator = format.thousandSeparator.at(0);
    switch (format.kind) {
    case FormatKind::Numeric: {
        double number = 0;
        if (!numberOf(value, regional, &number))
            return valueToText(value, regional);
        // A "%" anywhere in the string selects the specifier form; otherwise it is read as a
        // picture of "0" and "#".
        if (format.formatStr.contains(u'%'))
            return formatPercent(format.formatStr, number, local);
        return formatFloat(format.formatStr, number, local);
    }
    case FormatKind::DateTime:
        if (isDateType(value))
            return formatDateTime(format.formatStr, asDateTime(value), regional);
        // A plain number is taken as a day count, so 1.5 is noon on 1899-12-31. A text is not
        // parsed as a date but shown as it is.
        if (isNumberType(value))
            return formatDateTime(format.formatStr, dateTimeFromDays(value.toDouble()), regional);
        return valueToText(value, regional);
    case FormatKind::Boolean: {
        // The word for false stands before the first comma and the one for true after it: "No,Yes"
        // shows true as Yes. Without a comma, or for a value that is already text, the pair is not
        // used.
        const qsizetype comma = format.formatStr.indexOf(u',');
        if (comma < 0 || value.metaType().id() == QMetaType::QString)
            return valueToText(value, regional);
        const bool truth = value.toBool();
        return truth ? format.formatStr.mid(comma + 1) : format.formatStr.left(comma);
    }
    case FormatKind::Text:
        break;
    }
    return valueToText(value, regional);
}

} // namespace zedirezov::report
