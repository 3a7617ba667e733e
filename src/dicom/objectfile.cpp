#include "dicom/objectfile.h"

#include "common/failure.h"
#include "dicom/clipframes.h"
#include "dicom/dicomobject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <new>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

// A value's length is 32 bits, and 0xFFFFFFFF means undefined: the largest even one.
constexpr quint64 kMaxValueLength = 0xFFFFFFFEu;

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

void save(DcmFileFormat &file, const QString &path, E_TransferSyntax syntax, E_GrpLenEncoding groupLength)
{
    const OFCondition saved = file.saveFile(OFFilename(QFile::encodeName(path).constData()), syntax, EET_ExplicitLength,
                                            groupLength, EPD_withoutPadding, 0, 0, EWM_fileformat);
    if (saved.bad())
        cannotWrite(path, QString::fromLocal8Bit(saved.text()));
}

// A still or the report: held whole, written by DCMTK.
void writeWholeObject(const DicomObject &object, const QString &path, const QString &syntaxUid)
{
    const E_TransferSyntax syntax = DcmXfer(syntaxUid.toLatin1().constData()).getXfer();
    if (syntaxUid != object.transferSyntaxUid) {
        const OFCondition converted = object.file->getDataset()->chooseRepresentation(syntax, nullptr);
        if (converted.bad())
            cannotWrite(path, QString::fromLocal8Bit(converted.text()));
    }
    save(*object.file, path, syntax, EGL_recalcGL);
}

// Little Endian, written by hand after the header DCMTK wrote.
void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void putU64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian<quint64>(v, b);
    out.append(b, 8);
}

// The header of an element of a VR with a 32-bit length (OB, OV): tag, VR, two reserved bytes, length.
void putLongElement(QByteArray &out, const DcmTagKey &tag, const char *vr, quint32 length)
{
    putU16(out, tag.getGroup());
    putU16(out, tag.getElement());
    out.append(vr, 2).append(2, '\0');
    putU32(out, length);
}

void putItem(QByteArray &out, quint32 length)
{
    putU16(out, 0xFFFE);
    putU16(out, 0xE000);
    putU32(out, length);
}

void putSequenceDelimiter(QByteArray &out)
{
    putU16(out, 0xFFFE);
    putU16(out, 0xE0DD);
    putU32(out, 0);
}

void append(QFile &out, const QByteArray &bytes)
{
    if (out.write(bytes) != bytes.size())
        cannotWrite(out.fileName(), out.errorString());
}

// The Extended Offset Table (when the offsets need more than 32 bits) and the
// Pixel Data up to its first fragment: the Basic Offset Table, empty beside
// the extended one and for a single frame.
QByteArray encapsulatedHead(const ClipFrames &frames)
{
    QList<quint64> offsets;
    quint64 next = 0;
    for (const ClipFrame &frame : frames.frames) {
        offsets.append(next);
        next += 8 + frame.fragmentLength();
    }
    const bool extended = !offsets.isEmpty() && offsets.last() > 0xFFFFFFFFu;
    QByteArray head;
    if (extended) {
        putLongElement(head, DCM_ExtendedOffsetTable, "OV", quint32(8 * offsets.size()));
        for (quint64 offset : offsets)
            putU64(head, offset);
        putLongElement(head, DCM_ExtendedOffsetTableLengths, "OV", quint32(8 * offsets.size()));
        for (const ClipFrame &frame : frames.frames)
            putU64(head, frame.fragmentLength());
    }
    putLongElement(head, DCM_PixelData, "OB", 0xFFFFFFFFu);
    const bool basic = !extended && offsets.size() > 1;
    putItem(head, basic ? quint32(4 * offsets.size()) : 0);
    for (qsizetype i = 0; basic && i < offsets.size(); ++i)
        putU32(head, quint32(offsets.at(i)));
    return head;
}

// Pixel Data as JPEG Baseline fragments, one per frame, read from the clip's file one at a time.
void appendEncapsulated(QFile &out, const ClipFrames &frames)
{
    append(out, encapsulatedHead(frames));
    ClipFrameReader reader(frames);
    for (qsizetype i = 0; i < frames.frames.size(); ++i) {
        QByteArray item;
        putItem(item, quint32(frames.frames.at(i).fragmentLength()));
        append(out, item);
        if (!reader.copyFragment(i, out))
            cannotWrite(out.fileName(), out.errorString());
    }
    QByteArray end;
    putSequenceDelimiter(end);
    append(out, end);
}

quint64 nativeLength(const ClipFrames &frames)
{
    return quint64(frames.frames.size()) * quint64(frames.width) * quint64(frames.height) * quint64(frames.components);
}

// Pixel Data uncompressed, each frame decoded in its turn: RGB, or MONOCHROME2
// for one component; in Implicit VR Little Endian its header has no VR.
void appendNative(QFile &out, const ClipFrames &frames, bool implicitVr)
{
    const quint64 length = nativeLength(frames);
    QByteArray head;
    if (implicitVr) {
        putU16(head, DCM_PixelData.getGroup());
        putU16(head, DCM_PixelData.getElement());
        putU32(head, quint32(length + (length & 1)));
    } else {
        putLongElement(head, DCM_PixelData, "OB", quint32(length + (length & 1)));
    }
    append(out, head);
    const QImage::Format format = frames.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const qsizetype rowBytes = qsizetype(frames.width) * frames.components;
    ClipFrameReader reader(frames);
    for (qsizetype i = 0; i < frames.frames.size(); ++i) {
        const QImage image = QImage::fromData(reader.frame(i), "JPEG").convertToFormat(format);
        if (image.width() != frames.width || image.height() != frames.height)
            throw Failure(u"无法解码 %1 的第 %2 帧"_s.arg(QDir::toNativeSeparators(frames.path)).arg(i + 1));
        for (int y = 0; y < image.height(); ++y)
            append(out, QByteArray::fromRawData(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes));
    }
    if (length & 1)
        append(out, QByteArray(1, '\0'));
}

// A clip: the header data set through DCMTK, then its frames streamed from
// their file, so that a clip of gigabytes never is in memory.
void writeClipObject(const DicomObject &object, const QString &path, const QString &syntaxUid)
{
    const bool implicitVr = syntaxUid == QLatin1StringView(UID_LittleEndianImplicitTransferSyntax);
    const bool native = implicitVr || syntaxUid == QLatin1StringView(UID_LittleEndianExplicitTransferSyntax);
    if (!native && syntaxUid != QLatin1StringView(UID_JPEGProcess1TransferSyntax))
        cannotWrite(path, u"视频不能以传输语法 %1 写入"_s.arg(syntaxUid));
    const ClipFrames &frames = *object.frames;
    if (native && nativeLength(frames) > kMaxValueLength)
        throw Failure(u"无法以未压缩形式写入 %1：视频 %2 解压后有 %3 字节，超过 DICOM 像素数据的上限 4 GB"_s
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(frames.path))
                          .arg(nativeLength(frames)));
    DcmFileFormat header(*object.file);
    if (native && frames.components == 3)
        header.getDataset()->putAndInsertString(DCM_PhotometricInterpretation, "RGB");
    // No group lengths: the Pixel Data appended below would make them wrong.
    save(header, path,
         implicitVr   ? EXS_LittleEndianImplicit
             : native ? EXS_LittleEndianExplicit
                      : EXS_JPEGProcess1,
         EGL_withoutGL);
    QFile out(path);
    // The file DCMTK just wrote, never one made anew: removed meanwhile (a signal
    // ending the run), the frames must not make an object without its header.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        cannotWrite(path, out.errorString());
    if (native)
        appendNative(out, frames, implicitVr);
    else
        appendEncapsulated(out, frames);
    if (!out.flush())
        cannotWrite(path, out.errorString());
    out.close();
    if (out.error() != QFile::NoError)
        cannotWrite(path, out.errorString());
}

} // namespace

void writeObjectFile(const DicomObject &object, const QString &path, const QString &transferSyntaxUid)
{
    const QString syntaxUid = transferSyntaxUid.isEmpty() ? object.transferSyntaxUid : transferSyntaxUid;
    try {
        if (object.frames)
            writeClipObject(object, path, syntaxUid);
        else
            writeWholeObject(object, path, syntaxUid);
    } catch (const std::bad_alloc &) {
        cannotWrite(path, u"内存不足（%1）"_s.arg(QDir::toNativeSeparators(object.source)));
    }
}

} // namespace zedirezov::dicom
