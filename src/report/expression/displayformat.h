#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zedirezov::report {

/// The regional settings that formats fall back on. The defaults are those of a
/// Chinese workstation; the data layer passes the real settings.
struct RegionalFormats
{
    QString shortDate = QStringLiteral("yyyy-M-d"); ///< Delphi codes, as ShortDateFormat
    QString longDate = QStringLiteral("yyyy'年'M'月'd'日'");
    QString shortTime = QStringLiteral("H:mm");
    QString longTime = QStringLiteral("H:mm:ss"); ///< Delphi codes, as LongTimeFormat
    QChar dateSeparator = u'-';
    QChar timeSeparator = u':';
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QString currency = QStringLiteral("¥");
    QString timeAm = QStringLiteral("上午");
    QString timePm = QStringLiteral("下午");
};

/// What a memo's `DisplayFormat.Kind` asks for.
enum class FormatKind { Text, Numeric, DateTime, Boolean };

/// A memo's `DisplayFormat` as the template stores it.
struct DisplayFormat
{
    FormatKind kind = FormatKind::Text;
    QString formatStr;         ///< `DisplayFormat.FormatStr`
    QString decimalSeparator;  ///< `DisplayFormat.DecimalSeparator`; empty = regional
    QString thousandSeparator; ///< `DisplayFormat.ThousandSeparator`; empty = regional

    /// Reads a `DisplayFormat.Kind` identifier (fkText, fkNumeric, fkDateTime, fkBoolean).
    static FormatKind kindFromName(QStringView name);
};

/// Delphi FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
/// am/pm a/p ampm c ddddd dddddd t tt / : and quoted literals; codes are case-insensitive.
QString formatDateTime(QStringView format, const QDateTime &value, const RegionalFormats &regional = {});

/// Delphi FormatFloat: 0 # . , E+ E- and ';'-separated positive;negative;zero sections.
QString formatFloat(QStringView format, double value, const RegionalFormats &regional = {});

/// Delphi Format() for one number: %d %f %n %m %e %g %s with width and precision.
QString formatPercent(QStringView format, const QVariant &value, const RegionalFormats &regional = {});

/// Delphi FloatToStr: the shortest text that reads back as the same value (15 digits).
QString floatToStr(double value, const RegionalFormats &regional = {});

/// A value as text without a display format: NULL gives "", a date-time the short
/// date (and the long time when it has a time of day), numbers as FloatToStr.
QString valueToText(const QVariant &value, const RegionalFormats &regional = {});

/// A value as a memo prints it under `format`; a value that the format does not
/// fit (a text under a numeric format) is printed as valueToText would.
QString applyDisplayFormat(const QVariant &value, const DisplayFormat &format, const RegionalFormats &regional = {});

/// A Delphi TDateTime (days since 1899-12-30, the fraction the time of day) as QDateTime.
QDateTime dateTimeFromDays(double days);

/// The Delphi TDateTime of a QDateTime.
double daysFromDateTime(const QDateTime &value);

} // namespace zedirezov::report
