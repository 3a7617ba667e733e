/*
 * Puts finished bytes onto numbered pages: PageStore keeps or streams whole pages, RowPage packs
 * rows into one data page, and LvalStore spreads long values over such pages. Page numbers are
 * handed out by allocate() before the contents are known, so put() may come later and in another
 * order. LvalStore::store() reserves rows, fills them and then flushes the pages that are no
 * longer current. LvalStore::finish() has to follow the last store(), or the page still open never
 * reaches the PageStore.
 */
#include "jetwriter_p.h"

#include "common/failure.h"

#include <QDir>
#include <QSaveFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace zedirezov::jetwriter {

namespace {

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw Failure(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

PageStore::PageStore(const QString &streamPath)
{
    if (streamPath.isEmpty())
        return;
    m_file.setFileName(streamPath);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        cannotWrite(streamPath, m_file.errorString());
}

void PageStore::put(int page, const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() == format::PageSize && page < m_nextPage);
    if (!streaming()) {
        m_pages[page] = bytes;
        return;
    }
    // Pages arrive out of order, so each write seeks to its own position: page 3 starts at byte 3
    // * 4096 = 12288.
    if (!m_file.seek(qint64(page) * format::PageSize) || m_file.write(bytes) != bytes.size())
        cannotWrite(m_file.fileName(), m_file.errorString());
}

void PageStore::complete(const QString &path)
{
    if (streaming()) {
        m_file.close();
        return;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        cannotWrite(path, out.errorString());
    const QByteArray blank(format::PageSize, '\0');
    for (int page = 0; page < m_nextPage; ++page) {
        // A page that was allocated but never put is written as zeros, which keeps later pages at
        // page number times page size.
        const auto it = m_pages.find(page);
        out.write(it == m_pages.end() ? blank : it->second);
    }
    // QSaveFile remembers a failed write, so commit() also reports errors from the loop above; on
    // failure an existing file at the path stays as it was.
    if (!out.commit())
        cannotWrite(path, out.errorString());
}

bool RowPage::fits(int length) const
{
    // The extra 2 bytes are the row's entry in the offset table; add() does not check again, so
    // callers ask here first.
    return m_rows.size() < format::MaxRowsPerPage && freeSpace() >= length + 2;
}

int RowPage::add(QByteArray row)
{
    m_used += int(row.size()) + 2;
    m_rows.append(std::move(row));
    return int(m_rows.size()) - 1;
}

QByteArray RowPage::bytes() const
{
    QByteArray page(format::PageSize, '\0');
    char *p = page.data();
    p[0] = char(format::PageData);
    p[1] = 0x01;
    qToLittleEndian<quint16>(quint16(freeSpace()), p + 2);
    memcpy(p + 4, m_owner.constData(), 4);
    qToLittleEndian<quint16>(quint16(m_rows.size()), p + 12);
    // Rows are packed downwards from the page's end, row 0 last in the page.
    int end = format::PageSize;
    for (int k = 0; k < m_rows.size(); ++k) {
        // Rows of 100 and 50 bytes start at 4096 - 100 = 3996 and 3996 - 50 = 3946.
        const int start = end - int(m_rows[k].size());
        memcpy(p + start, m_rows[k].constData(), m_rows[k].size());
        qToLittleEndian<quint16>(quint16(start), p + format::DataPageHeader + 2 * k);
        end = start;
    }
    return page;
}

LvalStore::Slot LvalStore::slot(int length)
{
    auto it = m_open.find(m_current);
    if (it == m_open.end() || !it->second.fits(length)) {
        m_current = m_store->allocate();
        it = m_open
                 .emplace(m_current,
                          RowPage(QByteArray(reinterpret_cast<const char *>(format::LongValueOwner.data()), 4)))
                 .first;
        m_pageNumbers.append(m_current);
    }
    // The row is reserved as zeros of its final length, so filling it later does not change the
    // page's free space.
    return {m_current, it->second.add(QByteArray(length, '\0'))};
}

QByteArray LvalStore::store(const QByteArray &data)
{
    if (data.size() >= (1 << 24))
        throw Failure(u"A long value holds at most 16 MB"_s);
    QByteArray ref(12, '\0');
    if (data.size() <= format::LvalRowMax) {
        const Slot s = slot(int(data.size()));
        m_open.at(s.page).row(s.row) = data;
        qToLittleEndian<quint32>(quint32(data.size()) | format::LongValueOneRow, ref.data());
        qToLittleEndian<quint32>(pgRow(s.page, s.row), ref.data() + 4);
    } else {
        // Reserve every link of the chain first, so each can point to the next.
        QList<Slot> links;
        // Two full chunks plus 10 bytes give three links, the last row being 4 + 10 bytes long.
        for (qsizetype k = 0; k < data.size(); k += format::LvalChunk)
            links.append(slot(4 + int(qMin<qsizetype>(format::LvalChunk, data.size() - k))));
        for (qsizetype k = 0; k < links.size(); ++k) {
            QByteArray &row = m_open.at(links[k].page).row(links[k].row);
            const quint32 next = k + 1 < links.size() ? pgRow(links[k + 1].page, links[k + 1].row) : 0;
            qToLittleEndian<quint32>(next, row.data());
            memcpy(row.data() + 4, data.constData() + k * format::LvalChunk, row.size() - 4);
        }
        qToLittleEndian<quint32>(quint32(data.size()), ref.data());
        qToLittleEndian<quint32>(pgRow(links[0].page, links[0].row), ref.data() + 4);
    }
    flushClosed();
    return ref;
}

// Must run after the rows are filled: a chain can leave several pages behind, and writing one
// earlier would store its zeros.
void LvalStore::flushClosed()
{
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (it->first == m_current) {
            ++it;
            continue;
        }
        m_store->put(it->first, it->second.bytes());
        it = m_open.erase(it);
    }
}

void LvalStore::finish()
{
    // With no current page, flushClosed() writes the last open page too.
    m_current = -1;
    flushClosed();
}

} // namespace zedirezov::jetwriter
