/*
 * Takes an AVI file apart into its coded video frames without decoding them. readAviClip() loads
 * the whole file and parseAviClip() checks its RIFF header; walkChunks() then goes through the
 * chunks, calling itself for lists and readChunk() for the rest. What they find is gathered
 * through one Walk, and order matters: the video stream's header must come before its format and
 * frames for these to be recognised.
 */
#include "dicom/mjpegclip.h"

#include "common/regularfile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

bool AviClip::isMotionJpeg() const
{
    if (frames.isEmpty())
        return false;
    for (const QByteArray &frame : frames) {
        if (!frame.startsWith("\xFF\xD8"))
            return false;
    }
    return true;
}

namespace {

quint32 u32(const QByteArray &bytes, qsizetype i)
{
    return i + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + i) : 0;
}

struct Walk
{
    const QByteArray &bytes;
    AviClip &clip;
    bool videoHeaderSeen = false;
    QByteArray videoStream; // "00" for stream 0: frames are "00dc" or "00db"
    int streamIndex = -1;
};

void readChunk(Walk &w, const QByteArray &id, qsizetype body, quint32 size)
{
    const QByteArray &b = w.bytes;
    // Forty bytes reach just to the end of the height, four bytes at offset 36.
    if (id == "avih" && size >= 40) {
        w.clip.frameTimeMs = u32(b, body) / 1000.0;
        w.clip.width = int(u32(b, body + 32));
        w.clip.height = int(u32(b, body + 36));
    } else if (id == "strh" && size >= 8) {
        // Streams of other kinds are counted too, because frame chunks carry the stream's number:
        // with sound as stream 0 and video as stream 1, the frames are "01dc" or "01db".
        ++w.streamIndex;
        if (!w.videoHeaderSeen && b.mid(body, 4) == "vids") {
            w.videoHeaderSeen = true;
            w.videoStream = QByteArray::number(w.streamIndex).rightJustified(2, '0');
            w.clip.codec = b.mid(body + 4, 4);
        }
    } else if (id == "strf" && size >= 20 && w.videoHeaderSeen && w.streamIndex == w.videoStream.toInt()) {
        const QByteArray compression = b.mid(body + 16, 4);
        // Four zero bytes name no codec, so the one from the stream header stays.
        if (compression.count('\0') < 4)
            w.clip.codec = compression;
    } else if (id.size() == 4 && id.left(2) == w.videoStream && (id.endsWith("dc") || id.endsWith("db"))) {
        // An empty chunk holds no picture, and kept as a frame it would make isMotionJpeg() false.
        if (size > 0)
            w.clip.frames.append(b.mid(body, size));
    }
}

// The chunks between `begin` and `end`, lists walked into; false for a chunk that runs past the file.
bool walkChunks(Walk &w, qsizetype begin, qsizetype end)
{
    for (qsizetype pos = begin; pos + 8 <= end;) {
        const QByteArray id = w.bytes.mid(pos, 4);
        const quint32 size = u32(w.bytes, pos + 4);
        const qsizetype body = pos + 8;
        if (body + qsizetype(size) > end)
            return false;
        if (id == "LIST" || id == "RIFF") {
            // The first four bytes of the body are the list's type, so its chunks start after
            // them.
            if (size >= 4 && !walkChunks(w, body + 4, body + size))
                return false;
        } else {
            readChunk(w, id, body, size);
        }
        // A chunk of odd size is followed by a padding byte its size leaves out: a body of 5 bytes
        // moves `pos` on by 8 + 5 + 1 = 14.
        pos = body + size + (size & 1);
    }
    return true;
}

} // namespace

AviClip parseAviClip(const QByteArray &bytes)
{
    AviClip clip;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "AVI ") {
        clip.error = u"no AVI file"_s;
        return clip;
    }
    Walk w{bytes, clip, false, {}, -1};
    if (!walkChunks(w, 0, bytes.size()))
        clip.error = u"AVI 文件不完整"_s;
    else if (!w.videoHeaderSeen)
        clip.error = u"AVI 文件中没有视频"_s;
    return clip;
}

AviClip readAviClip(const QString &path)
{
    QFile file;
    QString reason;
    if (!files::openRegularFile(file, path, &reason)) {
        AviClip clip;
        clip.error = u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason);
        return clip;
    }
    return parseAviClip(file.readAll());
}

} // namespace zedirezov::dicom
