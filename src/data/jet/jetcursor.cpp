#include "jetformat.h"
#include "jetvalue_p.h"

#include <array>

namespace zedirezov::jet {

namespace {

// A moved row is reached through its pointer; Access moves a row once, so a
// longer chain of pointers is damage.
constexpr int MaxRowHops = 4;

class TableCursor final : public Cursor
{
public:
    TableCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def,
                const QList<int> &wanted)
        : m_db(std::move(db)), m_def(std::move(def)), m_values(wanted.size())
    {
        for (int k : wanted)
            m_wanted.push_back(k >= 0 && k < m_def->columns.size() ? &m_def->columns[k] : nullptr);
        m_pages = ownedPages(*m_db, *m_def);
        const bool jet3 = m_db->file.jetVersion() == 3;
        m_rowCountOffset = jet3 ? format::DataRowCountOffsetJet3 : format::DataRowCountOffsetJet4;
        m_rowTable = jet3 ? format::DataRowTableOffsetJet3 : format::DataRowTableOffsetJet4;
    }

    bool next() override
    {
        for (;;) {
            if (m_slot >= m_rows && !nextPage())
                return false;
            const int slot = m_slot++;
            int start = 0, end = 0;
            quint16 flags = 0;
            const Bytes page = m_db->file.bytes(m_page, m_pageNumber);
            if (!rowSlot(page, m_rowTable, slot, page.size, start, end, flags))
                continue;
            if (start < m_rowTable + 2 * m_rows || start > end || end > page.size)
                throwDamaged(m_pageNumber);
            RowRef row{m_page, m_pageNumber, start, end - start};
            if (flags & format::RowFlagPointer)
                row = followMoved(row);
            decodeRow(*m_db, *m_def, row, m_wanted, m_values);
            return true;
        }
    }

    QVariant value(int k) const override
    {
        return k >= 0 && k < int(m_values.size()) ? m_values[k] : QVariant();
    }

private:
    bool nextPage()
    {
        while (m_pageIndex < m_pages.size()) {
            const quint32 number = m_pages[m_pageIndex++];
            m_page = m_db->file.page(number, m_def->page);
            const Bytes b = m_db->file.bytes(m_page, number);
            // A page of another table or a freed page in the map holds none of these rows.
            if (b.u8(0) != format::PageData || b.u32(format::DataOwnerOffset) != m_def->page)
                continue;
            m_pageNumber = number;
            m_rows = b.u16(m_rowCountOffset);
            m_slot = 0;
            if (m_rowTable + 2 * m_rows > b.size)
                throwDamaged(number);
            return true;
        }
        m_rows = m_slot = 0;
        return false;
    }

    RowRef followMoved(RowRef row) const
    {
        for (int hop = 0; hop < MaxRowHops; ++hop) {
            const Bytes b = row.bytes();
            const quint32 pointer = b.u32(0);
            const RowRef target = rowAt(*m_db, pointer, row.number);
            const Bytes page = m_db->file.bytes(target.page, target.number);
            const int slot = int(pointer & 0xFF);
            const quint16 entry = page.u16(m_rowTable + 2 * slot);
            if (!(entry & format::RowFlagPointer))
                return target;
            row = target;
        }
        throwDamaged(row.number);
    }

    std::shared_ptr<Shared> m_db;
    std::shared_ptr<const TableDef> m_def;
    std::vector<const ColumnDef *> m_wanted;
    std::vector<QVariant> m_values;
    std::vector<quint32> m_pages;
    size_t m_pageIndex = 0;
    QByteArray m_page;
    quint32 m_pageNumber = 0;
    int m_rows = 0;
    int m_slot = 0;
    int m_rowCountOffset = 0;
    int m_rowTable = 0;
};

} // namespace

std::unique_ptr<Cursor> makeCursor(std::shared_ptr<Shared> db, std::shared_ptr<const TableDef> def,
                                   const QList<int> &wanted)
{
    return std::make_unique<TableCursor>(std::move(db), std::move(def), wanted);
}

} // namespace zedirezov::jet
