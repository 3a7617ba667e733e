/*
 * Finds the video frames of an AVI file by walking its tree of RIFF chunks and seeking past the
 * picture data. readAviClip() checks the file's start, then walkChunks() calls itself for lists,
 * hands header chunks to readHeaderChunk() and notes frame chunks, all through one shared Walk.
 * The stream headers have to come before the frames, because a chunk counts as a frame only once
 * the video stream's number is known.
 */
#include "dicom/mjpegclip.h"

#include "common/regularfile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

// The headers read whole: avih is 56 bytes, strh 56, strf of video 40 and a palette at most.
constexpr quint32 kMaxHeaderChunk = 64 * 1024;

// Gives 0 when the four bytes run past the end, so a short strh leaves the frame time unknown.
quint32 u32(const QByteArray &bytes, qsizetype i)
{
    return i + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + i) : 0;
}

struct Walk
{
    QFile &file;
    AviClip &clip;
    bool videoHeaderSeen = false;
    QByteArray videoStream; // "00" for stream 0: frames are "00dc" or "00db"
    int streamIndex = -1;
    double streamFrameTimeMs = 0; // from the video stream's dwScale/dwRate
};

QByteArray readAt(QFile &file, qint64 pos, qint64 size)
{
    return file.seek(pos) ? file.read(size) : QByteArray();
}

void readStreamHeader(Walk &w, const QByteArray &b)
{
    // Streams of other kinds count too, since chunk ids carry the stream's position: video as the
    // second stream gives "01" and frames "01dc".
    ++w.streamIndex;
    if (w.videoHeaderSeen || b.mid(0, 4) != "vids")
        return;
    w.videoHeaderSeen = true;
    w.videoStream = QByteArray::number(w.streamIndex).rightJustified(2, '0');
    w.clip.codec = b.mid(4, 4);
    const quint32 scale = u32(b, 20);
    const quint32 rate = u32(b, 24);
    // A rate of 30000 with a scale of 1001 gives 33.37 ms a frame.
    if (scale > 0 && rate > 0)
        w.streamFrameTimeMs = 1000.0 * scale / rate;
}

void readHeaderChunk(Walk &w, const QByteArray &id, qint64 body, quint32 size)
{
    // The size is the file's own claim, so it is bounded before that much is read into memory.
    if (size > kMaxHeaderChunk)
        return;
    const QByteArray b = readAt(w.file, body, size);
    if (id == "avih" && b.size() >= 40) {
        w.clip.frameTimeMs = u32(b, 0) / 1000.0;
        w.clip.width = int(u32(b, 32));
        w.clip.height = int(u32(b, 36));
    } else if (id == "strh" && b.size() >= 8) {
        readStreamHeader(w, b);
    } else if (id == "strf" && b.size() >= 20 && w.videoHeaderSeen && w.streamIndex == w.videoStream.toInt()) {
        // Four zero bytes name no codec, and the one from strh stays.
        const QByteArray compression = b.mid(16, 4);
        if (compression.count('\0') < 4)
            w.clip.codec = compression;
    }
}

bool isFrameChunk(const Walk &w, const QByteArray &id)
{
    return w.videoHeaderSeen && id.size() == 4 && id.left(2) == w.videoStream
        && (id.endsWith("dc") || id.endsWith("db"));
}

// The chunks between `begin` and `end`, lists walked into; false for a chunk
// that runs past its list or the file.
bool walkChunks(Walk &w, qint64 begin, qint64 end)
{
    for (qint64 pos = begin; pos + 8 <= end;) {
        const QByteArray header = readAt(w.file, pos, 8);
        if (header.size() < 8)
            return false;
        const QByteArray id = header.left(4);
        const quint32 size = u32(header, 4);
        const qint64 body = pos + 8;
        if (body + qint64(size) > end)
            return false;
        if (id == "LIST" || id == "RIFF") {
            // A list's data starts with its four-byte type, so its chunks begin four bytes in.
            if (size >= 4 && !walkChunks(w, body + 4, body + size))
                return false;
        } else if (isFrameChunk(w, id)) {
            if (size > 0)
                w.clip.frames.append({body, size});
        } else if (id == "avih" || id == "strh" || id == "strf") {
            readHeaderChunk(w, id, body, size);
        }
        // Chunks start at even distances, and the pad byte is not in the size: data at 100 of size
        // 7 puts the next header at 108.
        pos = body + size + (size & 1);
    }
    return true;
}

} // namespace

AviClip readAviClip(const QString &path)
{
    AviClip clip;
    QFile file;
    QString reason;
    if (!files::openRegularFile(file, path, &reason)) {
        clip.error = u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason);
        return clip;
    }
    const QByteArray start = file.read(12);
    if (start.size() < 12 || !start.startsWith("RIFF") || start.mid(8, 4) != "AVI ") {
        clip.error = u"no AVI file"_s;
        return clip;
    }
    Walk w{file, clip, false, {}, -1, 0};
    // The RIFF parts one after the other: "AVI " first, then an OpenDML file's "AVIX" parts.
    if (!walkChunks(w, 0, file.size()))
        clip.error = u"AVI 文件不完整"_s;
    else if (!w.videoHeaderSeen)
        clip.error = u"AVI 文件中没有视频"_s;
    else if (clip.frameTimeMs <= 0)
        clip.frameTimeMs = w.streamFrameTimeMs;
    return clip;
}

} // namespace zedirezov::dicom
