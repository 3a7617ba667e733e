/*
 * Packs a block's columns once, in the constructor, and decodes single values on demand. Each
 * column is classed by its values and goes into one of three stores: codes into a pool of texts,
 * 64-bit patterns with a null flag, or the QVariants as they are. All columns share these stores,
 * so a column holds just its kind and offsets, which at() combines with the row. The text ends are
 * written last, because their width depends on the pool's final length.
 */
#include "data/query/rowblock.h"

#include "fixedvalue_p.h"

#include <QHash>
#include <QtEndian>

namespace zedirezov::data {

namespace {

// What a column's values let it be kept as: texts, numbers of one type, or as they came.
enum class Shape { Text, Fixed, Other };

// The first non-NULL value sets the type, and one value of another type is enough for Other:
// {NULL, Int 3, Double 2.0} is not widened to Double but kept as it came.
Shape shapeOf(const std::vector<QVariant> &values, int &typeId)
{
    typeId = QMetaType::UnknownType;
    for (const QVariant &value : values) {
        if (!value.isValid())
            continue; // the reader gives NULL as an invalid QVariant
        if (typeId == QMetaType::UnknownType)
            typeId = value.typeId();
        else if (value.typeId() != typeId)
            return Shape::Other;
    }
    // A column of NULLs alone counts as Text, where it costs one zero byte a row.
    if (typeId == QMetaType::UnknownType || typeId == QMetaType::QString)
        return Shape::Text;
    return isFixedType(typeId) ? Shape::Fixed : Shape::Other;
}

// `value` must fit in `width` bytes, since the higher ones are dropped: 0x1234 at width 2 is
// stored as 34 12.
void appendLittle(QByteArray &bytes, quint32 value, int width)
{
    const quint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), width);
}

// `at` is a byte offset, not an index. Reading byte by byte needs no alignment and gives the same
// number on any byte order: 34 12 becomes 0x34 | 0x12 << 8 = 0x1234.
quint32 readLittle(const QByteArray &bytes, qsizetype at, int width)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    quint32 value = 0;
    for (int b = 0; b < width; ++b)
        value |= quint32(p[b]) << (8 * b);
    return value;
}

} // namespace

RowBlock::RowBlock(const std::vector<std::vector<QVariant>> &columns)
{
    m_rows = columns.empty() ? 0 : int(columns.front().size());
    m_columns.resize(columns.size());
    // Gathered over all text columns, as positions in the shared m_texts.
    std::vector<quint32> ends;
    for (size_t k = 0; k < columns.size(); ++k) {
        Column &column = m_columns[k];
        switch (shapeOf(columns[k], column.typeId)) {
        case Shape::Text: keepText(column, columns[k], ends); break;
        case Shape::Fixed: keepFixed(column, columns[k]); break;
        case Shape::Other:
            column.kind = Kind::Other;
            column.first = quint32(m_others.size());
            m_others.emplace_back(columns[k].begin(), columns[k].end());
            break;
        }
    }
    keepEnds(ends);
    m_codes.squeeze();
    m_texts.squeeze();
    m_bits.shrink_to_fit();
    m_nulls.shrink_to_fit();
}

// Works in two passes, as the width of a code is known only once the distinct texts are counted.
// "A", NULL, "B", "A" gives the codes 1, 0, 2, 1 and adds "AB" to the pool. The hash serves one
// column, so a text found in two columns is stored for each.
void RowBlock::keepText(Column &column, const std::vector<QVariant> &values, std::vector<quint32> &ends)
{
    // Each distinct text of the block once; the views point into `values`.
    QHash<QStringView, quint32> codes;
    codes.reserve(qsizetype(values.size()));
    std::vector<quint32> rowCodes;
    rowCodes.reserve(values.size());
    column.kind = Kind::Text;
    column.firstText = quint32(ends.size());
    for (const QVariant &value : values) {
        if (!value.isValid()) {
            rowCodes.push_back(0);
            continue;
        }
        // Reads the string in place; the cast holds because shapeOf() answers Text only if every
        // valid value is a QString.
        const QString &text = *static_cast<const QString *>(value.constData());
        auto found = codes.find(QStringView(text));
        if (found == codes.end()) {
            m_texts += text;
            ends.push_back(quint32(m_texts.size()));
            // Codes start at 1, which leaves 0 for NULL. An empty text gets a code of its own, so
            // it stays apart from NULL.
            found = codes.insert(QStringView(text), quint32(codes.size() + 1));
        }
        rowCodes.push_back(found.value());
    }
    // The highest code equals the number of texts: 255 texts still fit one byte, 256 need two.
    column.width = codes.size() < 0x100 ? 1 : codes.size() < 0x10000 ? 2 : 4;
    column.first = quint32(m_codes.size());
    m_codes.resize(m_codes.size() + qsizetype(rowCodes.size()) * column.width);
    // Taken after the resize, which can move the buffer.
    uchar *p = reinterpret_cast<uchar *>(m_codes.data()) + column.first;
    for (const quint32 c : rowCodes)
        for (int b = 0; b < column.width; ++b)
            *p++ = uchar(c >> (8 * b));
}

// A NULL also takes a slot in m_bits, so both vectors stay in step and a row is found at first +
// row.
void RowBlock::keepFixed(Column &column, const std::vector<QVariant> &values)
{
    column.kind = Kind::Fixed;
    column.first = quint32(m_bits.size());
    for (const QVariant &value : values) {
        m_bits.push_back(value.isValid() ? fixedBits(value) : 0);
        m_nulls.push_back(!value.isValid());
    }
}

void RowBlock::keepEnds(const std::vector<quint32> &ends)
{
    // The largest end is the pool's length, so 65535 characters still fit two bytes.
    m_endWidth = m_texts.size() < 0x10000 ? 2 : 4;
    m_ends.reserve(qsizetype(ends.size()) * m_endWidth);
    for (const quint32 end : ends)
        appendLittle(m_ends, end, m_endWidth);
}

quint32 RowBlock::code(quint32 at, int width) const
{
    return readLittle(m_codes, at, width);
}

quint32 RowBlock::textEnd(quint32 text) const
{
    return readLittle(m_ends, qsizetype(text) * m_endWidth, m_endWidth);
}

QVariant RowBlock::at(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    const Column &c = m_columns[size_t(column)];
    switch (c.kind) {
    case Kind::Other: return m_others[c.first].at(row);
    case Kind::Fixed: {
        const size_t at = c.first + size_t(row);
        return m_nulls[at] ? QVariant() : fromFixedBits(c.typeId, m_bits[at]);
    }
    case Kind::Text: break;
    }
    const quint32 rowCode = code(c.first + quint32(row) * c.width, c.width);
    if (rowCode == 0)
        return {};
    // Codes count within the column, ends within the block: with firstText 5, code 1 is text 5,
    // which starts where text 4 of an earlier column ends.
    const quint32 text = c.firstText + rowCode - 1;
    const quint32 start = text == 0 ? 0 : textEnd(text - 1);
    return QStringView(m_texts).mid(start, textEnd(text) - start).toString();
}

qsizetype RowBlock::bytes() const
{
    // Counts capacities, not sizes. For m_others it adds the QVariants but not what they allocate
    // themselves.
    qsizetype bytes = qsizetype(sizeof(RowBlock) + m_columns.capacity() * sizeof(Column)) + m_codes.capacity()
        + m_texts.capacity() * 2 + m_ends.capacity() + qsizetype(m_bits.capacity()) * 8
        + qsizetype(m_nulls.capacity()) / 8 + qsizetype(m_others.capacity() * sizeof(QList<QVariant>));
    for (const QList<QVariant> &values : m_others)
        bytes += values.capacity() * qsizetype(sizeof(QVariant));
    return bytes;
}

} // namespace zedirezov::data
