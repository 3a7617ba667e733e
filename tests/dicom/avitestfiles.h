#pragma once

// AVI files of any size for the clip tests, written a frame at a time: the
// headers with the timing asked for, and OpenDML's layout when asked (the
// first RIFF part "AVI ", then "AVIX" parts, each movi list followed by its
// ix00 standard index, a super index in the stream's header list).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSize>
#include <QtEndian>

namespace zedirezov::testing {

struct AviHeader
{
    quint32 microsecondsPerFrame = 40000; ///< the main header's; 0 for none
    quint32 scale = 1;                    ///< the stream header's dwScale/dwRate
    quint32 rate = 25;
    QSize size{160, 120};
    QByteArray codec = "MJPG";
    qint64 partBytes = 0; ///< an OpenDML file of RIFF parts of about this size; 0 for one part
};

class AviWriter
{
public:
    AviWriter(const QString &path, AviHeader header) : m_file(path), m_header(std::move(header))
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        beginPart("AVI ");
        writeHeaders();
        beginMovi();
    }

    /// Appends a frame as a "00dc" chunk.
    void add(const QByteArray &frame)
    {
        if (m_header.partBytes > 0 && m_file.pos() - m_partStart > m_header.partBytes) {
            endPart();
            beginPart("AVIX");
            beginMovi();
        }
        m_partFrames.append({m_file.pos() + 8, quint32(frame.size())});
        write(chunkHeader("00dc", quint32(frame.size())) + frame
              + (frame.size() % 2 ? QByteArray(1, '\0') : QByteArray()));
        ++m_frames;
    }

    /// Closes the last part and fills in the counts; false when a write failed.
    bool finish()
    {
        endPart();
        patch(m_totalFramesAt, u32(m_frames));
        patch(m_lengthAt, u32(m_frames));
        patch(m_odmlFramesAt, u32(m_frames));
        QByteArray entries;
        for (const auto &[offset, size, frames] : m_superIndex.first(qMin<qsizetype>(m_superIndex.size(), 64)))
            entries += u64(offset) + u32(size) + u32(frames);
        patch(m_superIndexAt,
              u32(quint32(qMin<qsizetype>(m_superIndex.size(), 64))) + QByteArray("00dc", 4) + QByteArray(12, '\0')
                  + entries);
        m_file.close();
        return m_ok && m_file.error() == QFile::NoError;
    }

private:
    static QByteArray u16(quint16 v)
    {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        return QByteArray(b, 2);
    }
    static QByteArray u32(quint32 v)
    {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        return QByteArray(b, 4);
    }
    static QByteArray u64(quint64 v)
    {
        char b[8];
        qToLittleEndian<quint64>(v, b);
        return QByteArray(b, 8);
    }
    static QByteArray chunkHeader(const char *id, quint32 size) { return QByteArray(id, 4) + u32(size); }
    static QByteArray chunk(const char *id, const QByteArray &data)
    {
        return chunkHeader(id, quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    }

    void write(const QByteArray &bytes) { m_ok = m_ok && m_file.write(bytes) == bytes.size(); }
    void patch(qint64 at, const QByteArray &bytes)
    {
        const qint64 end = m_file.pos();
        m_ok = m_ok && m_file.seek(at) && m_file.write(bytes) == bytes.size() && m_file.seek(end);
    }

    void beginPart(const char *type)
    {
        m_partStart = m_file.pos();
        write(chunkHeader("RIFF", 0) + QByteArray(type, 4));
    }

    void beginMovi()
    {
        m_moviStart = m_file.pos();
        write(chunkHeader("LIST", 0) + "movi");
    }

    void endPart()
    {
        patch(m_moviStart + 4, u32(quint32(m_file.pos() - m_moviStart - 8)));
        if (m_header.partBytes > 0)
            writeStandardIndex();
        patch(m_partStart + 4, u32(quint32(m_file.pos() - m_partStart - 8)));
        m_partFrames.clear();
    }

    // ix00: where each frame of the part is, from a base offset.
    void writeStandardIndex()
    {
        const qint64 base = m_partFrames.isEmpty() ? 0 : m_partFrames.first().first;
        QByteArray index = u16(2) + QByteArray(1, '\0') + QByteArray(1, '\x01') + u32(quint32(m_partFrames.size()))
            + QByteArray("00dc", 4) + u64(quint64(base)) + u32(0);
        for (const auto &[offset, size] : m_partFrames)
            index += u32(quint32(offset - base)) + u32(size);
        m_superIndex.append({m_file.pos(), quint32(index.size() + 8), quint32(m_partFrames.size())});
        write(chunk("ix00", index));
    }

    void writeHeaders()
    {
        const AviHeader &h = m_header;
        QByteArray avih = u32(h.microsecondsPerFrame) + u32(0) + u32(0) + u32(0x10);
        avih += u32(0) + u32(0) + u32(1) + u32(0) + u32(quint32(h.size.width())) + u32(quint32(h.size.height()))
            + QByteArray(16, '\0');
        QByteArray strh = QByteArray("vids", 4) + h.codec.left(4) + u32(0) + u32(0) + u32(0) + u32(h.scale)
            + u32(h.rate) + u32(0);
        const qsizetype lengthInStrh = strh.size();
        strh += u32(0) + u32(0) + u32(0xFFFFFFFFu) + u32(0) + QByteArray(8, '\0');
        QByteArray strf = u32(40) + u32(quint32(h.size.width())) + u32(quint32(h.size.height())) + u16(1) + u16(24)
            + h.codec.left(4) + QByteArray(20, '\0');
        const QByteArray indx = u16(4) + QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(20, '\0')
            + QByteArray(16 * 64, '\0');
        const QByteArray strl = "strl" + chunk("strh", strh) + chunk("strf", strf) + chunk("indx", indx);
        const QByteArray odml = "odml" + chunk("dmlh", QByteArray(248, '\0'));
        const QByteArray hdrl = "hdrl" + chunk("avih", avih) + chunk("LIST", strl) + chunk("LIST", odml);
        const qint64 hdrlAt = m_file.pos();
        // Places inside hdrl: the list's header (8), "hdrl", avih (8 + 56), LIST strl header (8), "strl", strh header
        // (8).
        const qint64 strhAt = hdrlAt + 8 + 4 + 8 + 56 + 8 + 4 + 8;
        m_totalFramesAt = hdrlAt + 8 + 4 + 8 + 16;
        m_lengthAt = strhAt + lengthInStrh;
        const qint64 indxAt = strhAt + strh.size() + 8 + strf.size() + 8;
        m_superIndexAt = indxAt + 4;
        m_odmlFramesAt = indxAt + indx.size() + 8 + 4 + 8;
        write(chunk("LIST", hdrl));
    }

    QFile m_file;
    AviHeader m_header;
    bool m_ok = false;
    qint64 m_partStart = 0;
    qint64 m_moviStart = 0;
    qint64 m_totalFramesAt = 0;
    qint64 m_lengthAt = 0;
    qint64 m_superIndexAt = 0;
    qint64 m_odmlFramesAt = 0;
    quint32 m_frames = 0;
    QList<std::pair<qint64, quint32>> m_partFrames;
    struct SuperEntry
    {
        qint64 offset;
        quint32 size;
        quint32 frames;
    };
    QList<SuperEntry> m_superIndex;
};

} // namespace zedirezov::testing
