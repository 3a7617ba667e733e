#pragma once

#include "common/failure.h"
#include "data/jet/jetdatabase.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <cstring>
#include <list>

namespace zedirezov::jet {

/// A damaged page found inside the reader. The reader's entry points turn it
/// into the Failure that names the file (damagedPageText()); its own text,
/// without the file, is only the last resort.
class DamagedPage : public Failure
{
public:
    explicit DamagedPage(quint32 page);
    quint32 page() const { return m_page; }

private:
    quint32 m_page;
};

/// Throws DamagedPage.
[[noreturn]] void throwDamaged(quint32 page);

/// The user's text for a damaged page of `path`.
QString damagedPageText(const QString &path, quint32 page);

/// The user's text for a file cut short: its size, the first page it lacks
/// and the size it needs at least.
QString truncatedText(const QString &path, qint64 size, quint32 firstMissing, qint64 atLeast);

/// Runs `read`, turning a damaged page into the DamagedFile naming `path`.
template <typename Read>
auto namingDamage(const QString &path, Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const DamagedPage &damage) {
        throw DamagedFile(damagedPageText(path, damage.page()));
    }
}

/// Bounds-checked little-endian access to one page (or a stream of pages):
/// every read outside the bytes throws the damaged-page failure.
struct Bytes
{
    const uchar *data = nullptr;
    int size = 0;
    quint32 page = 0; ///< named in the failure

    void need(qint64 offset, qint64 length) const
    {
        if (offset < 0 || length < 0 || offset + length > size)
            throwDamaged(page);
    }
    quint8 u8(qint64 offset) const
    {
        need(offset, 1);
        return data[offset];
    }
    quint16 u16(qint64 offset) const
    {
        need(offset, 2);
        return quint16(data[offset] | (data[offset + 1] << 8));
    }
    quint32 u32(qint64 offset) const
    {
        need(offset, 4);
        return quint32(data[offset]) | (quint32(data[offset + 1]) << 8) | (quint32(data[offset + 2]) << 16)
            | (quint32(data[offset + 3]) << 24);
    }
    template <typename T>
    T raw(qint64 offset) const
    {
        need(offset, sizeof(T));
        T value;
        std::memcpy(&value, data + offset, sizeof(T));
        return value;
    }
};

/// The database file read with positioned reads into a small page cache.
/// Never memory-mapped: a file that shrinks under a mapping kills the process.
class PageFile
{
public:
    /// Opens and checks the file; throws Failure with the user's text.
    explicit PageFile(const QString &path);

    QString path() const { return m_path; }
    int pageSize() const { return m_pageSize; }
    quint32 pageCount() const { return m_pageCount; }
    int jetVersion() const { return m_jetVersion; }
    const QByteArray &header() const { return m_header; } ///< page 0, obscured region decoded

    /// The page's bytes (implicitly shared, so they outlive eviction).
    /// A page beyond the end of the file, or cut off meanwhile, means the file
    /// is cut short (DamagedFile); page 0, or a page number no Jet file reaches,
    /// is damage at `referrer`.
    QByteArray page(quint32 number, quint32 referrer);
    Bytes bytes(const QByteArray &page, quint32 number) const
    {
        return {reinterpret_cast<const uchar *>(page.constData()), int(page.size()), number};
    }

private:
    void readHeader(const QString &path);
    void decodePage(QByteArray &page, quint32 number) const;
    void insert(quint32 number, const QByteArray &data);
    [[noreturn]] void throwTruncated(quint32 wanted);

    QString m_path;
    QFile m_file;
    int m_pageSize = 0;
    quint32 m_pageCount = 0;
    int m_jetVersion = 0;
    quint32 m_encodingKey = 0;
    QByteArray m_header;
    quint32 m_lastMiss = 0;

    // Least recently used first; the cache stays at a fixed number of pages.
    std::list<quint32> m_order;
    QHash<quint32, std::pair<QByteArray, std::list<quint32>::iterator>> m_cache;
};

} // namespace zedirezov::jet
