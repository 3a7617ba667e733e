/*
 * Converts PropData from hex text to bytes and splits them into named, typed values. The order is
 * hexToBytes, readPropData, then findProp for the entry wanted. PropReader moves a cursor over the
 * bytes, and one type byte decides how each value is read. The first malformed entry ends the
 * parsing, and the entries before it are kept.
 */
#include "propdata_p.h"

#include <QtEndian>

namespace zedirezov::report {

namespace {

// Lists nest only a few levels in real files; deeper data is damaged.
constexpr int MaxDepth = 16;

class PropReader
{
public:
    // Borrows the bytes, which must outlive the reader; the values it hands out are copies.
    explicit PropReader(QByteArrayView data) : m_data(data) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    bool readEntry(PropEntry *entry);

private:
    bool readValue(PropValue *value, int depth);
    bool take(qsizetype n, QByteArrayView *out)
    {
        // Compared with what is left instead of adding n to m_pos, which could overflow for a huge
        // length.
        if (n < 0 || n > m_data.size() - m_pos)
            return false;
        *out = m_data.sliced(m_pos, n);
        m_pos += n;
        return true;
    }
    bool readU8(quint8 *v)
    {
        QByteArrayView b;
        if (!take(1, &b))
            return false;
        *v = quint8(b[0]);
        return true;
    }
    bool readU32(quint32 *v)
    {
        QByteArrayView b;
        if (!take(4, &b))
            return false;
        *v = qFromLittleEndian<quint32>(b.data());
        return true;
    }
    bool readBytes(qsizetype n, PropValue *value)
    {
        QByteArrayView b;
        if (!take(n, &b))
            return false;
        value->bytes = b.toByteArray();
        return true;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

bool PropReader::readEntry(PropEntry *entry)
{
    quint8 n = 0;
    QByteArrayView name;
    // The order matters: the length has to be read before the name is taken. A zero length ends
    // the parsing.
    if (!readU8(&n) || n == 0 || !take(n, &name))
        return false;
    entry->name = name.toByteArray();
    return readValue(&entry->value, 0);
}

bool PropReader::readValue(PropValue *value, int depth)
{
    quint8 type = 0;
    // Lists recurse, so the limit keeps damaged data from exhausting the stack.
    if (depth > MaxDepth || !readU8(&type))
        return false;
    QByteArrayView b;
    quint8 len8 = 0;
    quint32 len32 = 0;
    switch (type) {
    case 0x00: value->type = PropValue::Null; return true;
    case 0x01:
        value->type = PropValue::List;
        // Items have no names. A zero byte closes the list, so a Null value cannot be an item.
        while (!atEnd() && m_data[m_pos] != 0) {
            PropValue item;
            if (!readValue(&item, depth + 1))
                return false;
            value->list.append(std::move(item));
        }
        // Steps over the closing zero. If the data ran out instead, the cursor ends up past the
        // end, which atEnd and take both allow for.
        ++m_pos;
        return true;
    case 0x02:
        value->type = PropValue::Integer;
        if (!take(1, &b))
            return false;
        // Sign-extended: 0xFF reads as -1.
        value->integer = qint8(b[0]);
        return true;
    case 0x03:
        value->type = PropValue::Integer;
        if (!take(2, &b))
            return false;
        value->integer = qFromLittleEndian<qint16>(b.data());
        return true;
    case 0x04:
        value->type = PropValue::Integer;
        if (!take(4, &b))
            return false;
        value->integer = qFromLittleEndian<qint32>(b.data());
        return true;
    // Ten bytes are skipped without being decoded, so that the next entry starts in the right
    // place.
    case 0x05: value->type = PropValue::Other; return take(10, &b);
    case 0x06:
    case 0x07:
        value->type = type == 6 ? PropValue::String : PropValue::Ident;
        return readU8(&len8) && readBytes(len8, value);
    case 0x08:
    case 0x09:
        value->type = PropValue::Boolean;
        value->integer = type == 9;
        return true;
    case 0x0A:
    case 0x0C:
    case 0x14:
        value->type = type == 0x0A ? PropValue::Binary : PropValue::String;
        return readU32(&len32) && readBytes(qsizetype(len32), value);
    case 0x12: // UTF-16 text: kept as UTF-8 so that every string is bytes
        // The length counts UTF-16 units, so 3 characters take 6 bytes.
        if (!readU32(&len32) || !take(qsizetype(len32) * 2, &b))
            return false;
        value->type = PropValue::String;
        value->bytes = QString::fromUtf16(reinterpret_cast<const char16_t *>(b.data()), len32).toUtf8();
        return true;
    // An unknown type has an unknown length and cannot be skipped.
    default: return false;
    }
}

// Pictures make PropData megabytes long: a table keeps the conversion at memory speed.
struct HexTable
{
    qint8 value[256];
    constexpr HexTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = qint8(i);
        for (int i = 0; i < 6; ++i) {
            value['A' + i] = qint8(10 + i);
            value['a' + i] = qint8(10 + i);
        }
    }
};
constexpr HexTable Hex;

} // namespace

QByteArray hexToBytes(QByteArrayView hex)
{
    // An odd last digit is ignored: five digits give two bytes.
    QByteArray out(hex.size() / 2, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(hex.data());
    char *to = out.data();
    int bad = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Indexed with unsigned bytes, since a signed char above 0x7F would be negative. "4D"
        // gives 4 and 13, thus 77.
        const int hi = Hex.value[in[2 * i]];
        const int lo = Hex.value[in[2 * i + 1]];
        bad |= hi | lo; // negative once any digit was bad
        to[i] = char((hi << 4) | lo);
    }
    // One bad character, even a space or line break, discards the whole result.
    return bad < 0 ? QByteArray() : out;
}

QList<PropEntry> readPropData(QByteArrayView bytes)
{
    QList<PropEntry> entries;
    PropReader reader(bytes);
    while (!reader.atEnd()) {
        PropEntry entry;
        if (!reader.readEntry(&entry))
            break;
        entries.append(std::move(entry));
    }
    return entries;
}

// The first match wins. The pointer is valid only while the list lives unchanged.
const PropValue *findProp(const QList<PropEntry> &entries, QByteArrayView name)
{
    for (const PropEntry &e : entries) {
        if (e.name == name)
            return &e.value;
    }
    return nullptr;
}

} // namespace zedirezov::report
