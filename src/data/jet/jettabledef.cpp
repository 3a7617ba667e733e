#include "data/jet/jetformat.h"
#include "jettable_p.h"

#include <QSet>

#include <algorithm>

namespace zedirezov::jet {

namespace {

// A definition of 255 columns with names and indexes takes about 12 pages.
constexpr int MaxTableDefPages = 64;

const format::TableDefLayout &layoutOf(const PageFile &file)
{
    return file.jetVersion() == 3 ? format::TableDefJet3 : format::TableDefJet4;
}

// The definition as one stream: the whole first page, then each
// continuation page from its 8-byte header on.
QByteArray tableDefStream(PageFile &file, quint32 first)
{
    // A table's page comes from the catalog, whose definition is on page 2.
    QByteArray stream = file.page(first, format::CatalogTableDefPage);
    if (quint8(stream.at(0)) != format::PageTableDef)
        throwDamaged(first);
    QSet<quint32> seen{first};
    quint32 current = first;
    quint32 next = file.bytes(stream, first).u32(format::TableDefNextPageOffset);
    while (next != 0) {
        // The first page counts too, so a definition spans at most 64 pages, and a page that comes
        // up twice ends the walk instead of looping for ever.
        if (seen.contains(next) || seen.size() >= MaxTableDefPages)
            throwDamaged(current);
        seen.insert(next);
        const QByteArray page = file.page(next, current);
        // The page that held the pointer is blamed, because the target may be a sound page of
        // another kind.
        if (quint8(page.at(0)) != format::PageTableDef)
            throwDamaged(current);
        // The stream keeps the first page's page number for its failures.
        stream.append(page.constData() + format::TableDefContinuationHeader,
                      page.size() - format::TableDefContinuationHeader);
        current = next;
        next = file.bytes(page, next).u32(format::TableDefNextPageOffset);
    }
    return stream;
}

ColumnDef readColumn(const Bytes &b, qint64 at, const format::TableDefLayout &l)
{
    ColumnDef c;
    c.code = b.u8(at + l.colType);
    c.column.type = ColumnType(c.code);
    c.number = b.u16(at + l.colNumber);
    c.varIndex = b.u16(at + l.colVarIndex);
    c.fixed = (b.u8(at + l.colFlags) & format::ColumnFlagFixed) != 0;
    c.fixedOffset = b.u16(at + l.colFixedOffset);
    c.column.size = b.u16(at + l.colLength);
    c.precision = b.u8(at + l.colMisc);
    c.scale = b.u8(at + l.colMisc + 1);
    const int known = format::fixedLength(c.code);
    c.fixedSize = known >= 0 ? known : c.column.size;
    if (c.code == format::CodeBoolean) { // it lives in the null mask only
        c.fixed = true;
        c.column.size = 0;
    }
    return c;
}

} // namespace

TableDef readTableDef(Shared &db, quint32 page, const QString &name)
{
    const QByteArray stream = tableDefStream(db.file, page);
    const Bytes b = db.file.bytes(stream, page);
    const format::TableDefLayout &l = layoutOf(db.file);

    TableDef def;
    def.name = name;
    def.page = page;
    def.rowCount = b.u32(l.rowCount);
    def.variableColumns = b.u16(l.variableColumns);
    def.ownedMap = b.u32(l.ownedPagesMap);
    const int count = b.u16(l.columnCount);
    const qint64 indexes = b.u32(l.realIndexCount);
    if (indexes > 1000)
        throwDamaged(page);

    qint64 at = l.firstBlock + indexes * l.realIndexEntry;
    // Checking the whole column block first makes a bad count throw before reserve and the loop
    // act on it.
    b.need(at, qint64(count) * l.columnEntry);
    def.columns.reserve(count);
    for (int i = 0; i < count; ++i, at += l.columnEntry)
        def.columns.append(readColumn(b, at, l));
    // Names follow in the order of the column entries, so this must run before the sort. The
    // length counts bytes in both versions: 10 gives five UTF-16 units in Jet 4.
    for (ColumnDef &c : def.columns) {
        const int length = l.nameLengthSize == 1 ? b.u8(at) : b.u16(at);
        at += l.nameLengthSize;
        b.need(at, length);
        c.column.name = db.file.jetVersion() == 3 ? db.text.decodeCodePage(b.data + at, length)
                                                  : TextDecoder::fromUtf16Le(b.data + at, length);
        at += length;
    }
    // Numbers may have gaps: columns 0, 2 and 3 end up at indexes 0, 1 and 2.
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const ColumnDef &a, const ColumnDef &c) { return a.number < c.number; });
    return def;
}

bool rowSlot(const Bytes &page, int rowTable, int slot, int pageSize, int &start, int &end, quint16 &flags)
{
    const quint16 entry = page.u16(rowTable + 2 * slot);
    flags = entry & ~format::RowOffsetMask;
    if (flags & format::RowFlagDeleted)
        return false;
    start = entry & format::RowOffsetMask;
    end = slot == 0 ? pageSize : page.u16(rowTable + 2 * (slot - 1)) & format::RowOffsetMask;
    return true;
}

RowRef rowAt(Shared &db, quint32 pointer, quint32 referrer)
{
    // The low byte is the slot and the rest the page: 0x1203 is page 0x12, slot 3.
    const quint32 number = pointer >> 8;
    const int slot = int(pointer & 0xFF);
    RowRef row;
    row.number = number;
    row.page = db.file.page(number, referrer);
    const Bytes b = db.file.bytes(row.page, number);
    // A wrong page type is blamed on the pointer, hence the referrer; the later checks blame this
    // page itself.
    if (b.u8(0) != format::PageData)
        throwDamaged(referrer);
    const bool jet3 = db.file.jetVersion() == 3;
    const int rows = b.u16(jet3 ? format::DataRowCountOffsetJet3 : format::DataRowCountOffsetJet4);
    const int table = jet3 ? format::DataRowTableOffsetJet3 : format::DataRowTableOffsetJet4;
    if (slot >= rows || table + 2 * rows > b.size)
        throwDamaged(number);
    const quint16 entry = b.u16(table + 2 * slot);
    row.start = entry & format::RowOffsetMask;
    const int end = slot == 0 ? b.size : b.u16(table + 2 * (slot - 1)) & format::RowOffsetMask;
    // The row must lie behind the offset table and inside the page; an empty row passes.
    if (row.start < table + 2 * rows || end > b.size || row.start > end)
        throwDamaged(number);
    row.length = end - row.start;
    return row;
}

namespace {

// A map that names a page the file lacks: a file cut short, or a damaged map
// when no Jet file reaches that page.
[[noreturn]] void beyondTheEnd(Shared &db, qint64 page, quint32 map)
{
    if (page <= qint64(format::MaxPageNumber))
        (void)db.file.page(quint32(page), map);
    throwDamaged(map);
}

// Inline map: the first page, then one bit per page from it on.
void markInline(Shared &db, const RowRef &map, quint32 count, std::vector<bool> &owned)
{
    const Bytes b = map.bytes();
    const quint32 first = b.u32(1);
    for (qint64 i = 0; i < qint64(b.size - 5) * 8; ++i) {
        if (!(b.data[5 + (i >> 3)] & (1 << (i & 7))))
            continue;
        if (first + i >= count)
            beyondTheEnd(db, first + i, map.number);
        owned[first + i] = true;
    }
}

// Reference map: entry k names a bitmap page for the k-th run of pages.
void markReferenced(Shared &db, const RowRef &map, quint32 count, std::vector<bool> &owned)
{
    const Bytes b = map.bytes();
    const qint64 perPage = format::pagesPerBitmapPage(db.file.pageSize());
    for (int k = 0; 1 + 4 * (k + 1) <= b.size; ++k) {
        const quint32 bitmapPage = b.u32(1 + 4 * k);
        if (bitmapPage == 0)
            continue;
        const QByteArray bitmap = db.file.page(bitmapPage, map.number);
        if (quint8(bitmap.at(0)) != format::PageUsageBitmap)
            throwDamaged(map.number);
        const auto *bits = reinterpret_cast<const uchar *>(bitmap.constData()) + format::UsageBitmapPageHeader;
        for (qint64 i = 0; i < perPage; ++i) {
            if (!(bits[i >> 3] & (1 << (i & 7))))
                continue;
            if (k * perPage + i >= count)
                beyondTheEnd(db, k * perPage + i, bitmapPage);
            owned[k * perPage + i] = true;
        }
    }
}

} // namespace

std::vector<quint32> ownedPages(Shared &db, const TableDef &def)
{
    // A page named twice, or pages out of order, still come once and ascending.
    const quint32 count = db.file.pageCount();
    std::vector<bool> owned(count, false);
    const RowRef map = rowAt(db, def.ownedMap, def.page);
    const quint8 type = map.bytes().u8(0);
    if (type == format::UsageMapInline)
        markInline(db, map, count, owned);
    else if (type == format::UsageMapReference)
        markReferenced(db, map, count, owned);
    else
        throwDamaged(map.number);
    std::vector<quint32> pages;
    for (quint32 p = 0; p < count; ++p)
        if (owned[p])
            pages.push_back(p);
    return pages;
}

} // namespace zedirezov::jet
