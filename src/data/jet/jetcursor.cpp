#include "data/jet/jetformat.h"
#include "jetvalue_p.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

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
    return db.file.jetVersion() == 3 ? format::DataRowTableOffsetJet3 : format::DataRowTableOffsetJet4;
}

// What a page in the table's map holds instead of the table's rows.
QString foreignPage(const Bytes &b)
{
    const quint8 type = b.u8(0);
    if (type != format::PageData) {
        const QString code = u"页类型 0x%1"_s.arg(int(type), 2, 16, QChar(u'0'));
        switch (type) {
        case format::PageTableDef: return u"该页却不是数据页，而是表定义页（%1）"_s.arg(code);
        case format::PageIndexNode:
        case format::PageIndexLeaf: return u"该页却不是数据页，而是索引页（%1）"_s.arg(code);
        case format::PageUsageBitmap: return u"该页却不是数据页，而是页映射的位图页（%1）"_s.arg(code);
        default: return u"该页却不是数据页（%1）"_s.arg(code);
        }
    }
    if (std::equal(format::LongValueOwner.begin(), format::LongValueOwner.end(), b.data + format::DataOwnerOffset))
        return u"该页却是备注（长值）数据页"_s;
    const quint32 owner = b.u32(format::DataOwnerOffset);
    if (owner == 0)
        return u"该页却是页映射所在的页"_s;
    return u"该页却是另一张表（定义在第 %1 页）的数据页"_s.arg(owner);
}

bool isTablePage(const Bytes &b, const TableDef &def)
{
    return b.u8(0) == format::PageData && b.u32(format::DataOwnerOffset) == def.page;
}

// A data page of the table; throws DamagedPage for any other page, and for a
// row table longer than the page.
void loadDataPage(Shared &db, const TableDef &def, quint32 number, DataPage &out)
{
    out.bytes = db.file.page(number, def.page);
    const Bytes b = db.file.bytes(out.bytes, number);
    if (!isTablePage(b, def))
        throwDamaged(number);
    out.number = number;
    out.rows = b.u16(db.file.jetVersion() == 3 ? format::DataRowCountOffsetJet3 : format::DataRowCountOffsetJet4);
    if (rowTableOffset(db) + 2 * out.rows > b.size)
        throwDamaged(number);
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
    TableCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def, const QList<int> &wanted, bool strict)
        : m_strict(strict),
          m_db(std::move(db)),
          m_def(std::move(def)),
          m_wanted(wantedColumns(*m_def, wanted)),
          m_values(wanted.size()),
          m_pages(ownedPages(*m_db, *m_def))
    {}

    bool next() override
    {
        return namingDamage(m_db->file.path(), [this] { return nextRow(); });
    }

    QVariant value(int k) const override { return k >= 0 && k < int(m_values.size()) ? m_values[k] : QVariant(); }

    quint32 position() const override { return m_position; }
    QStringList damage() const override { return m_damage; }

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
        m_page = DataPage();
        m_slot = 0;
        while (m_pageIndex < m_pages.size()) {
            const quint32 number = m_pages[m_pageIndex++];
            // A page that holds none of the table's rows, or whose row table
            // cannot be read, is told and passed over; the other pages are read on.
            try {
                loadDataPage(*m_db, *m_def, number, m_page);
                return true;
            } catch (const DamagedPage &) {
                if (m_strict)
                    throw;
                m_page = DataPage();
                tellForeign(number);
            }
        }
        return false;
    }

    // A page of the table's map that holds none of its rows: what it holds instead.
    void tellForeign(quint32 number)
    {
        QString found;
        try {
            const QByteArray bytes = m_db->file.page(number, m_def->page);
            const Bytes b = m_db->file.bytes(bytes, number);
            if (!isTablePage(b, *m_def))
                found = foreignPage(b);
        } catch (const DamagedPage &) {}
        if (found.isEmpty())
            tell(number, u"在第 %2 页损坏，表 %3 在该页上的行未列出。"_s);
        else
            tell(number, u"在第 %2 页损坏：表 %3 的页映射列有该页，"_s + found + u"；该页上的行未列出。"_s);
    }

    // `what` holds %2 for the page and %3 for the table.
    void tell(quint32 page, const QString &what)
    {
        if (std::find(m_told.begin(), m_told.end(), page) != m_told.end())
            return;
        m_told.push_back(page);
        m_damage.append((u"数据库文件 %1 "_s + what)
                            .arg(QDir::toNativeSeparators(m_db->file.path()), QString::number(page), m_def->name));
    }

    bool m_strict;
    std::shared_ptr<Shared> m_db;
    std::shared_ptr<const TableDef> m_def;
    std::vector<const ColumnDef *> m_wanted;
    std::vector<QVariant> m_values;
    std::vector<quint32> m_pages;
    size_t m_pageIndex = 0;
    DataPage m_page;
    int m_slot = 0;
    quint32 m_position = 0;
    std::vector<quint32> m_told; // pages in m_damage
    QStringList m_damage;
};

} // namespace

std::unique_ptr<Cursor> makeCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def,
                                   const QList<int> &wanted, bool strict)
{
    return std::make_unique<TableCursor>(std::move(db), std::move(def), wanted, strict);
}

QVariantList readRow(Shared &db, const TableDef &def, quint32 position, const QList<int> &wanted)
{
    std::vector<QVariant> values(wanted.size());
    DataPage page;
    RowRef row;
    const int slot = int(position & 0xFF);
    // A page that is no longer the table's is damage, never rows gone quietly.
    loadDataPage(db, def, position >> 8, page);
    if (slot < page.rows && slotRow(db, page, slot, row))
        decodeRow(db, def, row, wantedColumns(def, wanted), values);
    return QVariantList(values.begin(), values.end());
}

} // namespace zedirezov::jet
