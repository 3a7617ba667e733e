#include "data/jet/pagefile.h"

#include "common/failure.h"
#include "common/regularfile.h"
#include "data/jet/jetformat.h"

#include <QDir>
#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace zedirezov::jet {

namespace {

constexpr int CachePages = 128;
// A Jet file holds at most 2 GB: a page number beyond that is a damaged
// pointer, not a file cut short.
constexpr qint64 MaxFileBytes = qint64(1) << 31;
constexpr quint32 ReadAheadPages = 16;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Pages of a database with a non-zero encoding key are RC4-encoded, each
// with the key (encoding key XOR page number).
void rc4(QByteArray &data, quint32 key32)
{
    const std::array<quint8, 4> key{quint8(key32), quint8(key32 >> 8), quint8(key32 >> 16), quint8(key32 >> 24)};
    std::array<quint8, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    auto *p = reinterpret_cast<quint8 *>(data.data());
    for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        p[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

} // namespace

void throwDamaged(quint32 page)
{
    throw DamagedPage(page);
}

DamagedPage::DamagedPage(quint32 page) : Failure(u"数据库文件在第 %1 页损坏。"_s.arg(page)), m_page(page) {}

QString damagedPageText(const QString &path, quint32 page)
{
    return u"数据库文件 %1 在第 %2 页损坏。"_s.arg(native(path)).arg(page);
}

QString truncatedText(const QString &path, qint64 size, quint32 firstMissing, qint64 atLeast)
{
    return u"数据库文件 %1 不完整（已截断）：只有 %2 字节，从第 %3 页起缺失，应至少有 %4 字节。"_s.arg(native(path))
        .arg(size)
        .arg(firstMissing)
        .arg(atLeast);
}

PageFile::PageFile(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw Failure(u"%1 是文件夹，不是数据库文件。"_s.arg(native(path)));
    if (!info.exists())
        throw Failure(u"数据库文件 %1 不存在。"_s.arg(native(path)));
    QString reason;
    // Only a regular file, opened without waiting: a fifo or /dev/zero named
    // dir.fy would block the reader or never end.
    if (!files::openRegularFile(m_file, path, &reason))
        throw Failure(u"数据库文件 %1 无法打开：%2。"_s.arg(native(path), reason));
    readHeader(path);
}

void PageFile::readHeader(const QString &path)
{
    using namespace format;
    const qint64 size = m_file.size();
    if (size == 0)
        throw Failure(u"数据库文件 %1 是空的。"_s.arg(native(path)));
    m_header = m_file.read(PageSizeJet4);
    const auto *h = reinterpret_cast<const uchar *>(m_header.constData());
    const bool jet = m_header.size() >= HeaderTrailerOffset && h[0] == PageHeader
        && std::memcmp(h, HeaderMagic.data(), HeaderMagic.size()) == 0
        && std::memcmp(h + HeaderEngineOffset, HeaderEngineName, HeaderEngineNameLength) == 0;
    if (!jet)
        throw Failure(u"%1 不是 Jet 数据库。"_s.arg(native(path)));
    const quint8 version = h[HeaderVersionOffset];
    if (version != VersionJet3 && version != VersionJet4)
        throw Failure(u"%1 是 Jet 4 之后的 Access 格式，无法读取。"_s.arg(native(path)));
    m_jetVersion = version == VersionJet3 ? 3 : 4;
    m_pageSize = version == VersionJet3 ? PageSizeJet3 : PageSizeJet4;
    // Pages 0 to 2 (header, page map, catalog) are always there; a page cut
    // inside is missing as a whole.
    if (size < 3 * qint64(m_pageSize) || size % m_pageSize != 0) {
        const qint64 whole = size / m_pageSize;
        throw DamagedFile(truncatedText(path, size, quint32(whole), std::max<qint64>(3, whole + 1) * m_pageSize));
    }
    m_pageCount = quint32(std::min<qint64>(size / m_pageSize, MaxPageNumber + 1));
    m_header.truncate(m_pageSize);

    const int obscured = version == VersionJet3 ? HeaderObscuredLengthJet3 : HeaderObscuredLengthJet4;
    auto *w = reinterpret_cast<quint8 *>(m_header.data());
    for (int i = 0; i < obscured; ++i)
        w[HeaderObscuredOffset + i] ^= HeaderKeystream[i];
    m_encodingKey = bytes(m_header, 0).u32(HeaderEncodingKeyOffset);
}

void PageFile::throwTruncated(quint32 wanted)
{
    // The size now: another program may have cut the file while it was open.
    const qint64 size = QFileInfo(m_path).size();
    throw DamagedFile(truncatedText(m_path, size, quint32(size / m_pageSize), (qint64(wanted) + 1) * m_pageSize));
}

QByteArray PageFile::page(quint32 number, quint32 referrer)
{
    if (number == 0 || (qint64(number) + 1) * m_pageSize > MaxFileBytes)
        throwDamaged(referrer);
    if (number >= m_pageCount)
        throwTruncated(number);
    auto hit = m_cache.find(number);
    if (hit != m_cache.end()) {
        m_order.splice(m_order.end(), m_order, hit->second);
        return hit->first;
    }
    // A scan reads pages in ascending order: after two neighbouring misses,
    // read the following pages with the same call.
    quint32 run = number == m_lastMiss + 1 ? std::min<quint32>(ReadAheadPages, m_pageCount - number) : 1;
    m_lastMiss = number + run - 1;
    QByteArray block(qsizetype(run) * m_pageSize, Qt::Uninitialized);
    // Another program may shrink the file meanwhile: a short read of the page
    // asked for is a file cut short; of the pages read ahead, they are left.
    const qint64 got = m_file.seek(qint64(number) * m_pageSize) ? m_file.read(block.data(), block.size()) : -1;
    if (got < m_pageSize)
        throwTruncated(number);
    if (got < block.size()) {
        run = quint32(got / m_pageSize);
        block.truncate(qsizetype(run) * m_pageSize);
        m_lastMiss = number + run - 1;
    }
    QByteArray first;
    for (quint32 i = 0; i < run; ++i) {
        QByteArray data = run == 1 ? block : block.mid(qsizetype(i) * m_pageSize, m_pageSize);
        decodePage(data, number + i);
        if (i == 0)
            first = data;
        insert(number + i, data);
    }
    return first;
}

void PageFile::insert(quint32 number, const QByteArray &data)
{
    // Read-ahead can meet a page that is cached already; adding it again would leave a second
    // entry in m_order.
    if (m_cache.contains(number))
        return;
    if (m_cache.size() >= CachePages) {
        m_cache.remove(m_order.front());
        m_order.pop_front();
    }
    m_order.push_back(number);
    m_cache.insert(number, {data, std::prev(m_order.end())});
}

void PageFile::decodePage(QByteArray &page, quint32 number) const
{
    // The test is on the file's key, not on the XOR result, so a page whose number equals the key
    // is still decoded.
    if (m_encodingKey != 0)
        rc4(page, m_encodingKey ^ number);
}

} // namespace zedirezov::jet
