/*
 * Finds the JPEG streams of an AVI clip inside its file and reads them back later without holding
 * the clip in memory. indexClipFrames() walks the clip's frame list once, checks the header of
 * each frame and records its place as a ClipFrame. ClipFrameReader opens the file again and works
 * from those places alone, so the file must stay as it was indexed. fragmentLength(), frame() and
 * copyFragment() have to agree on where missing Huffman tables go and how many bytes they add.
 */
#include "dicom/clipframes.h"

#include "common/failure.h"
#include "common/regularfile.h"
#include "dicom/jpegstream.h"
#include "dicom/mjpegclip.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

// A fragment's length is a 32-bit value and 0xFFFFFFFF means undefined: the largest even one.
constexpr quint64 kMaxFragmentLength = 0xFFFFFFFEu;
// A frame's markers before its scan are read growing to this at most (APPn segments are 64 KiB each).
constexpr qint64 kMaxFrameHeader = 4 * 1024 * 1024;
// Frames are copied in pieces of this size.
constexpr qint64 kCopyPiece = 1024 * 1024;

const QByteArray &standardHuffmanTablesSegment()
{
    // A frame header and a scan header without tables: the tables put in before the scan are the difference.
    static const QByteArray segment = [] {
        // SOI takes 2 bytes and the SOF0 segment 13, so SOS stands at offset 15, where mid() below
        // starts to cut. The length 29 is passed because the bytes contain zeros, at which a C
        // string would end.
        const QByteArray bare("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00"
                              "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\x00\xFF\xD9",
                              29);
        const QByteArray full = withStandardHuffmanTables(bare);
        return full.mid(15, full.size() - bare.size());
    }();
    return segment;
}

quint64 ClipFrame::fragmentLength() const
{
    // Summed in 64 bits: a stored size near 4 GiB plus the tables would wrap in 32, and
    // checkFrame() could not see that it is too large.
    const quint64 length = quint64(size) + (lacksHuffmanTables ? standardHuffmanTablesSegment().size() : 0);
    return length + (length & 1);
}

namespace {

QByteArray readFileAt(QFile &file, qint64 offset, qint64 size)
{
    return file.seek(offset) ? file.read(size) : QByteArray();
}

// The markers of the frame up to its first scan, read a little at a time.
JpegInfo inspectFrame(QFile &file, const AviFrame &frame, bool &isJpeg)
{
    // Each round reads again from the frame's start, four times as much: 4096, 16384 and so on up
    // to 4 MiB. A 10000-byte frame is read at 4096, then whole at 10000. A head shorter than asked
    // for means the file ended, so reading more would not help.
    qint64 want = qMin<qint64>(frame.size, 4096);
    for (;;) {
        const QByteArray head = readFileAt(file, frame.offset, want);
        isJpeg = head.startsWith("\xFF\xD8");
        const JpegInfo info = inspectJpeg(head);
        if (!isJpeg || info.ok() || head.size() < want || want >= qMin<qint64>(frame.size, kMaxFrameHeader))
            return info;
        want = qMin<qint64>(qMin<qint64>(frame.size, kMaxFrameHeader), want * 4);
    }
}

QString notMotionJpeg(const AviClip &clip)
{
    return u"视频编码为 %1，不是 Motion-JPEG"_s.arg(QString::fromLatin1(clip.codec).trimmed());
}

// Why the frame cannot be kept as JPEG Baseline beside the first; empty when it can.
QString checkFrame(qsizetype i, const JpegInfo &info, const JpegInfo &first, const ClipFrame &placed)
{
    if (!info.ok())
        return u"第 %1 帧：%2"_s.arg(i + 1).arg(info.error);
    if (!info.baseline)
        return u"第 %1 帧不是基线 JPEG"_s.arg(i + 1);
    if (info.components != 1 && info.components != 3)
        return u"第 %1 帧有 %2 个颜色分量"_s.arg(i + 1).arg(info.components);
    if (i > 0 && (info.width != first.width || info.height != first.height || info.components != first.components))
        return u"第 %1 帧的尺寸与第一帧不同"_s.arg(i + 1);
    // Measured with tables and padding: a stored size of 0xFFFFFFFF is odd and becomes
    // 0x100000000, which is refused, while 0xFFFFFFFE with its own tables just fits.
    if (placed.fragmentLength() > kMaxFragmentLength)
        return u"第 %1 帧超过 4 GB，DICOM 的一个片段容不下"_s.arg(i + 1);
    return {};
}

} // namespace

QString indexClipFrames(const AviClip &clip, const QString &path, ClipFrames &frames, JpegInfo &first)
{
    if (clip.frames.isEmpty())
        return notMotionJpeg(clip);
    QFile file;
    QString reason;
    if (!files::openRegularFile(file, path, &reason))
        return u"无法读取：%1"_s.arg(reason);
    frames.path = path;
    frames.frames.reserve(clip.frames.size());
    for (qsizetype i = 0; i < clip.frames.size(); ++i) {
        const AviFrame &stored = clip.frames.at(i);
        bool isJpeg = false;
        const JpegInfo info = inspectFrame(file, stored, isJpeg);
        if (!isJpeg)
            return notMotionJpeg(clip);
        // A negative scan start would wrap to a huge offset when made unsigned, hence the floor of
        // 0.
        const ClipFrame placed{stored.offset, stored.size, quint32(qMax<qsizetype>(info.scanStart, 0)),
                               !info.hasHuffmanTables};
        // Set before the check, since checkFrame() compares every later frame with it.
        if (i == 0)
            first = info;
        if (const QString why = checkFrame(i, info, first, placed); !why.isEmpty())
            return why;
        frames.frames.append(placed);
    }
    frames.width = first.width;
    frames.height = first.height;
    frames.components = first.components;
    return {};
}

// Only a reference to `frames` is kept: the caller's ClipFrames must outlive the reader.
ClipFrameReader::ClipFrameReader(const ClipFrames &frames) : m_frames(frames)
{
    QString reason;
    if (!files::openRegularFile(m_file, frames.path, &reason))
        throw Failure(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(frames.path), reason));
}

QByteArray ClipFrameReader::readAt(qint64 offset, qint64 size)
{
    QByteArray bytes = readFileAt(m_file, offset, size);
    // A short read without a device error means the file now ends before the frame does.
    if (bytes.size() != size)
        throw Failure(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(m_frames.path),
                                               m_file.error() == QFile::NoError ? u"文件在归档时变短了"_s
                                                                                : m_file.errorString()));
    return bytes;
}

QByteArray ClipFrameReader::frame(qsizetype index)
{
    const ClipFrame &f = m_frames.frames.at(index);
    QByteArray bytes = readAt(f.offset, f.size);
    if (f.lacksHuffmanTables)
        bytes.insert(f.scanStart, standardHuffmanTablesSegment());
    return bytes;
}

bool ClipFrameReader::copyRange(qint64 offset, qint64 size, QIODevice &out)
{
    // readAt() returns the full piece or throws, so each round advances; a size of 0 writes
    // nothing and succeeds.
    for (qint64 done = 0; done < size;) {
        const QByteArray piece = readAt(offset + done, qMin(kCopyPiece, size - done));
        if (out.write(piece) != piece.size())
            return false;
        done += piece.size();
    }
    return true;
}

bool ClipFrameReader::copyFragment(qsizetype index, QIODevice &out)
{
    const ClipFrame &f = m_frames.frames.at(index);
    // With its own tables a frame is copied whole by the first copyRange() and the second gets 0
    // bytes; otherwise the tables go between the two ranges.
    const qint64 split = f.lacksHuffmanTables ? f.scanStart : f.size;
    const QByteArray &tables = standardHuffmanTablesSegment();
    if (!copyRange(f.offset, split, out) || (f.lacksHuffmanTables && out.write(tables) != tables.size())
        || !copyRange(f.offset + split, qint64(f.size) - split, out))
        return false;
    const quint64 unpadded = quint64(f.size) + (f.lacksHuffmanTables ? tables.size() : 0);
    // One byte of padding goes out only when fragmentLength() rounded up: 1001 bytes become 1002,
    // 1000 stay as they are.
    return unpadded == f.fragmentLength() || out.write("", 1) == 1;
}

} // namespace zedirezov::dicom
