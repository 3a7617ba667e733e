/*
 * Writes values as text by two kinds of Delphi format pattern. formatPercent copies a pattern and
 * replaces each "%" conversion in it: readConversion takes the conversion apart and conversionText
 * writes the value, which is the same one for every conversion in the pattern. formatFloat splits
 * a picture such as "0.00;(0.00)" into sections, picks one by the value's sign or by its rounding
 * to zero, reads it into a FloatPicture and has writePicture fill in the digits. Both share
 * fixedDigits for rounding and take separators from RegionalFormats, and neither keeps state
 * between calls.
 */
#include "displayformat_p.h"
#include "report/expression/displayformat.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

using namespace format;

namespace {

// One "%[-][width][.precision]type" of a Delphi Format() pattern.
struct PercentConversion
{
    bool left = false;
    int width = 0;
    // -1 means that no precision was written, which leaves the default to the conversion type. It
    // differs from 0, which asks for no decimals in "%.0f".
    int precision = -1;
    QChar type;
};

// The digits of a width or a precision; a longer run stops growing well past
// any sensible size instead of overflowing.
int readDigits(QStringView format, qsizetype *i)
{
    int value = 0;
    // The cap is applied at each digit, so the product never exceeds about ten times 2^20 and fits
    // an int. The whole run of digits is still consumed, so reading goes on at the right
    // character.
    while (*i < format.size() && format.at(*i).isDigit())
        value = qMin(value * 10 + format.at((*i)++).digitValue(), 1 << 20);
    return value;
}

// Reads the conversion after a "%"; `*i` moves past it. False when the pattern ends first.
bool readConversion(QStringView format, qsizetype *i, PercentConversion *conversion)
{
    const qsizetype n = format.size();
    if (*i < n && format.at(*i) == u'-') {
        conversion->left = true;
        ++*i;
    }
    conversion->width = readDigits(format, i);
    // "%-8.2f" gives left, width 8, precision 2 and type f. A point without digits after it sets
    // precision 0, not the default.
    if (*i < n && format.at(*i) == u'.') {
        ++*i;
        conversion->precision = readDigits(format, i);
    }
    if (*i >= n)
        return false;
    // Widths and precisions beyond these only come from damaged templates.
    conversion->width = qMin(conversion->width, 255);
    conversion->precision = qMin(conversion->precision, 64);
    conversion->type = format.at((*i)++).toLower();
    return true;
}

QString fixedText(double number, const PercentConversion &conversion, const RegionalFormats &regional)
{
    QString integral, fraction;
    fixedDigits(number, conversion.precision < 0 ? 2 : conversion.precision, &integral, &fraction);
    // Grouping comes before the decimals are attached, so that separators are put into the
    // integral part alone.
    if (conversion.type == u'n' || conversion.type == u'm')
        integral = groupThousands(integral, regional.thousandSeparator);
    QString piece = integral;
    if (!fraction.isEmpty())
        piece += regional.decimalSeparator + fraction;
    // The minus depends on the rounded digits: -0.001 with two decimals is written 0.00, not
    // -0.00.
    const bool negative = number < 0 && hasNonZeroDigit(integral + fraction);
    // The minus of a currency amount stands between the currency text and the digits, where the
    // other types put it in front of everything.
    if (conversion.type == u'm')
        return regional.currency + (negative ? u"-"_s : QString()) + piece;
    return negative ? u'-' + piece : piece;
}

// %d and %x of a number beyond 64 bits (a damaged or odd template) stop at the
// range's end instead of converting out of range.
qint64 truncatedInteger(double number)
{
    // NaN fails both range tests below and would reach the cast, whose result is undefined for it.
    if (std::isnan(number))
        return 0;
    constexpr double limit = 9223372036854775807.0; // 2^63, just past the largest qint64
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(number));
}

QString conversionText(const PercentConversion &conversion, const QVariant &value, const RegionalFormats &regional)
{
    double number = 0;
    // A value that is no number is written as its text whatever the type letter says, so "%.2f" of
    // "abc" gives "abc". Only "%s" lets the precision shorten it: "%.3s" of "Monday" gives "Mon".
    if (conversion.type == u's' || !numberOf(value, regional, &number)) {
        QString text = valueToText(value, regional);
        if (conversion.precision >= 0 && conversion.type == u's')
            text.truncate(conversion.precision);
        return text;
    }
    if (conversion.type == u'd') {
        const QString digits = QString::number(truncatedInteger(number));
        // For %d the precision is a least number of digits: "%.5d" of 42 gives 00042.
        return conversion.precision > 0 ? digits.rightJustified(conversion.precision, u'0') : digits;
    }
    if (conversion.type == u'x')
        return QString::number(truncatedInteger(number), 16).toUpper();
    // The precision counts all digits of the mantissa, while QString::number wants those after the
    // point, hence one less: "%.3e" of 1234 gives 1.23E+03. qMax keeps a precision of 0 from
    // turning into -1.
    if (conversion.type == u'e')
        return QString::number(number, 'E', conversion.precision < 0 ? 15 : qMax(0, conversion.precision - 1));
    if (conversion.type == u'g')
        return floatToStr(number, regional);
    // Besides f, n and m, any letter not handled above is written as a fixed-point number too.
    return fixedText(number, conversion, regional);
}

} // namespace

QString formatPercent(QStringView format, const QVariant &value, const RegionalFormats &regional)
{
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i++);
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i < format.size() && format.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        PercentConversion conversion;
        // A pattern that ends inside a conversion stops the output there: "Sum %5" gives "Sum ".
        if (!readConversion(format, &i, &conversion))
            break;
        QString piece = conversionText(conversion, value, regional);
        // The width is a minimum filled with spaces; a longer piece is never cut. "%5d" of 42 gets
        // three spaces in front, "%-5d" three behind.
        if (piece.size() < conversion.width)
            piece = conversion.left ? piece.leftJustified(conversion.width) : piece.rightJustified(conversion.width);
        out += piece;
    }
    return out;
}

namespace {

// One section of a FormatFloat picture, taken apart.
struct FloatPicture
{
    QString prefix, suffix;
    int minIntegral = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool thousands = false;
    bool hasPoint = false;
    bool scientific = false;
    bool exponentSign = false; // "E+" writes "+" for positive exponents
    int exponentDigits = 0;
};

// Text before the first digit place becomes the prefix and later text the suffix. "#,##0.00" has
// four integral places with the first 0 at index 3, so minIntegral is 4 - 3 = 1; its two decimals
// are both required.
FloatPicture readPicture(QStringView section)
{
    FloatPicture picture;
    bool seenDigit = false;
    // Set once text follows the digits. From then on "0", "#", "." and "," are ordinary text and
    // go to the suffix.
    bool afterNumber = false;
    int integralPlaces = 0;
    qsizetype firstZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        QString *literal = seenDigit ? &picture.suffix : &picture.prefix;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            // A quote that is never closed takes in the rest of the section.
            const qsizetype stop = end < 0 ? section.size() : end;
            *literal += section.mid(i + 1, stop - i - 1);
            i = stop;
            if (seenDigit)
                afterNumber = true;
        } else if ((c == u'0' || c == u'#') && !afterNumber) {
            seenDigit = true;
            if (picture.hasPoint) {
                ++picture.maxDecimals;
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
            i += 2;
            while (i < section.size() && section.at(i) == u'0') {
                ++picture.exponentDigits;
                ++i;
            }
            // Steps back to the last character of the exponent, because the loop's own ++i would
            // otherwise skip the one after it.
            --i;
            afterNumber = true;
        } else {
            if (seenDigit)
                afterNumber = true;
            *literal += c;
        }
    }
    picture.minIntegral = firstZero < 0 ? 0 : integralPlaces - int(firstZero);
    return picture;
}

// Expects a value of zero or more, as formatFloat hands it on; the logarithm of zero is avoided by
// fixing its exponent at 0. With "0.00E+00", 1234 has exponent 3 and mantissa 1.234, giving
// 1.23E+03.
QString writeScientific(double value, const FloatPicture &picture, const RegionalFormats &regional)
{
    int exponent = value == 0 ? 0 : int(std::floor(std::log10(value)));
    double mantissa = value / std::pow(10.0, exponent);
    QString integral, fraction;
    fixedDigits(mantissa, picture.maxDecimals, &integral, &fraction);
    // With two decimals 9.996 rounds to 10.00, so the exponent rises to 1 and 0.9996 is rounded
    // again, to 1.00.
    if (integral == u"10"_s) { // rounding carried into a new digit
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

QString writePicture(double value, const FloatPicture &picture, const RegionalFormats &regional)
{
    if (picture.scientific)
        return picture.prefix + writeScientific(value, picture, regional) + picture.suffix;
    QString integral, fraction;
    fixedDigits(value, picture.maxDecimals, &integral, &fraction);
    // Only the optional places lose their zeros: 1.5 under "0.0##" is rounded to 1.500 and cut to
    // 1.5, while 2 keeps one zero as 2.0.
    while (fraction.size() > picture.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // A picture without a 0 before the point drops a lone zero, so 0.5 under "#.##" is written .5.
    if (integral == u"0"_s && picture.minIntegral == 0)
        integral.clear();
    // Padding must precede grouping, so that the added zeros are grouped as well: 5 under "0,000"
    // becomes 0005, then 0,005.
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
    QList<QStringView> out;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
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
    // The last section is appended even when empty, so the result has at least one entry and
    // formatFloat may take the first unchecked. The entries are views into the pattern and must
    // not outlive it.
    out.append(format.mid(start));
    return out;
}

} // namespace

QString formatFloat(QStringView format, double value, const RegionalFormats &regional)
{
    if (format.isEmpty() || !std::isfinite(value))
        return floatToStr(value, regional);
    const QList<QStringView> parts = sections(format);
    const FloatPicture positive = readPicture(parts.at(0));
    QString probe, probeFraction;
    // Whether a value counts as zero is judged with the first section's decimals: under
    // "0.00;;'none'" 0.001 rounds to 0.00 and is written as none.
    fixedDigits(value, positive.maxDecimals, &probe, &probeFraction);
    const bool roundsToZero = !hasNonZeroDigit(probe + probeFraction);
    if ((value == 0 || roundsToZero) && parts.size() >= 3 && !parts.at(2).isEmpty())
        return writePicture(0, readPicture(parts.at(2)), regional);
    // The second section gets the value without its sign and must bring its own mark: -5 under
    // "0.00;(0.00)" gives (5.00). If it is empty, the first section is used with a minus in front.
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return writePicture(-value, readPicture(parts.at(1)), regional);
    const QString text = writePicture(std::fabs(value), positive, regional);
    return value < 0 && !roundsToZero ? u'-' + text : text;
}

} // namespace zedirezov::report
