/*
 * Turns rows of QVariant values into Jet 4 row bytes and a table's column list into its definition
 * pages. The constructor fixes the layout that both depend on: offsets for fixed columns, indexes
 * for variable ones and an LvalStore for each memo or OLE column. Table::addRow() encodes a row in
 * full before addEncodedRow() places it on the current data page, and encoding may already send
 * long values to LVAL pages. Private::finish() writes the pages still open and bars further rows;
 * definitionPages() stores the row count, so it belongs after the last row.
 */
#include "jetwriter_p.h"

#include "common/failure.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace zedirezov::jetwriter {

namespace {

// Doubles as the test for a fixed column: 0 or more means fixed, -1 means variable length or
// unsupported.
int fixedSize(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean: return 0; // lives in the null mask only
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::LongInteger:
    case ColumnType::Single: return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime: return 8;
    default: return -1;
    }
}

bool isLongValue(ColumnType type)
{
    return type == ColumnType::Memo || type == ColumnType::OleObject;
}

bool isSupported(ColumnType type)
{
    return fixedSize(type) >= 0 || type == ColumnType::Text || type == ColumnType::Binary || isLongValue(type);
}

int lengthField(const Column &c)
{
    if (c.type == ColumnType::Boolean)
        return 1;
    if (fixedSize(c.type) > 0)
        return fixedSize(c.type);
    // The definition stores text length in bytes at two per character, so size 50 gives 100 and
    // the default 255 gives 510.
    if (c.type == ColumnType::Text)
        return 2 * (c.size > 0 ? c.size : 255);
    if (c.type == ColumnType::Binary)
        return c.size > 0 ? c.size : 255;
    return 0;
}

template <typename T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

Table::Private::Private(PageStore &pageStore, QString tableName, const QList<Column> &cols, bool isSystem)
    : store(&pageStore), name(std::move(tableName)), columns(cols), system(isSystem)
{
    if (columns.isEmpty() || columns.size() > 255)
        throw Failure(u"Table %1: 1 to 255 columns"_s.arg(name));
    // Allocated before any row exists, because every data page names this page as its owner.
    tdefPage = store->allocate();
    int variables = 0;
    for (int k = 0; k < columns.size(); ++k) {
        const Column &c = columns[k];
        if (!isSupported(c.type))
            throw Failure(u"Table %1: column %2 has a type the writer does not support"_s.arg(name, c.name));
        if (c.type == ColumnType::Text && c.size > 255)
            throw Failure(u"Table %1: text column %2 holds at most 255 characters"_s.arg(name, c.name));
        // Columns LongInteger, Text, Boolean, Double get fixed offsets 0 and 4 for the two
        // numbers, variable index 0 for the text, and a varBefore of 1 for the Boolean and the
        // Double; fixedLength ends at 12.
        ColumnLayout l{c, k, fixedSize(c.type) >= 0, 0, variables, 0};
        l.column.compress = c.compress && (c.type == ColumnType::Text || c.type == ColumnType::Memo);
        if (l.fixed) {
            l.fixedOffset = c.type == ColumnType::Boolean ? 0 : fixedLength;
            fixedLength += fixedSize(c.type);
        } else {
            l.varIndex = variables++;
            varColumns.append(k);
        }
        if (isLongValue(c.type)) {
            longColumns.append(k);
            lval.emplace(k, LvalStore(*store));
        }
        layout.append(l);
    }
    // One bit per column, rounded up to whole bytes: 8 columns need 1 byte, 9 need 2.
    maskLength = int((columns.size() + 7) / 8);
}

// Writes one value at its fixed offset and sets its mask bit. Numbers are converted first and
// checked afterwards; a value out of range throws, and the half-built row is dropped with the
// exception.
void Table::Private::encodeFixed(const ColumnLayout &c, const QVariant &v, char *fixed, QByteArray &mask) const
{
    const QString where = u"%1.%2"_s.arg(name, c.column.name);
    char *p = fixed + c.fixedOffset;
    bool ok = true;
    switch (c.column.type) {
    case ColumnType::Boolean:
        if (v.isNull() || !v.toBool())
            return; // false: the mask bit stays 0
        break;
    case ColumnType::Byte: {
        const int n = v.toInt(&ok);
        ok = ok && n >= 0 && n <= 255;
        *p = char(n);
        break;
    }
    case ColumnType::Integer: {
        const int n = v.toInt(&ok);
        ok = ok && n >= -32768 && n <= 32767;
        qToLittleEndian<qint16>(qint16(n), p);
        break;
    }
    case ColumnType::LongInteger: {
        const qlonglong n = v.toLongLong(&ok);
        // Read as 64 bits so that a number outside the 32-bit range is refused instead of being
        // cut down.
        ok = ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
        qToLittleEndian<qint32>(qint32(n), p);
        break;
    }
    case ColumnType::Single: qToLittleEndian<float>(v.toFloat(&ok), p); break;
    case ColumnType::Double: qToLittleEndian<double>(v.toDouble(&ok), p); break;
    case ColumnType::DateTime: qToLittleEndian<double>(dateValue(v, where), p); break;
    case ColumnType::Currency: qToLittleEndian<qint64>(currencyValue(v, where), p); break;
    default: break;
    }
    if (!ok)
        throw Failure(u"%1: value %2 does not fit the column"_s.arg(where, v.toString()));
    // A set bit means "not null", and for a Boolean it is the value itself. Column 10 is bit 2 of
    // byte 1.
    mask[c.number >> 3] = char(mask[c.number >> 3] | (1 << (c.number & 7)));
}

// Builds the row as column count, fixed area, variable data, end offset, variable offsets in
// reverse, variable count and null mask. Without variable columns the mask follows the fixed area
// directly.
QByteArray Table::Private::encodeRow(const QVariantList &values)
{
    if (values.size() != columns.size())
        throw Failure(
            u"Table %1: a row of %2 values for %3 columns"_s.arg(name).arg(values.size()).arg(columns.size()));
    QByteArray mask(maskLength, '\0');
    QByteArray row;
    row.reserve(1024);
    put<quint16>(row, quint16(columns.size()));
    row.append(QByteArray(fixedLength, '\0'));
    for (const ColumnLayout &c : std::as_const(layout)) {
        // A null fixed column keeps its zeroed bytes and a clear mask bit; the + 2 skips the
        // column count in front of the fixed area.
        if (c.fixed && (!values[c.number].isNull() || c.column.type == ColumnType::Boolean))
            encodeFixed(c, values[c.number], row.data() + 2, mask);
    }
    // No length check is needed here: 255 columns of 8 bytes come to 2 + 2040 + 32 = 2074 bytes,
    // about half a page.
    if (varColumns.isEmpty())
        return row + mask;

    std::vector<std::optional<QByteArray>> encoded(varColumns.size()); // by variable index
    QList<QPair<int, QByteArray>> longValues;
    // End offset, one offset per variable column, variable count and mask. With 3 variable columns
    // and a 1-byte mask that is 2 + 6 + 2 + 1 = 11 bytes.
    const qsizetype trailer = 2 + 2 * varColumns.size() + 2 + maskLength;
    const qsizetype fixedAndShort = row.size() + encodeShortValues(values, encoded, longValues) + trailer;
    // Refused before any long value is stored, so a refused row leaves no LVAL rows behind.
    if (fixedAndShort + 12 * longValues.size() > format::MaxRowLength)
        throw Failure(u"Table %1: a row of %2 bytes is longer than %3"_s.arg(name)
                          .arg(fixedAndShort + 12 * longValues.size())
                          .arg(format::MaxRowLength));
    // Memos stay in the row while it has room, in column order; the rest go to LVAL pages.
    qsizetype budget = format::MaxRowLength - fixedAndShort - 12 * longValues.size();
    // The 12-byte header of every long value is already taken off the budget, so keeping one in
    // the row costs just its data. With a limit of 1024 and a budget of 1500, memos of 1000, 600
    // and 400 bytes go inline, to LVAL and inline, leaving 100.
    for (const auto &[k, data] : std::as_const(longValues)) {
        if (data.size() <= inlineLimit && data.size() <= budget) {
            QByteArray value(12, '\0');
            qToLittleEndian<quint32>(quint32(data.size()) | format::LongValueInline, value.data());
            encoded[layout[k].varIndex] = value + data;
            budget -= data.size();
        } else {
            encoded[layout[k].varIndex] = lval.at(k).store(data);
        }
    }
    QList<quint16> offsets;
    offsets.reserve(varColumns.size());
    for (qsizetype v = 0; v < varColumns.size(); ++v) {
        // Offsets count from the start of the row, column count included. A null column gets the
        // same offset as whatever follows it, just like an empty value; the mask bit alone tells
        // the two apart.
        offsets.append(quint16(row.size()));
        if (encoded[v]) {
            const int k = varColumns[v];
            row.append(*encoded[v]);
            mask[k >> 3] = char(mask[k >> 3] | (1 << (k & 7)));
        }
    }
    put<quint16>(row, quint16(row.size())); // end of the variable data
    // Written last to first, so the offset of variable column 0 lies next to the count and can be
    // found by reading back from the row's end.
    for (auto it = offsets.crbegin(); it != offsets.crend(); ++it)
        put<quint16>(row, *it);
    put<quint16>(row, quint16(varColumns.size()));
    return row + mask;
}

// Fills `encoded` by variable index and returns the bytes of the text and binary values. Nulls
// stay unset. Memo and OLE data is only collected, since whether it can stay in the row depends on
// the size of everything else.
qsizetype Table::Private::encodeShortValues(const QVariantList &values, std::vector<std::optional<QByteArray>> &encoded,
                                            QList<QPair<int, QByteArray>> &longValues) const
{
    qsizetype bytes = 0;
    for (int k : std::as_const(varColumns)) {
        const QVariant &v = values[k];
        const Column &c = layout[k].column;
        if (v.isNull())
            continue;
        if (c.type == ColumnType::Text) {
            const QString text = v.toString();
            const int limit = c.size > 0 ? c.size : 255;
            // The limit counts UTF-16 units before encoding, so compression does not let a longer
            // text in.
            if (text.size() > limit)
                throw Failure(u"%1.%2: text longer than %3 characters"_s.arg(name, c.name).arg(limit));
            encoded[layout[k].varIndex] = encodeText(text, c.compress);
            bytes += encoded[layout[k].varIndex]->size();
        } else if (c.type == ColumnType::Binary) {
            const int limit = c.size > 0 ? c.size : 255;
            if (v.toByteArray().size() > limit)
                throw Failure(u"%1.%2: more than %3 bytes"_s.arg(name, c.name).arg(limit));
            encoded[layout[k].varIndex] = v.toByteArray();
            bytes += encoded[layout[k].varIndex]->size();
        } else {
            longValues.append({k, c.type == ColumnType::Memo ? encodeText(v.toString(), c.compress) : v.toByteArray()});
        }
    }
    return bytes;
}

// Fills one page at a time. When a row does not fit, the page is written for good and its
// remaining space is not used again. The new page takes the row unchecked, relying on the length
// limit kept by encodeRow().
void Table::Private::addEncodedRow(const QByteArray &row)
{
    if (!current || !current->fits(int(row.size()))) {
        if (current)
            store->put(currentPage, current->bytes());
        currentPage = store->allocate();
        QByteArray owner(4, '\0');
        qToLittleEndian<quint32>(quint32(tdefPage), owner.data());
        current = std::make_unique<RowPage>(owner);
        dataPages.append(currentPage);
    }
    current->add(row);
    ++rowCount;
}

// Writes the partly filled data page and the open LVAL page of each long column. A table without
// rows has no data page to write.
void Table::Private::finish()
{
    closed = true;
    if (current)
        store->put(currentPage, current->bytes());
    current.reset();
    for (auto &[number, lv] : lval)
        lv.finish();
}

// Builds one continuous stream of header, 25-byte column entries, names, long-value map pointers
// and an end mark, then cuts it into pages. No pages are allocated here, and bytes 4 to 7 of each
// returned page stay zero.
QList<QByteArray> Table::Private::definitionPages(quint32 ownMap, quint32 freeMap,
                                                  const QHash<int, QPair<quint32, quint32>> &lvMaps) const
{
    QByteArray s(63, '\0');
    // Valid until the first append to `s`, which may move the buffer; the length further down is
    // therefore written through s.data().
    char *h = s.data();
    h[0] = char(format::PageTableDef);
    h[1] = 0x01;
    qToLittleEndian<quint32>(format::StructureTag, h + 12);
    qToLittleEndian<quint32>(quint32(rowCount), h + 16);
    h[24] = 0x01;
    h[40] = char(system ? format::TableTypeSystem : format::TableTypeUser);
    qToLittleEndian<quint16>(quint16(columns.size()), h + 41);
    qToLittleEndian<quint16>(quint16(varColumns.size()), h + 43);
    qToLittleEndian<quint16>(quint16(columns.size()), h + 45);
    qToLittleEndian<quint32>(ownMap, h + 55);
    qToLittleEndian<quint32>(freeMap, h + 59);
    for (const ColumnLayout &c : layout) {
        QByteArray entry(25, '\0');
        entry[0] = char(c.column.type);
        qToLittleEndian<quint32>(format::StructureTag, entry.data() + 1);
        qToLittleEndian<quint16>(quint16(c.number), entry.data() + 5);
        // For a fixed column this is the number of variable columns defined before it, not an
        // index of its own.
        qToLittleEndian<quint16>(quint16(c.fixed ? c.varBefore : c.varIndex), entry.data() + 7);
        qToLittleEndian<quint16>(quint16(c.number), entry.data() + 9);
        qToLittleEndian<quint16>(format::DefaultSortOrder, entry.data() + 11); // General sort order, as Access writes
        entry[15] = char(0x02 | (c.fixed ? 0x01 : 0) | (system ? 0x10 : 0));
        entry[16] = char(c.column.compress ? 0x01 : 0);
        qToLittleEndian<quint16>(quint16(c.fixed ? c.fixedOffset : 0), entry.data() + 21);
        qToLittleEndian<quint16>(quint16(lengthField(c.column)), entry.data() + 23);
        s.append(entry);
    }
    for (const ColumnLayout &c : layout) {
        const QByteArray n = encodeText(c.column.name, false);
        // The prefix counts encoded bytes, not characters.
        put<quint16>(s, quint16(n.size()));
        s.append(n);
    }
    for (int k : longColumns) {
        put<quint16>(s, quint16(k));
        // A column missing from `lvMaps` gets two zero pointers.
        put<quint32>(s, lvMaps.value(k).first);
        put<quint32>(s, lvMaps.value(k).second);
    }
    s.append("\xff\xff", 2);
    // The total length is known once the end mark is in place, and it includes the header.
    qToLittleEndian<quint32>(quint32(s.size()), s.data() + 8);

    // The first page carries the 63-byte header; continuation pages an 8-byte one.
    QList<QByteArray> pages;
    pages.append(s.left(format::PageSize).leftJustified(format::PageSize, '\0'));
    int used = int(qMin<qsizetype>(s.size(), format::PageSize));
    // A stream of 5000 bytes puts 4096 on the first page and 904 on the second, after its 8-byte
    // header; the second then has 4096 - 912 - 8 = 3176 bytes free.
    for (qsizetype k = format::PageSize; k < s.size(); k += format::PageSize - 8) {
        QByteArray p(8, '\0');
        p[0] = char(format::PageTableDef);
        p[1] = 0x01;
        const QByteArray part = s.mid(k, format::PageSize - 8);
        used = 8 + int(part.size());
        pages.append((p + part).leftJustified(format::PageSize, '\0'));
    }
    // Free space: 0 on full pages, the rest on the last one.
    qToLittleEndian<quint16>(quint16(qMax(format::PageSize - used - 8, 0)), pages.last().data() + 2);
    return pages;
}

Table::Table(std::unique_ptr<Private> p) : d(std::move(p)) {}
// Defined here because unique_ptr needs the complete Private to delete it, and jetwriter.h merely
// declares that type.
Table::~Table() = default;
const QString &Table::name() const
{
    return d->name;
}
const QList<Column> &Table::columns() const
{
    return d->columns;
}
qint64 Table::rowCount() const
{
    return d->rowCount;
}

void Table::addRow(const QVariantList &values)
{
    if (d->closed)
        throw Failure(u"Table %1: the database was already written"_s.arg(d->name));
    // If encoding throws, the row count and the current data page are unchanged.
    d->addEncodedRow(d->encodeRow(values));
}

} // namespace zedirezov::jetwriter
