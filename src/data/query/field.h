#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zedirezov::data {

class Query;

/// One column of the query's current row, read in one of the four ways the
/// viewer reads a patient's columns. Reads the row that is current when a
/// reading function is called.
class Field
{
public:
    QString name() const { return m_name; }
    /// The value with its type; NULL is an invalid QVariant.
    QVariant value() const;
    bool isNull() const;
    /// The value as text in the regional formats; empty for NULL.
    QString text() const;
    /// The value as a date-time; the OLE zero date 1899-12-30 for NULL.
    QDateTime dateTime() const;
    /// The value as a signed 32-bit whole number; throws Failure for NULL or out of range.
    int toInt() const;
    /// The value turned into text; throws Failure for NULL.
    QString valueText() const;

private:
    friend class Query;
    Field(const Query *query, int column, QString name) : m_query(query), m_column(column), m_name(std::move(name)) {}

    const Query *m_query;
    int m_column;
    QString m_name;
};

/// The zero of the OLE date scale, 30 December 1899, midnight.
QDateTime oleZeroDateTime();

} // namespace zedirezov::data
