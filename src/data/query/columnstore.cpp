#include "data/query/columnstore.h"

#include "data/jet/jetdatabase.h"
#include "fixedvalue_p.h"

#include <QtEndian>


namespace zedirezov::data {


void ColumnStore::append(const QVariant &value)
{
    const bool null = !value.isValid(); // the reader gives NULL as an invalid QVariant
    if (!null && m_kind == Kind::Text && value.typeId() != QMetaType::QString)
        becomeOther(); // a reader surprise: keep such values as they came
    if (!null && m_kind == Kind::Fixed) {
        if (m_typeId == QMetaType::UnknownType && isFixedType(value.typeId()))
            m_typeId = value.typeId();
        if (value.typeId() != m_typeId)
            becomeOther();
    }
    switch (m_kind) {
    case Kind::Text:
        // Read the text in place: no copy of the string for a value kept already.
        appendIndex(null ? 0 : internText(*static_cast<const QString *>(value.constData())));
        break;
    case Kind::Fixed:
        m_bits.push_back(null ? 0 : fixedBits(value));
        m_nulls.push_back(null);
        break;
    case Kind::Other:
        m_values.append(null ? QVariant() : value);
        break;
    }
    ++m_size;
}

QVariant ColumnStore::at(qsizetype row) const
{
    if (row < 0 || row >= m_size)
        return {};
    switch (m_kind) {
    case Kind::Other:
        return m_values.at(row);
    case Kind::Fixed:
        return m_nulls[row] ? QVariant() : fromFixedBits(m_typeId, m_bits[row]);
    case Kind::Text:
        break;
    }
    const quint32 index = textIndex(row);
    if (index == 0)
        return {};
    return textAt(index).toString();
}

void ColumnStore::becomeOther()
{
    QList<QVariant> values;
    values.reserve(m_size);
    for (qsizetype row = 0; row < m_size; ++row)
        values.append(at(row));
    m_values = std::move(values);
    m_kind = Kind::Other;
    m_texts.clear();
    m_starts.clear();
    m_indexes.clear();
    m_recent.reset();
    m_bits.clear();
    m_nulls.clear();
}

void ColumnStore::finish()
{
    m_recent.reset();
    m_texts.squeeze();
    m_indexes.squeeze();
    m_starts.shrink_to_fit();
    m_bits.shrink_to_fit();
    m_values.squeeze();
}

qsizetype ColumnStore::bytes() const
{
    return m_texts.capacity() * 2 + m_indexes.capacity() + qsizetype(m_starts.capacity()) * 4
        + qsizetype(m_bits.capacity()) * 8 + qsizetype(m_nulls.capacity()) / 8
        + m_values.capacity() * qsizetype(sizeof(QVariant)) + (m_recent ? qsizetype(sizeof(Recent)) : 0);
}

bool ColumnStore::findInteger(qint64 number, std::vector<qsizetype> &rows) const
{
    if (m_kind != Kind::Fixed || (m_typeId != QMetaType::Int && m_typeId != QMetaType::UnknownType))
        return false;
    for (qsizetype row = 0; row < m_size; ++row)
        if (m_bits[row] == number && !m_nulls[row])
            rows.push_back(row);
    return true;
}

quint32 ColumnStore::textIndex(qsizetype row) const
{
    const uchar *p = reinterpret_cast<const uchar *>(m_indexes.constData()) + row * m_indexWidth;
    switch (m_indexWidth) {
    case 1:
        return p[0];
    case 2:
        return p[0] | quint32(p[1]) << 8;
    default:
        return p[0] | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
}

void ColumnStore::appendIndex(quint32 index)
{
    const int needed = index < 0x100 ? 1 : index < 0x10000 ? 2 : 4;
    if (needed > m_indexWidth) { // widen every index kept so far
        QByteArray wider(m_size * needed, '\0');
        for (qsizetype row = 0; row < m_size; ++row) {
            const quint32 old = textIndex(row);
            for (int b = 0; b < needed; ++b)
                wider[row * needed + b] = char(old >> (8 * b));
        }
        m_indexes = std::move(wider);
        m_indexWidth = needed;
    }
    const quint32 little = qToLittleEndian(index);
    m_indexes.append(reinterpret_cast<const char *>(&little), m_indexWidth);
}

quint32 ColumnStore::internText(const QString &text)
{
    // A small table of recent values keeps each frequent value once (units,
    // departments, doctors) at the cost of one hash; rarer values may be kept
    // twice, which costs a little memory and never a wrong value.
    if (!m_recent)
        m_recent = std::make_unique<Recent>(); // zeroed
    quint32 &recent = (*m_recent)[qHash(QStringView(text)) % kRecentSize];
    if (recent != 0 && textAt(recent) == text)
        return recent;
    m_texts += text;
    m_starts.push_back(quint32(m_texts.size()));
    recent = quint32(m_starts.size());
    return recent;
}

QStringView ColumnStore::textAt(quint32 index) const
{
    const quint32 start = index == 1 ? 0 : m_starts[index - 2];
    return QStringView(m_texts).mid(start, m_starts[index - 1] - start);
}

} // namespace zedirezov::data
