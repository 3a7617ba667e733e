/*
 * Carries out the operators of expressions on QVariant operands whose types are known only at run
 * time. applyBinary and applyUnary sort the operands by kind, then compare, join or calculate
 * through the helpers, which in turn rest on toNumber, toInteger, toText, toDateTime and toTruth.
 * Nothing is stored between calls; the RegionalFormats handed down governs how texts are read and
 * written. A text that cannot be converted and a zero divisor end the operation with a thrown
 * ExpressionError, so a caller must be ready to catch it.
 */
#include "expression_p.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace zedirezov::report::detail {

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Bool is left out on purpose of the rules below: an operand of True or False makes `and`, `or`
// and `not` work on truth values, while two integers are combined bit by bit.
bool isInteger(const QVariant &value)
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
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool isNumber(const QVariant &value)
{
    const int id = value.metaType().id();
    return isInteger(value) || id == QMetaType::Double || id == QMetaType::Float;
}

bool isText(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QByteArray;
}

bool isDateValue(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

namespace {

// The point is tried first and the regional separator second, so with a decimal comma both "1.5"
// and "1,5" give 1.5. Thousand separators are not removed: "1.234,5" becomes "1.234.5" and yields
// nothing.
std::optional<double> numberFromText(const QString &text, const RegionalFormats &regional)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = trimmed.toDouble(&ok);
    if (!ok && regional.decimalSeparator != u'.') {
        trimmed.replace(regional.decimalSeparator, u'.');
        value = trimmed.toDouble(&ok);
    }
    if (ok)
        return value;
    return std::nullopt;
}

int compareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares as a variant of the workstation's language does: NULL is equal to
// an empty text, a zero and False; numbers with numbers, dates as day counts,
// a text that writes a number with a number, other texts letter by letter.
int compareValues(const QVariant &a, const QVariant &b, const RegionalFormats &regional)
{
    if (isNull(a) && isNull(b))
        return 0;
    if (isNull(a) || isNull(b)) {
        // The sign turns the result round when the NULL stands on the left. NULL against 5 gives
        // -1 * 1 = -1, so NULL is smaller; NULL against -5 gives 1. A date has no zero to match
        // here, so NULL sorts before it.
        const QVariant &other = isNull(a) ? b : a;
        const int sign = isNull(a) ? -1 : 1;
        if (isText(other))
            return other.toString().isEmpty() ? 0 : sign;
        if (isNumber(other) || other.metaType().id() == QMetaType::Bool)
            return sign * compareNumbers(other.toDouble(), 0);
        return sign;
    }
    if (a.metaType().id() == QMetaType::Bool && b.metaType().id() == QMetaType::Bool)
        return int(a.toBool()) - int(b.toBool());
    const bool numericA = isNumber(a) || isDateValue(a) || a.metaType().id() == QMetaType::Bool;
    const bool numericB = isNumber(b) || isDateValue(b) || b.metaType().id() == QMetaType::Bool;
    if (numericA && numericB)
        return compareNumbers(toNumber(a, regional), toNumber(b, regional));
    // One side is a number, a date or a Bool and the other a text. "12" equals 12, but "abc"
    // cannot be read as a number, so both sides are then compared as texts. Two texts never get
    // here as numbers: "10" sorts before "9".
    if (numericA || numericB) {
        const QVariant &textual = numericA ? b : a;
        if (const auto n = numberFromText(textual.toString(), regional)) {
            const double left = numericA ? toNumber(a, regional) : *n;
            const double right = numericA ? *n : toNumber(b, regional);
            return compareNumbers(left, right);
        }
    }
    return QString::compare(toText(a, regional), toText(b, regional), Qt::CaseSensitive);
}

QVariant numberResult(double value, bool integral)
{
    // The bound lies below the largest qint64, about 9.22e18, so the cast cannot overflow. A
    // larger product or sum of integers stays a double.
    if (integral && std::fabs(value) < 9.0e18 && value == std::trunc(value))
        return QVariant(qint64(value));
    return QVariant(value);
}

QVariant arithmetic(QChar op, const QVariant &left, const QVariant &right, const RegionalFormats &regional)
{
    const double a = toNumber(left, regional);
    const double b = toNumber(right, regional);
    // NULL counts as the integer 0 here, so NULL + 2 is the integer 2. A Bool does not count as an
    // integer, so True + 1 is the double 2.
    const bool integral = (isInteger(left) || isNull(left)) && (isInteger(right) || isNull(right));
    if (op == u'*')
        return numberResult(a * b, integral);
    // A date plus or minus days is a date; a date minus a date is a count of days.
    const bool dateLeft = isDateValue(left);
    const bool dateRight = isDateValue(right);
    const double result = op == u'+' ? a + b : a - b;
    // With `+` a date on either side gives a date; with `-` only a date on the left does. A number
    // minus a date, and a date plus a date, therefore stay plain numbers.
    if ((dateLeft != dateRight) && (op == u'+' || dateLeft))
        return QVariant(dateTimeFromDays(result));
    return numberResult(result, integral);
}

QVariant logical(const QString &op, const QVariant &left, const QVariant &right, const RegionalFormats &regional)
{
    // Bitwise only when both sides are integers: 6 and 3 is 2, 6 or 3 is 7, 6 xor 3 is 5.
    // Otherwise both sides become truth values, so 6 and True is True.
    if (isInteger(left) && isInteger(right)) {
        const qint64 a = left.toLongLong();
        const qint64 b = right.toLongLong();
        if (op == u"and")
            return QVariant(a & b);
        if (op == u"or")
            return QVariant(a | b);
        return QVariant(a ^ b);
    }
    Q_UNUSED(regional);
    const bool a = toTruth(left);
    const bool b = toTruth(right);
    if (op == u"and")
        return QVariant(a && b);
    if (op == u"or")
        return QVariant(a || b);
    return QVariant(a != b);
}

} // namespace

// NULL and blank text count as 0, while any other text that writes no number throws. Calling
// toDateTime here cannot loop back, because it returns directly for the three date types.
double toNumber(const QVariant &value, const RegionalFormats &regional)
{
    if (isNull(value))
        return 0;
    if (isNumber(value))
        return value.toDouble();
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return daysFromDateTime(toDateTime(value, regional));
    default: break;
    }
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return 0;
    if (const auto n = numberFromText(text, regional))
        return *n;
    throw ExpressionError{u"“%1”不是数字"_s.arg(text)};
}

qint64 toInteger(const QVariant &value, const RegionalFormats &regional)
{
    // Integers skip the detour through double, which would round values above 2^53.
    if (isInteger(value))
        return value.toLongLong();
    const double n = toNumber(value, regional);
    // Infinity and NaN are refused along with values too large, since converting them to qint64
    // would be undefined. What passes is cut towards zero: 2.7 gives 2 and -2.7 gives -2.
    if (!std::isfinite(n) || std::fabs(n) > 9.0e18)
        throw ExpressionError{u"数值超出整数范围"_s};
    return qint64(std::trunc(n));
}

QString toText(const QVariant &value, const RegionalFormats &regional)
{
    return valueToText(value, regional);
}

QDateTime toDateTime(const QVariant &value, const RegionalFormats &regional)
{
    if (isNull(value))
        return dateTimeFromDays(0);
    switch (value.metaType().id()) {
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    // A time without a date is placed on 1899-12-30, day zero of Delphi's date-time count.
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), value.toTime());
    case QMetaType::QDateTime: return value.toDateTime();
    default: break;
    }
    if (isNumber(value))
        return dateTimeFromDays(value.toDouble());
    if (const auto parsed = parseDateText(value.toString(), regional))
        return *parsed;
    throw ExpressionError{u"“%1”不是日期"_s.arg(value.toString())};
}

// Never throws, unlike the other conversions: a text that is neither "True" in any case nor a
// non-zero number is simply false. "2" is true, "0" and "abc" are false.
bool toTruth(const QVariant &value)
{
    if (isNull(value))
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double n = text.toDouble(&ok);
    return ok && n != 0;
}

QVariant applyBinary(const QString &op, const QVariant &left, const QVariant &right, const RegionalFormats &regional)
{
    // The length limit and first character cover all six comparison operators in one test, so one
    // call of compareValues serves them all. What remains after the five named ones is ">=".
    if (op.size() <= 2 && (op.startsWith(u'<') || op.startsWith(u'>') || op == u"=")) {
        const int c = compareValues(left, right, regional);
        if (op == u"=")
            return QVariant(c == 0);
        if (op == u"<>")
            return QVariant(c != 0);
        if (op == u"<")
            return QVariant(c < 0);
        if (op == u">")
            return QVariant(c > 0);
        if (op == u"<=")
            return QVariant(c <= 0);
        return QVariant(c >= 0);
    }
    if (op == u"+") {
        // Texts are joined; a text that does not write a number joins a number too.
        const bool textLeft = isText(left), textRight = isText(right);
        // "1" + "2" is "12", and a text next to NULL is joined as well. NULL + NULL has no text in
        // it and goes on to arithmetic, giving 0.
        if ((textLeft || isNull(left)) && (textRight || isNull(right)) && (textLeft || textRight))
            return QVariant(toText(left, regional) + toText(right, regional));
        if (textLeft != textRight) {
            const QVariant &textual = textLeft ? left : right;
            // "abc" + 5 is joined, "12" + 5 is added to 17, and a blank text counts as 0, so " " +
            // 5 is 5.
            if (!numberFromText(textual.toString(), regional) && !textual.toString().trimmed().isEmpty())
                return QVariant(toText(left, regional) + toText(right, regional));
        }
        return arithmetic(u'+', left, right, regional);
    }
    if (op == u"-" || op == u"*")
        return arithmetic(op.at(0), left, right, regional);
    if (op == u"/") {
        const double divisor = toNumber(right, regional);
        if (divisor == 0)
            throw ExpressionError{u"除数为零"_s};
        // The quotient is a double even for two integers; `div` is the operator that keeps them
        // whole.
        return QVariant(toNumber(left, regional) / divisor);
    }
    if (op == u"div" || op == u"mod") {
        // Both sides are cut to integers before dividing, so 7.9 div 2 is 3, and a divisor of 0.5
        // becomes 0 and throws. The quotient is cut towards zero and the remainder takes the
        // dividend's sign: -7 div 2 is -3, -7 mod 2 is -1.
        const qint64 divisor = toInteger(right, regional);
        if (divisor == 0)
            throw ExpressionError{u"除数为零"_s};
        const qint64 dividend = toInteger(left, regional);
        // The one quotient beyond the range: the smallest integer divided by -1.
        if (divisor == -1 && dividend == std::numeric_limits<qint64>::min())
            return op == u"div" ? QVariant(-double(dividend)) : QVariant(qint64(0));
        return QVariant(op == u"div" ? dividend / divisor : dividend % divisor);
    }
    if (op == u"shl" || op == u"shr") {
        // The mask keeps the count within 0 to 63, as C++ leaves shifts by 64 or more undefined
        // for this type. A count of 65 shifts by 1.
        const qint64 count = toInteger(right, regional) & 63;
        const qint64 value = toInteger(left, regional);
        return QVariant(op == u"shl" ? value << count : value >> count);
    }
    // Whatever operator is still left ends in logical, which treats anything but `and` and `or` as
    // xor. A new operator needs its own branch above this line.
    return logical(op, left, right, regional);
}

QVariant applyUnary(const QString &op, const QVariant &value, const RegionalFormats &regional)
{
    if (op == u"not") {
        // Flips the bits of an integer, so not 5 is -6; other values are turned into a truth value
        // and reversed.
        if (isInteger(value))
            return QVariant(~value.toLongLong());
        return QVariant(!toTruth(value));
    }
    if (op == u"+")
        return isNumber(value) ? value : QVariant(toNumber(value, regional));
    // The smallest integer has no negative of its kind: it becomes a float.
    if (isInteger(value) && value.toLongLong() != std::numeric_limits<qint64>::min())
        return QVariant(-value.toLongLong());
    return QVariant(-toNumber(value, regional));
}

} // namespace zedirezov::report::detail
