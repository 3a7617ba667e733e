#pragma once

// Files for the DICOM tests: JPEGs as the workstation and its clips hold them,
// a minimal RIFF AVI around given frames, and the encapsulated frames of a
// written object read back through DCMTK.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

// The DICOM tools (dcmdump, dciodvfy) are installed by scripts/install-deps.sh; only a build run by hand without them
// skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define TOOL_ABSENT(reason) QFAIL("the DICOM tools are required: " reason)
#else
#define TOOL_ABSENT(reason) QSKIP(reason)
#endif

namespace zedirezov::testing {

/// A picture with some structure, different for each `seed`.
inline QImage testPicture(int seed, QSize size = {160, 120})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 200, 90));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(10 + seed * 7 % 60, 20, 50, 40));
    painter.fillRect(QRect(0, size.height() - 12, size.width() * (seed % 5 + 1) / 6, 12), Qt::yellow);
    return image;
}

inline QByteArray jpegOf(const QImage &image, bool progressive = false, int quality = 85)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

/// The JPEG without its DHT segments, as many Motion-JPEG frames are stored.
inline QByteArray withoutHuffmanTables(const QByteArray &jpeg)
{
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && uchar(jpeg.at(pos)) == 0xFF && uchar(jpeg.at(pos + 1)) != 0xDA) {
        const int length = (uchar(jpeg.at(pos + 2)) << 8) | uchar(jpeg.at(pos + 3));
        if (uchar(jpeg.at(pos + 1)) != 0xC4)
            out += jpeg.mid(pos, 2 + length);
        pos += 2 + length;
    }
    return out + jpeg.mid(pos);
}

inline void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

inline QByteArray riffChunk(const char *fourcc, const QByteArray &data)
{
    QByteArray out(fourcc, 4);
    putU32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

/// A minimal AVI file: the main header (microseconds per frame), one video
/// stream of `codec` and the frames as "00dc" chunks in the movi list.
inline QByteArray aviOf(const QList<QByteArray> &frames, quint32 microsecondsPerFrame, QSize size,
                        const char *codec = "MJPG")
{
    QByteArray avih;
    for (quint32 v : {microsecondsPerFrame, 0u, 0u, 0u, quint32(frames.size()), 0u, 1u, 0u, quint32(size.width()),
                      quint32(size.height()), 0u, 0u, 0u, 0u})
        putU32(avih, v);
    QByteArray strh = QByteArray("vids", 4) + QByteArray(codec, 4);
    for (quint32 v : {0u, 0u, 0u, 1000u, 1000000000u / qMax(1u, microsecondsPerFrame), 0u, quint32(frames.size()), 0u,
                      0xFFFFFFFFu, 0u, 0u, 0u})
        putU32(strh, v);
    QByteArray strf;
    for (quint32 v : {40u, quint32(size.width()), quint32(size.height())})
        putU32(strf, v);
    strf += QByteArray("\x01\x00\x18\x00", 4) + QByteArray(codec, 4);
    for (int i = 0; i < 5; ++i)
        putU32(strf, 0);
    const QByteArray strl = riffChunk("LIST", "strl" + riffChunk("strh", strh) + riffChunk("strf", strf));
    const QByteArray hdrl = riffChunk("LIST", "hdrl" + riffChunk("avih", avih) + strl);
    QByteArray movi("movi");
    for (const QByteArray &frame : frames)
        movi += riffChunk("00dc", frame);
    return riffChunk("RIFF", "AVI " + hdrl + riffChunk("LIST", movi));
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The fragments of an object's encapsulated Pixel Data, the offset table left out.
inline QList<QByteArray> encapsulatedFrames(const QString &path)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {};
    DcmElement *element = nullptr;
    if (file.getDataset()->findAndGetElement(DCM_PixelData, element).bad())
        return {};
    auto *pixelData = static_cast<DcmPixelData *>(element);
    DcmPixelSequence *sequence = nullptr;
    E_TransferSyntax syntax = file.getDataset()->getOriginalXfer();
    if (pixelData->getEncapsulatedRepresentation(syntax, nullptr, sequence).bad() || !sequence)
        return {};
    QList<QByteArray> frames;
    for (unsigned long i = 1; i < sequence->card(); ++i) {
        DcmPixelItem *item = nullptr;
        Uint8 *data = nullptr;
        if (sequence->getItem(item, i).bad() || item->getUint8Array(data).bad())
            return {};
        frames.append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(item->getLength())));
    }
    return frames;
}

/// A text attribute of a written object, as DCMTK reads it (UTF-8).
inline QString attributeOf(const QString &path, const DcmTagKey &tag)
{
    DcmFileFormat file;
    OFString value;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {};
    file.getDataset()->findAndGetOFStringArray(tag, value);
    return QString::fromUtf8(value.c_str());
}

/// The output of a tool that ran and exited 0; empty text otherwise.
inline QString toolOutput(const QString &tool, const QStringList &arguments, QString *errors = nullptr)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

inline bool haveTool(const QString &tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

} // namespace zedirezov::testing
