#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

namespace zedirezov::data {

/// The kept columns of one block of an open query's rows, held compactly and
/// built once from all its values: per text column the block's distinct texts
/// once, with a code of one or two bytes a row; numbers, booleans and
/// date-times as 8 bytes a row. Values come back as they went in (type, NULL
/// apart from empty text); a column of mixed types is kept as it came.
class RowBlock
{
public:
    RowBlock() = default;
    /// Keeps `columns`: per column, the values of the block's rows, as many in each.
    explicit RowBlock(const std::vector<std::vector<QVariant>> &columns);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    /// The value of `row`, `column`; NULL outside the block.
    QVariant at(int row, int column) const;
    /// Bytes held, for the benchmark's memory figure.
    qsizetype bytes() const;

private:
    enum class Kind : quint8 { Text, Fixed, Other };
    struct Column
    {
        Kind kind = Kind::Text;
        quint8 width = 1;      ///< Text: bytes of a code (0 is NULL, i the column's i-th text)
        int typeId = 0;        ///< Fixed: the type of every value
        quint32 first = 0;     ///< Text: first code's byte; Fixed: first value; Other: index into m_others
        quint32 firstText = 0; ///< Text: the column's first text in m_ends
    };

    void keepText(Column &column, const std::vector<QVariant> &values, std::vector<quint32> &ends);
    void keepFixed(Column &column, const std::vector<QVariant> &values);
    void keepEnds(const std::vector<quint32> &ends);
    quint32 code(quint32 at, int width) const;
    quint32 textEnd(quint32 text) const;

    int m_rows = 0;
    std::vector<Column> m_columns;
    QByteArray m_codes;
    QString m_texts;   // every text column's distinct texts, one after another
    QByteArray m_ends; // per text, where it ends in m_texts: 2 bytes each, or 4 for a long block
    int m_endWidth = 2;
    std::vector<qint64> m_bits;
    std::vector<bool> m_nulls; // per fixed value
    std::vector<QList<QVariant>> m_others;
};

} // namespace zedirezov::data
