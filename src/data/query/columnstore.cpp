/*
 * Packs a column into one 64-bit word and one NULL flag per row, with a single type for the whole
 * column. append() fills both vectors in step, and at() rebuilds the value from them.
 */
#include "data/query/columnstore.h"

#include "fixedvalue_p.h"

namespace zedirezov::data {

bool ColumnStore::append(const QVariant &value)
{
    const bool null = !value.isValid(); // the reader gives NULL as an invalid QVariant
    if (!null) {
        // The first value that is not NULL fixes the type, so leading NULLs are accepted before it
        // is known.
        if (m_typeId == QMetaType::UnknownType && isFixedType(value.typeId()))
            m_typeId = value.typeId();
        if (value.typeId() != m_typeId)
            return false;
    }
    m_bits.push_back(null ? 0 : fixedBits(value));
    m_nulls.push_back(null);
    return true;
}

QVariant ColumnStore::at(qsizetype row) const
{
    if (row < 0 || row >= size() || m_nulls[row])
        return {};
    return fromFixedBits(m_typeId, m_bits[row]);
}

void ColumnStore::finish()
{
    m_bits.shrink_to_fit();
}

qsizetype ColumnStore::bytes() const
{
    return qsizetype(m_bits.capacity()) * 8 + qsizetype(m_nulls.capacity()) / 8;
}

bool ColumnStore::findInteger(qint64 number, std::vector<qsizetype> &rows) const
{
    if (m_typeId != QMetaType::Int && m_typeId != QMetaType::UnknownType)
        return false;
    // A NULL row stores 0 as its bits, so a search for 0 needs the flag to skip it.
    for (qsizetype row = 0; row < size(); ++row)
        if (m_bits[row] == number && !m_nulls[row])
            rows.push_back(row);
    return true;
}

} // namespace zedirezov::data
