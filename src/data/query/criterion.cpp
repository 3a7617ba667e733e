#include "data/query/criterion.h"

#include "common/failure.h"
#include "data/query/valueformatter.h"

#include <QLocale>
#include <QUuid>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

[[noreturn]] void failMismatch()
{
    throw Failure(u"Data type mismatch in criteria expression."_s);
}

// Reads with the C locale, so the decimal point is a dot whatever the regional settings;
// infinities and NaN are refused along with text that is no number.
double parseNumber(const QString &text)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        failMismatch();
    return number;
}

bool parseBoolean(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word == u"true" || word == u"yes" || word == u"on")
        return true;
    if (word == u"false" || word == u"no" || word == u"off")
        return false;
    // Other words must be numbers: "-1" gives true, "0" gives false, and "maybe" ends in the
    // mismatch failure.
    return parseNumber(text) != 0;
}

} // namespace

Criterion::Criterion(const jet::Column &column, const QString &parameter, const ValueFormatter &formatter)
{
    using jet::ColumnType;
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        m_kind = Kind::Text;
        m_text = parameter;
        break;
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
    case ColumnType::Double:
    case ColumnType::Numeric:
        m_kind = Kind::Number;
        m_number = parseNumber(parameter);
        break;
    case ColumnType::Single:
        m_kind = Kind::Single;
        m_number = float(parseNumber(parameter));
        break;
    case ColumnType::Currency: {
        m_kind = Kind::Currency;
        const double tenThousandths = parseNumber(parameter) * 10000.0;
        if (std::abs(tenThousandths) > 9.2e18)
            failMismatch();
        m_integer = std::llround(tenThousandths);
        // A value with more than four decimals equals no currency value.
        m_flag = std::abs(tenThousandths - double(m_integer)) < 1e-6 * std::max(1.0, std::abs(tenThousandths));
        break;
    }
    case ColumnType::Boolean:
        m_kind = Kind::Boolean;
        m_flag = parseBoolean(parameter);
        break;
    case ColumnType::DateTime:
        m_kind = Kind::DateTime;
        m_dateTime = formatter.parseDateTime(parameter);
        if (!m_dateTime.isValid())
            failMismatch();
        break;
    case ColumnType::Guid:
        m_kind = Kind::Guid;
        if (QUuid::fromString(parameter.trimmed()).isNull())
            failMismatch();
        m_text = QUuid::fromString(parameter.trimmed()).toString();
        break;
    default: failMismatch();
    }
}

bool Criterion::matches(const QVariant &value) const
{
    if (!value.isValid())
        return false; // NULL equals nothing
    switch (m_kind) {
    case Kind::Text: return value.toString().compare(m_text, Qt::CaseInsensitive) == 0;
    case Kind::Number: return value.toDouble() == m_number;
    case Kind::Single: return double(value.toFloat()) == m_number;
    case Kind::Currency: return m_flag && value.value<jet::Currency>().tenThousandths == m_integer;
    case Kind::Boolean: return value.toBool() == m_flag;
    case Kind::DateTime: return value.toDateTime() == m_dateTime;
    case Kind::Guid: return value.toUuid().toString() == m_text;
    }
    return false;
}

} // namespace zedirezov::data
