/*
 * Turns database values into text by their QVariant type and reads date-time text back. text() is
 * the general entry: it sends date-times to dateTimeText(), floating-point numbers to doubleText()
 * and currency to currencyText(). The two patterns set at construction serve both directions, and
 * dates go through the C locale, so month and day names do not change with the machine.
 */
#include "data/query/valueformatter.h"

#include "data/jet/jetdatabase.h"

#include <QLocale>
#include <QUuid>
#include <QtGlobal>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

// A variable set to an empty string counts as not set.
QString settingOr(const char *name, const char16_t *fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf16(fallback) : value;
}

} // namespace

ValueFormatter::ValueFormatter()
    : ValueFormatter(QString::fromUtf16(kDefaultShortDate), QString::fromUtf16(kDefaultLongTime))
{}

ValueFormatter::ValueFormatter(QString shortDate, QString longTime)
    : m_shortDate(std::move(shortDate)), m_longTime(std::move(longTime))
{}

const ValueFormatter &ValueFormatter::regional()
{
    // Built on the first call; a variable changed after that has no effect in this process.
    static const ValueFormatter formatter(settingOr("ZEDIREZOV_SHORT_DATE", kDefaultShortDate),
                                          settingOr("ZEDIREZOV_LONG_TIME", kDefaultLongTime));
    return formatter;
}

QString ValueFormatter::dateText(QDate date) const
{
    return QLocale::c().toString(date, m_shortDate);
}

QString ValueFormatter::timeText(QTime time) const
{
    return QLocale::c().toString(time, m_longTime);
}

QString ValueFormatter::dateTimeText(const QDateTime &dateTime) const
{
    if (!dateTime.isValid())
        return {};
    // The stored wall-clock time, whatever zone the value carries.
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Milliseconds are not looked at, so half a second past midnight still shows the date alone.
    // With the default patterns 14:05:09 gives "2024-3-5 14:05:09" and midnight "2024-3-5".
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return dateText(date);
    return dateText(date) + u' ' + timeText(time);
}

QDateTime ValueFormatter::parseDateTime(QStringView text) const
{
    const QString trimmed = text.trimmed().toString();
    const QLocale c = QLocale::c();
    // Tried in this order, and the first pattern that fits the whole text wins. With the defaults
    // "2024-3-5" fails the first for want of a time and fits the second, which yields midnight.
    const QString formats[] = {m_shortDate + u' ' + m_longTime, m_shortDate, u"yyyy-MM-dd HH:mm:ss"_s,
                               u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-dd"_s};
    for (const QString &format : formats) {
        QDateTime parsed = c.toDateTime(trimmed, format);
        // The date and time are relabelled as UTC, not converted: 14:05 stays 14:05, which is also
        // what dateTimeText() shows.
        if (parsed.isValid())
            return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
    }
    return {};
}

QString ValueFormatter::text(const QVariant &value) const
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Int: return QString::number(value.toInt());
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    // A float holds about 7 significant digits; at 15 the widening to double would show, and 0.1
    // would read 0.100000001490116.
    case QMetaType::Float: return doubleText(value.toFloat(), 7);
    case QMetaType::Double: return doubleText(value.toDouble());
    case QMetaType::QDateTime: return dateTimeText(value.toDateTime());
    case QMetaType::QUuid: return value.toUuid().toString(QUuid::WithBraces).toUpper();
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default: break;
    }
    // The id of a registered type is not a compile-time constant, so it cannot be a case label
    // above.
    if (value.typeId() == qMetaTypeId<jet::Currency>())
        return currencyText(value.value<jet::Currency>().tenThousandths);
    return value.toString();
}

// The 'g' format drops trailing zeros and turns to an exponent below 1e-4 or once the number needs
// more than `precision` digits before the point: 1e15 gives "1E15" at 15 digits.
QString doubleText(double value, int precision)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value > 0 ? u"INF"_s : u"-INF"_s;
    QString text = QString::number(value, 'g', precision);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // "1e+20" -> "1E20", "1.5e-05" -> "1.5E-5"
    QString mantissa = text.left(e);
    // A view into `text`, which must stay unchanged until the exponent has been copied out below.
    QStringView exponent = QStringView(text).mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    if (exponent.startsWith(u'-') || exponent.startsWith(u'+'))
        exponent = exponent.mid(1);
    // Stops at the last digit, so an exponent is never left empty.
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent = exponent.mid(1);
    return mantissa + u'E' + (negative ? u"-"_s : QString()) + exponent.toString();
}

// The sign is kept apart because the whole part may be 0: -5000 has to give "-0.5".
QString currencyText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Work in unsigned so that the smallest value has a magnitude too.
    const quint64 magnitude = negative ? 0 - quint64(tenThousandths) : quint64(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        // Padded before the zeros are trimmed: 10050 leaves the fraction 50, which becomes "0050",
        // then "005", so the text is "1.005" and not "1.5".
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

} // namespace zedirezov::data
