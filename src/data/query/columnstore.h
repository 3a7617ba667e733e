#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

namespace zedirezov::data {

/// The values of one column over the rows of an open query, kept compactly so
/// that 200,000 patients fit in a few megabytes: texts in one buffer (frequent
/// ones once) with an index of 1, 2 or 4 bytes per row, numbers and date-times
/// as 8 bytes. An open query keeps one store per column for a block of rows,
/// or for all rows of a column it searches.
/// Values come back as the reader gave them (type and NULL kept).
class ColumnStore
{
public:
    enum class Kind { Text, Fixed, Other };

    explicit ColumnStore(Kind kind = Kind::Text) : m_kind(kind) {}

    void append(const QVariant &value);
    QVariant at(qsizetype row) const;
    qsizetype size() const { return m_size; }
    /// Drops what is only needed while rows are appended.
    void finish();
    /// Bytes held, for the benchmark's memory figure.
    qsizetype bytes() const;
    /// The rows holding whole number `number` (a stored int), in row order, for
    /// a locate without a value per row; false when the store keeps other values.
    bool findInteger(qint64 number, std::vector<qsizetype> &rows) const;

private:
    quint32 textIndex(qsizetype row) const;
    void appendIndex(quint32 index);
    quint32 internText(const QString &text);
    void becomeOther();
    QStringView textAt(quint32 index) const;

    Kind m_kind;
    qsizetype m_size = 0;
    // Text: index 0 is NULL; text i (from 1) lives from m_starts[i-2] (0 for i = 1) to m_starts[i-1].
    QString m_texts;
    std::vector<quint32> m_starts;
    QByteArray m_indexes;
    int m_indexWidth = 1;
    static constexpr size_t kRecentSize = 4096;
    using Recent = std::array<quint32, kRecentSize>;
    std::unique_ptr<Recent> m_recent; // while appending texts only: a store of a block is small

    // Fixed: the value's bits, its type, and which rows are NULL.
    std::vector<qint64> m_bits;
    std::vector<bool> m_nulls;
    int m_typeId = QMetaType::UnknownType;
    // Other: binary values and whatever else the reader gives.
    QList<QVariant> m_values;
};

} // namespace zedirezov::data
