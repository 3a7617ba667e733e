#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zedirezov::data {

/// Turns database values into text in the viewer's regional formats: one
/// formatter for the grid, the details, the export name and the report.
/// The formats are fixed settings, never the machine's locale, so an export
/// name is the same on every machine.
class ValueFormatter
{
public:
    static constexpr char16_t kDefaultShortDate[] = u"yyyy-M-d";
    static constexpr char16_t kDefaultLongTime[] = u"H:mm:ss";

    /// The fixed defaults, whatever the environment says.
    ValueFormatter();
    /// Formats in Qt's date and time pattern syntax (yyyy, M, d, H, mm, ss, ...).
    ValueFormatter(QString shortDate, QString longTime);

    /// The defaults, or ZEDIREZOV_SHORT_DATE / ZEDIREZOV_LONG_TIME when set; read once.
    static const ValueFormatter &regional();

    QString shortDateFormat() const { return m_shortDate; }
    QString longTimeFormat() const { return m_longTime; }

    /// A value as text: NULL empty, booleans "True"/"False", numbers in the
    /// shortest form, currency with up to four decimals, date-times as the short
    /// date, a blank and the long time (no time at midnight).
    QString text(const QVariant &value) const;
    QString dateTimeText(const QDateTime &dateTime) const;
    QString dateText(QDate date) const;
    QString timeText(QTime time) const;

    /// Parses a date-time written in these formats (or ISO); invalid when it is none.
    QDateTime parseDateTime(QStringView text) const;

private:
    QString m_shortDate;
    QString m_longTime;
};

/// A double as the provider writes it: up to 15 significant digits, no
/// trailing zeros, exponent as "E20" / "E-5".
QString doubleText(double value, int precision = 15);

/// A count of ten-thousandths as a number with up to four decimals.
QString currencyText(qint64 tenThousandths);

} // namespace zedirezov::data
