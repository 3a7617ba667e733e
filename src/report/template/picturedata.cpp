/*
 * Gets pictures out of template data. readPicture unwraps the hex text, the named entries and the
 * class-name header until only the picture file remains, and builds a ReportPicture from it.
 * decodePictureBytes recognises raw bytes by their first few and decodes them to an image. On
 * failure both return a null picture and write the reason to *problem, so that pointer must not be
 * null.
 */
#include "report/template/picturedata.h"

#include "propdata_p.h"

#include "common/imagelimits.h"

#include <QBuffer>
#include <QImageReader>

#include <QtEndian>

#include <optional>

namespace zedirezov::report {

QImage decodePictureBytes(QByteArrayView bytes, QString *problem)
{
    // Stays null when no signature matches, which leaves the detection to QImageReader.
    const char *format = nullptr;
    if (bytes.startsWith("BM"))
        format = "BMP";
    else if (bytes.startsWith("\xFF\xD8"))
        format = "JPEG";
    else if (bytes.startsWith("\x89PNG"))
        format = "PNG";
    else if (bytes.startsWith("GIF8"))
        format = "GIF";
    else if (bytes.startsWith(QByteArrayView("\0\0\1\0", 4)))
        format = "ICO";
    else if (bytes.startsWith(QByteArrayView("\1\0\0\0", 4)) || bytes.startsWith("\xD7\xCD\xC6\x9A")) {
        *problem = QStringLiteral("图元文件");
        return {};
    }
    // Wraps the caller's bytes without copying, so they must live until read() is done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A template may claim any size: refused before anything is allocated.
    const QSize size = reader.size();
    if (size.isValid() && exceedsImageLimit(size)) {
        *problem = imageTooLargeText(size);
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        *problem = QStringLiteral("无法识别的图片数据");
    return image;
}

namespace {

// The file a PropData value holds, and the graphic class that wrote it (empty for PNG);
// none, and *problem saying why, when it holds none.
std::optional<QByteArray> propPictureFile(QByteArrayView hex, QString *problem, QByteArray *className)
{
    const QList<PropEntry> entries = readPropData(hexToBytes(hex));
    // A PNG entry holds the bare file, without a class-name header, so className stays empty.
    if (const PropValue *png = findProp(entries, "PNG"))
        return png->bytes;
    const PropValue *data = findProp(entries, "Data");
    if (!data || data->type != PropValue::Binary || data->bytes.isEmpty()) {
        *problem = QStringLiteral("图片数据已损坏");
        return std::nullopt;
    }
    const QByteArray &payload = data->bytes;
    // The payload is a length byte, the class name, then the file: for "TBitmap" the 7 is followed
    // by seven letters and the rest starts at offset 8.
    const int nameLength = quint8(payload[0]);
    if (payload.size() < 1 + nameLength) {
        *problem = QStringLiteral("图片数据已损坏");
        return std::nullopt;
    }
    *className = payload.mid(1, nameLength);
    // A leading size is dropped only if it equals exactly what follows it: 1004 bytes that start
    // with the number 1000.
    QByteArrayView rest = QByteArrayView(payload).sliced(1 + nameLength);
    // Some graphic classes write their size first; others write the file directly.
    if (rest.size() >= 4 && qFromLittleEndian<quint32>(rest.data()) == quint32(rest.size() - 4))
        rest = rest.sliced(4);
    if (*className == "TMetafile") {
        *problem = QStringLiteral("图元文件");
        return std::nullopt;
    }
    return rest.toByteArray();
}

} // namespace

ReportPicture readPicture(QByteArrayView hex, QString *problem)
{
    QByteArray className;
    const std::optional<QByteArray> bytes = propPictureFile(hex, problem, &className);
    if (!bytes)
        return {};
    ReportPicture picture = ReportPicture::fromFile(*bytes, problem);
    // Names the graphic class in the message when the file was extracted but could not be used.
    if (picture.isNull() && !className.isEmpty())
        *problem = QStringLiteral("%1 (%2)").arg(*problem, QString::fromLatin1(className));
    return picture;
}

} // namespace zedirezov::report
