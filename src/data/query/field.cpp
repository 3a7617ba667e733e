#include "data/query/field.h"

#include "common/failure.h"
#include "data/jet/jetdatabase.h"
#include "data/query/query.h"
#include "data/query/valueformatter.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// For -1.25 the whole part is -1 and the fraction 0.25, giving one day back and six hours forward:
// 1899-12-29 06:00. Adding -1.25 days directly would give 1899-12-28 18:00 instead.
QDateTime fromOleDays(double days)
{
    // Negative OLE dates count the days back but the time of day forward.
    const double whole = std::trunc(days);
    const double fraction = std::abs(days - whole);
    const qint64 msecs = qint64(whole) * kMsecsPerDay + std::llround(fraction * kMsecsPerDay);
    return oleZeroDateTime().addMSecs(msecs);
}

[[noreturn]] void failNoValue(const QString &table, const QString &name)
{
    throw Failure(u"表 %1 的字段“%2”没有值。"_s.arg(table, name));
}

} // namespace

QDateTime oleZeroDateTime()
{
    // In UTC, where days have equal length, so adding milliseconds is not shifted by a daylight
    // saving change.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

QVariant Field::value() const
{
    return m_query->currentValue(m_column);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid(); // NULL, as distinct from an empty text
}

QString Field::text() const
{
    return m_query->formatter().text(value());
}

QDateTime Field::dateTime() const
{
    const QVariant v = value();
    if (!v.isValid())
        return oleZeroDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double: return fromOleDays(v.toDouble());
    case QMetaType::QString: {
        const QDateTime parsed = m_query->formatter().parseDateTime(v.toString());
        if (!parsed.isValid())
            throw Failure(u"'%1' is not a valid date and time"_s.arg(v.toString()));
        return parsed;
    }
    default: throw Failure(u"表 %1 的字段“%2”不能读作日期时间。"_s.arg(m_query->tableName(), m_name));
    }
}

int Field::toInt() const
{
    const QVariant v = value();
    if (!v.isValid())
        failNoValue(m_query->tableName(), m_name);
    double number = 0;
    switch (v.typeId()) {
    case QMetaType::Int: return v.toInt();
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const int parsed = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw Failure(u"'%1' is not a valid integer value"_s.arg(v.toString()));
        return parsed;
    }
    case QMetaType::Float:
    case QMetaType::Double:
        number = std::nearbyint(v.toDouble()); // to even, as a variant conversion rounds
        break;
    default:
        if (v.typeId() != qMetaTypeId<jet::Currency>())
            throw Failure(u"表 %1 的字段“%2”不能读作整数。"_s.arg(m_query->tableName(), m_name));
        number = std::nearbyint(double(v.value<jet::Currency>().tenThousandths) / 10000.0);
    }
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        throw Failure(u"表 %1 的字段“%2”的值 %3 超出整数的范围。"_s.arg(m_query->tableName(), m_name, text()));
    return int(number);
}

QString Field::valueText() const
{
    if (isNull())
        failNoValue(m_query->tableName(), m_name);
    return text();
}

} // namespace zedirezov::data
