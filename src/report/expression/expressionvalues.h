#pragma once

// The value operations of the report's expressions, shared with the template
// script's interpreter so that both compute, compare and convert alike.

#include "report/expression/displayformat.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zedirezov::report {

/// Thrown by the value operations and the built-in functions when a value does
/// not fit (a text that is no number, a division by zero); `reason` is the user's text.
struct ExpressionError
{
    QString reason;
};

namespace detail {

bool isNull(const QVariant &value);
bool isInteger(const QVariant &value);
bool isNumber(const QVariant &value);
bool isText(const QVariant &value);
bool isDateValue(const QVariant &value);
double toNumber(const QVariant &value, const RegionalFormats &regional);
qint64 toInteger(const QVariant &value, const RegionalFormats &regional);
QString toText(const QVariant &value, const RegionalFormats &regional);
QDateTime toDateTime(const QVariant &value, const RegionalFormats &regional);
bool toTruth(const QVariant &value);

/// A binary operator as written in lower case (`+`, `<>`, `div`, `and` ...).
QVariant applyBinary(const QString &op, const QVariant &left, const QVariant &right, const RegionalFormats &regional);
/// `not`, `-` or `+`.
QVariant applyUnary(const QString &op, const QVariant &value, const RegionalFormats &regional);

} // namespace detail

} // namespace zedirezov::report
