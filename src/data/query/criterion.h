#pragma once

#include "data/jet/jetdatabase.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zedirezov::data {

class ValueFormatter;

/// An equality test between a column and a parameter value, compared as the
/// database compares values: text whole and without regard to letter case,
/// anything else as a value of the column's own type.
class Criterion
{
public:
    /// Converts the parameter to the column's type; throws
    /// Failure("Data type mismatch in criteria expression.") when it is no such value.
    Criterion(const jet::Column &column, const QString &parameter, const ValueFormatter &formatter);

    bool matches(const QVariant &value) const;

private:
    enum class Kind { Text, Number, Single, Currency, Boolean, DateTime, Guid };
    Kind m_kind = Kind::Text;
    QString m_text;
    double m_number = 0;
    qint64 m_integer = 0;
    bool m_flag = false;
    QDateTime m_dateTime;
};

} // namespace zedirezov::data
