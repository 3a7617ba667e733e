#include "data/jet/jetformat.h"
#include "jetvalue_p.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <array>
#include <cmath>

namespace zedirezov::jet {

namespace {

// Where a row's parts are, once per row.
struct RowLayout
{
    int columnCount = 0; ///< columns stored in the row
    int maskAt = 0;
    int fixedAt = 0;
    int variableCount = 0;
    int limit = 0;                      ///< end of the data before the offset table
    std::array<int, 257> jet3Offsets{}; ///< Jet 3: resolved offsets, the last one eod
    int jet4Table = 0;                  ///< Jet 4: position of the eod entry
};

RowLayout layoutJet4(const Bytes &r, const TableDef &def)
{
    RowLayout l;
    l.columnCount = r.u16(0);
    l.fixedAt = 2;
    const int mask = (l.columnCount + 7) / 8;
    l.maskAt = r.size - mask;
    l.limit = l.maskAt;
    r.need(l.maskAt, mask);
    if (def.variableColumns > 0) {
        l.variableCount = r.u16(l.maskAt - 2);
        l.jet4Table = l.maskAt - 2 - 2 * (l.variableCount + 1);
        if (l.jet4Table < l.fixedAt)
            throwDamaged(r.page);
        l.limit = l.jet4Table;
    }
    return l;
}

// Jet 3 offsets are one byte; the jump table counts the passes over each
// multiple of 256, and may end with an unused entry.
RowLayout layoutJet3(const Bytes &r, const TableDef &def)
{
    RowLayout l;
    l.columnCount = r.u8(0);
    l.fixedAt = 1;
    const int mask = (l.columnCount + 7) / 8;
    l.maskAt = r.size - mask;
    l.limit = l.maskAt;
    r.need(l.maskAt, mask);
    if (def.variableColumns <= 0)
        return l;
    l.variableCount = r.u8(l.maskAt - 1);
    const int jumps = (r.size - 1) / 256;
    const int table = l.maskAt - 1 - jumps - 1; // entry 0; entry i at table - i
    const int eodAt = table - l.variableCount;
    if (eodAt < l.fixedAt)
        throwDamaged(r.page);
    const int used = std::min(jumps, eodAt / 256);
    int passed = 0;
    for (int i = 0; i <= l.variableCount; ++i) {
        while (passed < used && r.u8(l.maskAt - 2 - passed) == i)
            ++passed;
        l.jet3Offsets[i] = r.u8(table - i) + 256 * passed;
    }
    l.limit = eodAt;
    return l;
}

int variableOffset(const Bytes &r, const RowLayout &l, bool jet3, int entry)
{
    if (jet3)
        return l.jet3Offsets[entry];
    // Entry i sits just before the count, reversed; entry variableCount is eod.
    return r.u16(l.maskAt - 2 - 2 * (entry + 1));
}

QByteArray longValueBytes(Shared &db, const Bytes &v);

QVariant decodeText(Shared &db, const uchar *p, int n)
{
    return db.text.decode(p, n);
}

template <typename T>
T fixedValue(const Bytes &v)
{
    return v.raw<T>(0);
}

double numericValue(const Bytes &v, const ColumnDef &c)
{
    // Sign byte, then the unscaled 128-bit integer as four 32-bit words,
    // most significant first.
    v.need(0, 17);
    double magnitude = 0;
    for (int w = 0; w < 4; ++w)
        magnitude = magnitude * 4294967296.0 + double(v.u32(1 + 4 * w));
    const double value = magnitude / std::pow(10.0, std::min<int>(c.scale, 28));
    return (v.u8(0) & 0x80) ? -value : value;
}

QVariant decodeValue(Shared &db, const ColumnDef &c, const Bytes &v)
{
    switch (c.code) {
    case format::CodeByte: return int(v.u8(0));
    case format::CodeInteger: return int(fixedValue<qint16>(v));
    case format::CodeLongInteger: return int(fixedValue<qint32>(v));
    case format::CodeCurrency: return QVariant::fromValue(Currency{fixedValue<qint64>(v)});
    case format::CodeSingle: return fixedValue<float>(v);
    case format::CodeDouble: return fixedValue<double>(v);
    case format::CodeDateTime: return fromOleDate(fixedValue<double>(v));
    case format::CodeNumeric: return numericValue(v, c);
    case format::CodeGuid: {
        v.need(0, 16);
        const uchar *p = v.data;
        return QUuid(v.u32(0), v.u16(4), v.u16(6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    }
    case format::CodeText: return decodeText(db, v.data, v.size);
    case format::CodeMemo: {
        const QByteArray bytes = longValueBytes(db, v);
        return db.text.decode(reinterpret_cast<const uchar *>(bytes.constData()), int(bytes.size()));
    }
    case format::CodeOleObject: return longValueBytes(db, v);
    default: return QByteArray(reinterpret_cast<const char *>(v.data), v.size);
    }
}

// The 12-byte header of a memo or OLE value: the value follows it, or sits
// in one LVAL row, or in a chain of LVAL rows of (next pointer, data).
QByteArray longValueBytes(Shared &db, const Bytes &v)
{
    const quint32 head = v.u32(0);
    const qint64 length = head & format::LongValueLengthMask;
    const quint32 kind = head & format::LongValueTypeMask;
    // No value can be longer than the file; a claim beyond it is damage.
    if (length > qint64(db.file.pageCount()) * db.file.pageSize())
        throwDamaged(v.page);
    if (kind == format::LongValueInline) {
        v.need(format::LongValueHeaderLength, length);
        return QByteArray(reinterpret_cast<const char *>(v.data) + format::LongValueHeaderLength, length);
    }
    quint32 pointer = v.u32(4);
    quint32 referrer = v.page;
    if (kind == format::LongValueOneRow) {
        const RowRef row = rowAt(db, pointer, referrer);
        const Bytes b = row.bytes();
        b.need(0, length);
        return QByteArray(reinterpret_cast<const char *>(b.data), length);
    }
    if (kind != format::LongValueChain)
        throwDamaged(v.page);
    QByteArray data;
    QSet<quint32> seen;
    while (data.size() < length) {
        if (pointer == 0 || seen.contains(pointer))
            throwDamaged(referrer);
        seen.insert(pointer);
        const RowRef row = rowAt(db, pointer, referrer);
        const Bytes b = row.bytes();
        const quint32 next = b.u32(0);
        const qint64 take = std::min<qint64>(b.size - 4, length - data.size());
        data.append(reinterpret_cast<const char *>(b.data) + 4, take);
        pointer = next;
        referrer = row.number;
    }
    return data;
}

QVariant columnValue(Shared &db, const ColumnDef &c, const Bytes &r, const RowLayout &l, bool jet3)
{
    const int n = c.number;
    if (n >= l.columnCount)
        return c.code == format::CodeBoolean ? QVariant(false) : QVariant();
    const bool present = (r.data[l.maskAt + (n >> 3)] >> (n & 7)) & 1;
    if (c.code == format::CodeBoolean)
        return present;
    if (!present)
        return {};
    if (c.fixed) {
        const int at = l.fixedAt + c.fixedOffset;
        if (at + c.fixedSize > l.limit)
            throwDamaged(r.page);
        return decodeValue(db, c, Bytes{r.data + at, c.fixedSize, r.page});
    }
    if (c.varIndex >= l.variableCount)
        return {};
    const int start = variableOffset(r, l, jet3, c.varIndex);
    const int end = variableOffset(r, l, jet3, c.varIndex + 1);
    if (start < l.fixedAt || start > end || end > l.limit)
        throwDamaged(r.page);
    return decodeValue(db, c, Bytes{r.data + start, end - start, r.page});
}

} // namespace

void decodeRow(Shared &db, const TableDef &def, const RowRef &row, const std::vector<const ColumnDef *> &wanted,
               std::vector<QVariant> &values)
{
    const Bytes r = row.bytes();
    const bool jet3 = db.file.jetVersion() == 3;
    const RowLayout l = jet3 ? layoutJet3(r, def) : layoutJet4(r, def);
    for (size_t k = 0; k < wanted.size(); ++k)
        values[k] = wanted[k] ? columnValue(db, *wanted[k], r, l, jet3) : QVariant();
}

QDateTime fromOleDate(double days)
{
    // Before 1899-12-30 the whole days are negative and the time of day still
    // counts forward: -1.25 is 1899-12-29 06:00.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QDateTime();
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    if (ms >= 86400000) {
        ms = 0;
        whole += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(format::OleEpochYear, format::OleEpochMonth, format::OleEpochDay).addDays(qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

} // namespace zedirezov::jet
