#include "rtfbuilder_p.h"

#include "report/rtf/richpicture.h"

#include <QTextCharFormat>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace zedirezov::report::rtf {

namespace {

quint32 u32(const QByteArray &data, qsizetype at)
{
    return at >= 0 && at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0;
}

quint16 u16(const QByteArray &data, qsizetype at)
{
    return at >= 0 && at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : 0;
}

bool isBitmapHeader(const QByteArray &data, qsizetype at)
{
    const quint32 size = u32(data, at);
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// A device-independent bitmap is a BMP file without its 14-byte file header: the header
// says where the pixels start, after the bitmap header, its colour masks and its palette.
QImage fromDib(const QByteArray &dib)
{
    if (!isBitmapHeader(dib, 0))
        return {};
    const quint32 headerSize = u32(dib, 0);
    const bool core = headerSize == 12;
    const int bits = core ? u16(dib, 10) : u16(dib, 14);
    const quint32 compression = core ? 0 : u32(dib, 16);
    quint32 colours = core ? 0 : u32(dib, 32);
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    const quint32 masks = headerSize == 40 && (compression == 3 || compression == 6) ? (compression == 3 ? 12 : 16) : 0;
    const quint32 offset = 14 + headerSize + masks + colours * (core ? 3 : 4);
    QByteArray file("BM");
    char field[4];
    qToLittleEndian<quint32>(quint32(14 + dib.size()), field);
    file.append(field, 4);
    file.append(4, '\0');
    qToLittleEndian<quint32>(offset, field);
    file.append(field, 4);
    return QImage::fromData(file + dib, "BMP");
}

// A device-dependent bitmap: rows of pixels from the top, each widthBytes long. Only the
// formats that need no device palette can be shown: black and white, 24 and 32 bits.
QImage fromDdb(const PictureData &p)
{
    const int bytesPerRow = p.widthBytes > 0 ? p.widthBytes : (p.width * p.bitsPerPixel + 15) / 16 * 2;
    if (p.width <= 0 || p.height <= 0 || p.width > 20000 || p.height > 20000
        || qint64(bytesPerRow) * p.height > p.bytes.size())
        return {};
    QImage::Format format = QImage::Format_Invalid;
    if (p.bitsPerPixel == 1)
        format = QImage::Format_Mono;
    else if (p.bitsPerPixel == 24)
        format = QImage::Format_BGR888;
    else if (p.bitsPerPixel == 32)
        format = QImage::Format_RGB32;
    if (format == QImage::Format_Invalid)
        return {};
    QImage image(p.width, p.height, format);
    if (format == QImage::Format_Mono)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int copy = std::min<int>(bytesPerRow, int(image.bytesPerLine()));
    for (int y = 0; y < p.height; ++y)
        memcpy(image.scanLine(y), p.bytes.constData() + qsizetype(y) * bytesPerRow, size_t(copy));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Where the bitmap of a metafile record that draws one starts (from the record's start), or -1.
qsizetype wmfBitmapOffset(quint16 function)
{
    switch (function) {
    case 0x0F43: return 28; // StretchDIBits
    case 0x0B41: return 26; // DIBStretchBlt
    case 0x0940: return 22; // DIBBitBlt
    case 0x0D33: return 24; // SetDIBitsToDevice
    default: return -1;
    }
}

// A Windows metafile that holds a bitmap (how pictures are often pasted): the largest
// bitmap it draws. Drawings of lines and shapes are not read.
QImage fromWmf(const QByteArray &wmf)
{
    qsizetype at = u32(wmf, 0) == 0x9AC6CDD7u ? 22 : 0; // a placeable header first
    at += qsizetype(u16(wmf, at + 2)) * 2;
    QImage best;
    while (at + 6 <= wmf.size()) {
        const qsizetype length = qsizetype(u32(wmf, at)) * 2;
        const quint16 function = u16(wmf, at + 4);
        if (length < 6 || function == 0)
            break;
        const qsizetype offset = wmfBitmapOffset(function);
        if (offset > 0 && isBitmapHeader(wmf, at + offset) && at + length <= wmf.size()) {
            const QImage image = fromDib(wmf.mid(at + offset, length - offset));
            if (!image.isNull() && qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
                best = image;
        }
        at += length;
    }
    return best;
}

// An enhanced metafile's bitmaps, drawn by StretchDIBits records: the largest.
QImage fromEmf(const QByteArray &emf)
{
    QImage best;
    qsizetype at = 0;
    while (at + 8 <= emf.size()) {
        const quint32 type = u32(emf, at);
        const qsizetype length = u32(emf, at + 4);
        if (length < 8 || length % 4 != 0 || at + length > emf.size())
            break;
        if (type == 81) { // EMR_STRETCHDIBITS
            const quint32 header = u32(emf, at + 48), headerLength = u32(emf, at + 52);
            const quint32 bits = u32(emf, at + 56), bitsLength = u32(emf, at + 60);
            if (header + headerLength <= length && bits + bitsLength <= length) {
                const QImage image = fromDib(emf.mid(at + header, headerLength) + emf.mid(at + bits, bitsLength));
                if (!image.isNull() && qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
                    best = image;
            }
        }
        if (type == 14) // EMR_EOF
            break;
        at += length;
    }
    return best;
}

} // namespace

QImage decodePicture(const PictureData &p, QString *problem)
{
    QImage image;
    switch (p.kind) {
    case PictureKind::Png: image = QImage::fromData(p.bytes, "PNG"); break;
    case PictureKind::Jpeg: image = QImage::fromData(p.bytes, "JPEG"); break;
    case PictureKind::DeviceIndependent: image = fromDib(p.bytes); break;
    case PictureKind::DeviceDependent: image = fromDdb(p); break;
    case PictureKind::Metafile: image = fromWmf(p.bytes); break;
    case PictureKind::EnhancedMetafile: image = fromEmf(p.bytes); break;
    case PictureKind::Unknown: break;
    }
    if (image.isNull() && problem) {
        *problem = p.kind == PictureKind::Metafile || p.kind == PictureKind::EnhancedMetafile
            ? u"RTF 中的图元文件图片只显示其中的位图，这张没有位图"_s
            : p.kind == PictureKind::Unknown ? u"RTF 中有不支持的图片格式"_s
                                             : u"RTF 中有损坏的图片"_s;
    }
    return image;
}

QSizeF printedSize(const PictureData &p, const QSize &imageSize)
{
    // Without a goal size a bitmap prints a pixel a pixel at 96 dpi; a metafile's own size is in 0.01 mm.
    const bool metafile = p.kind == PictureKind::Metafile || p.kind == PictureKind::EnhancedMetafile;
    auto own = [&](int given, int pixels) {
        if (metafile && given > 0)
            return given / 100.0 / 25.4 * 96.0;
        return double(pixels > 0 ? pixels : std::max(0, given));
    };
    const double width = p.goalWidth > 0 ? p.goalWidth / 15.0 : own(p.width, imageSize.width());
    const double height = p.goalHeight > 0 ? p.goalHeight / 15.0 : own(p.height, imageSize.height());
    const double scaleX = p.scaleX > 0 ? p.scaleX / 100.0 : 1.0;
    const double scaleY = p.scaleY > 0 ? p.scaleY / 100.0 : 1.0;
    // A page is the most a picture can take: damaged sizes must not make a document without end.
    return QSizeF(std::clamp(width * scaleX, 0.0, 4000.0), std::clamp(height * scaleY, 0.0, 4000.0));
}

} // namespace zedirezov::report::rtf

namespace zedirezov::report::rtf {

void Builder::startPicture()
{
    flushText();
    if (state().destination != Destination::Text || state().hidden) {
        state().destination = Destination::Skip;
        return;
    }
    state().destination = Destination::Picture;
    m_picture = PictureData();
    m_pictureDepth = depth();
}

void Builder::addPictureHex(char byte)
{
    int value = -1;
    if (byte >= '0' && byte <= '9')
        value = byte - '0';
    else if (byte >= 'a' && byte <= 'f')
        value = byte - 'a' + 10;
    else if (byte >= 'A' && byte <= 'F')
        value = byte - 'A' + 10;
    if (value < 0)
        return; // blanks and line breaks between the digits
    if (m_picture.highNibble < 0) {
        m_picture.highNibble = value;
        return;
    }
    m_picture.bytes.append(char(m_picture.highNibble * 16 + value));
    m_picture.highNibble = -1;
}

// The picture stands in the text as one character, in the paragraph or table cell it was met in.
void Builder::insertPicture()
{
    m_pictureDepth = 0;
    PictureData picture = std::exchange(m_picture, PictureData());
    if (state().destination != Destination::Text || state().hidden)
        return;
    QString problem;
    QImage image = decodePicture(picture, &problem);
    const QSizeF size = printedSize(picture, image.size());
    if (image.isNull()) {
        // It keeps its room, so that the text around it stands where the designer saw it.
        if (!m_warnings.contains(problem))
            m_warnings.append(problem);
        if (size.isEmpty())
            return;
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    if (size.isEmpty())
        return;
    if (state().inTable)
        enterTableCell();
    else
        leaveTable();
    if (!m_blockStarted)
        applyBlockFormat(state());
    richpicture::install(m_document);
    QTextCharFormat format = charFormat(state()); // the line keeps the text's height around it
    format.merge(richpicture::format(image, size));
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    m_lastWasParagraph = false;
}

} // namespace zedirezov::report::rtf
