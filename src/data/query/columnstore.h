#pragma once

#include <QVariant>

#include <vector>

namespace zedirezov::data {

/// The values of one column of numbers, booleans or date-times over all rows
/// of an open query, 8 bytes a row: the `id` of every matching row, kept while
/// the query opens, so that locating a patient among 200,000 reads no block.
/// Values come back as the reader gave them (type and NULL kept).
class ColumnStore
{
public:
    /// Keeps `value` (NULL or of the type of the values before); false, keeping
    /// nothing, for any other value.
    bool append(const QVariant &value);
    QVariant at(qsizetype row) const;
    qsizetype size() const { return qsizetype(m_bits.size()); }
    /// Drops what is only needed while rows are appended.
    void finish();
    /// Bytes held, for the benchmark's memory figure.
    qsizetype bytes() const;
    /// The rows holding whole number `number` (a stored int), in row order, for
    /// a locate without a value per row; false when the store keeps other values.
    bool findInteger(qint64 number, std::vector<qsizetype> &rows) const;

private:
    // The value's bits, its type, and which rows are NULL.
    std::vector<qint64> m_bits;
    std::vector<bool> m_nulls;
    int m_typeId = QMetaType::UnknownType;
};

} // namespace zedirezov::data
