/*
 * Walks the data pages a table owns, slot by slot, and decodes only the wanted columns of live
 * rows. next() drives the scan: nextPage() finds the next page that still belongs to the table,
 * slotRow() resolves a slot and follows moved rows, and decodeRow() fills m_values. The position a
 * cursor reports goes to readRow(), which repeats the page and slot checks for that one row.
 */
#include "data/jet/jetformat.h"
#include "jetvalue_p.h"

namespace zedirezov::jet {

namespace {

// A moved row is reached through its pointer; Access moves a row once, so a
// longer chain of pointers is damage.
constexpr int MaxRowHops = 4;

struct DataPage
{
    QByteArray bytes;
    quint32 number = 0;
    int rows = 0;
};

int rowTableOffset(const Shared &db)
{
    return db.file.jetVersion() == 3 ? format::DataRowTableOffsetJet3
                                     : format::DataRowTableOffsetJet4;
}

// False for a page that holds none of the table's rows: a page of another
// table, or one freed but still in the map.
bool loadDataPage(Shared &db, const TableDef &def, quint32 number, DataPage &out)
{
    // The bytes are replaced even when the page is then rejected, while number and rows keep their
    // old values: use out only after true.
    out.bytes = db.file.page(number, def.page);
    const Bytes b = db.file.bytes(out.bytes, number);
    if (b.u8(0) != format::PageData || b.u32(format::DataOwnerOffset) != def.page)
        return false;
    out.number = number;
    out.rows = b.u16(db.file.jetVersion() == 3 ? format::DataRowCountOffsetJet3
                                               : format::DataRowCountOffsetJet4);
    // Each row has a two-byte entry: with Jet 4 and 3 rows the table ends at 14 + 6 = 20, which
    // must lie within the page.
    if (rowTableOffset(db) + 2 * out.rows > b.size)
        throwDamaged(number);
    return true;
}

RowRef followMoved(Shared &db, RowRef row)
{
    for (int hop = 0; hop < MaxRowHops; ++hop) {
        const quint32 pointer = row.bytes().u32(0);
        const RowRef target = rowAt(db, pointer, row.number);
        const Bytes page = db.file.bytes(target.page, target.number);
        // Pointer 0x00012305 means page 0x123, slot 5, whose Jet 4 entry sits at 14 + 2 * 5 = 24.
        // Only the pointer flag is tested, because a moved row's new copy carries the deleted flag
        // as well. That flag makes a scan skip the copy's own slot, so the row is not delivered
        // twice.
        const quint16 entry = page.u16(rowTableOffset(db) + 2 * int(pointer & 0xFF));
        if (!(entry & format::RowFlagPointer))
            return target;
        row = target;
    }
    throwDamaged(row.number);
}

/// The row in a slot of a data page, moved rows followed; false when deleted.
bool slotRow(Shared &db, const DataPage &page, int slot, RowRef &out)
{
    const Bytes b = db.file.bytes(page.bytes, page.number);
    const int table = rowTableOffset(db);
    int start = 0, end = 0;
    quint16 flags = 0;
    if (!rowSlot(b, table, slot, b.size, start, end, flags))
        return false;
    if (start < table + 2 * page.rows || start > end || end > b.size)
        throwDamaged(page.number);
    out = RowRef{page.bytes, page.number, start, end - start};
    if (flags & format::RowFlagPointer)
        out = followMoved(db, out);
    return true;
}

std::vector<const ColumnDef *> wantedColumns(const TableDef &def, const QList<int> &wanted)
{
    std::vector<const ColumnDef *> columns;
    // An index out of range keeps its place as a null pointer, so values stay aligned with the
    // list. The pointers reach into def, which must outlive them.
    for (int k : wanted)
        columns.push_back(k >= 0 && k < def.columns.size() ? &def.columns[k] : nullptr);
    return columns;
}

class TableCursor final : public Cursor
{
public:
    TableCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def,
                const QList<int> &wanted)
        : m_db(std::move(db)), m_def(std::move(def)),
          m_wanted(wantedColumns(*m_def, wanted)), m_values(wanted.size()),
          m_pages(ownedPages(*m_db, *m_def))
    {
    }

    bool next() override
    {
        return namingDamage(m_db->file.path(), [this] { return nextRow(); });
    }

    QVariant value(int k) const override
    {
        return k >= 0 && k < int(m_values.size()) ? m_values[k] : QVariant();
    }

    quint32 position() const override { return m_position; }

private:
    bool nextRow()
    {
        for (;;) {
            if (m_slot >= m_page.rows && !nextPage())
                return false;
            const int slot = m_slot++;
            RowRef row;
            if (!slotRow(*m_db, m_page, slot, row))
                continue;
            decodeRow(*m_db, *m_def, row, m_wanted, m_values);
            // This is the slot the scan reached, not where a moved row ended: page 0x123, slot 5
            // gives 0x12305. readRow() follows the move again.
            m_position = (m_page.number << 8) | quint32(slot);
            return true;
        }
    }

    bool nextPage()
    {
        while (m_pageIndex < m_pages.size()) {
            if (loadDataPage(*m_db, *m_def, m_pages[m_pageIndex++], m_page)) {
                m_slot = 0;
                return true;
            }
        }
        // An empty page has 0 rows, so a further next() comes back here and returns false again.
        m_page = DataPage();
        m_slot = 0;
        return false;
    }

    // Declaration order matters: m_wanted and m_pages are built from *m_def and *m_db, so these
    // two come first.
    std::shared_ptr<Shared> m_db;
    std::shared_ptr<const TableDef> m_def;
    std::vector<const ColumnDef *> m_wanted;
    std::vector<QVariant> m_values;
    std::vector<quint32> m_pages;
    size_t m_pageIndex = 0;
    DataPage m_page;
    int m_slot = 0;
    quint32 m_position = 0;
};

} // namespace

std::unique_ptr<Cursor> makeCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def,
                                   const QList<int> &wanted)
{
    return std::make_unique<TableCursor>(std::move(db), std::move(def), wanted);
}

QVariantList readRow(Shared &db, const TableDef &def, quint32 position, const QList<int> &wanted)
{
    // The values start as NULLs and stay so when the page has left the table or the slot is
    // deleted.
    std::vector<QVariant> values(wanted.size());
    DataPage page;
    RowRef row;
    const int slot = int(position & 0xFF);
    if (loadDataPage(db, def, position >> 8, page) && slot < page.rows
        && slotRow(db, page, slot, row))
        decodeRow(db, def, row, wantedColumns(def, wanted), values);
    return QVariantList(values.begin(), values.end());
}

} // namespace zedirezov::jet
