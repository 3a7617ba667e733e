#pragma once

// Private helpers shared by the display format files.

#include "report/expression/displayformat.h"

#include <optional>

namespace zedirezov::report::format {

bool isNumberType(const QVariant &value);
bool isDateType(const QVariant &value);
QDateTime asDateTime(const QVariant &value);
/// A number as a memo's value may hold it: a number, or a text that writes one.
bool numberOf(const QVariant &value, const RegionalFormats &regional, double *out);
QString groupThousands(const QString &digits, QChar separator);
bool hasNonZeroDigit(const QString &digits);
/// Fixed-point digits of |value| with `decimals` places, split at the point;
/// halves round away from zero.
void fixedDigits(double value, int decimals, QString *integral, QString *fraction);
/// Reads a date (and time) written in the short date format's order.
std::optional<QDateTime> parseDateText(const QString &text, const RegionalFormats &regional);

} // namespace zedirezov::report::format
