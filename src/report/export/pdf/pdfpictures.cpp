/*
 * Gets pictures into a PDF by swapping them after the pages are painted. withPlaceholders() copies
 * the wanted pages, enters each opaque picture in m_pictures and leaves a tiny image carrying its
 * index; once those pages are painted, replaceIn() reads the index back out of each image object
 * and writes the JPEG there. Both calls must go to the same PdfPictures, since the index means
 * nothing without its list, and the painting between them must be lossless or the marks can't be
 * recognised.
 */
#include "pdfpictures_p.h"

#include "pdfobjects_p.h"

#include "report/render/preparedreport.h"

#include <QtEndian>

namespace zedirezov::report {

namespace {

// A placeholder is an image of 3 x 1 pixels holding a mark and its number, which no picture
// of a report looks like; painted without loss, QPdfWriter writes its pixels as they are.
constexpr QRgb PlaceholderMark = 0x5AA55A;

QImage placeholder(int index)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, PlaceholderMark);
    // The index is split over red and green, so it has 16 bits: 300 is stored as red 1, green 44
    // and read back as (1 << 8) | 44. The fixed blue is one more check on the mark.
    image.setPixel(1, 0, qRgb(index >> 8, index & 0xff, 0x5A));
    image.setPixel(2, 0, PlaceholderMark);
    return image;
}

// Pictures with transparency stay with the painter, because the object written in a placeholder's
// place is a plain JPEG without a mask.
bool opaque(const ReportPicture &picture)
{
    return !picture.isNull() && !picture.hasAlphaChannel();
}

// The index a placeholder's image object stands for, or -1 when it is no placeholder.
int placeholderIndex(QByteArrayView body)
{
    const QList<QRgb> rgb = pdfImagePixels(body, 3, 1);
    if (rgb.isEmpty() || rgb[0] != PlaceholderMark || rgb[2] != PlaceholderMark || qBlue(rgb[1]) != 0x5A)
        return -1;
    return (qRed(rgb[1]) << 8) | qGreen(rgb[1]);
}

// The item split as the renderer paints it (fill, picture, frame), the picture placed
// where it lands and clipped where the item's rect clips it.
void splitPicture(const PreparedItem &item, const QImage &stand, QList<PreparedItem> *out)
{
    const QRectF target = pictureTarget(item);
    // Keeps the fill and the shadow; the two items after it clear their shadowWidth so that the
    // shadow isn't painted again over the picture.
    PreparedItem under = item;
    under.picture = {};
    under.frame.lines = 0;
    out->append(under);
    PreparedItem picture = item;
    picture.brush = Qt::NoBrush;
    picture.fill = QColor();
    picture.frame.lines = 0;
    picture.frame.shadowWidth = 0;
    picture.rect = target;
    picture.stretched = true;
    picture.keepAspectRatio = false;
    picture.center = false;
    picture.picture = ReportPicture(stand);
    // The half pixel forgives rounding: in a rect ending at 100, a target ending at 100.4 shrinks
    // to 99.9 and needs no clip, while one ending at 101 does. A clip the item already has is
    // narrowed, not replaced.
    if (!item.rect.contains(target.adjusted(0.5, 0.5, -0.5, -0.5)))
        picture.clip = item.clip.isValid() ? item.clip & item.rect : item.rect;
    out->append(picture);
    // Appended last, so that the frame's lines lie above the picture.
    if (item.frame.lines && item.frame.width > 0) {
        PreparedItem over = item;
        over.picture = {};
        over.brush = Qt::NoBrush;
        over.fill = QColor();
        over.frame.shadowWidth = 0;
        out->append(over);
    }
}

// The JPEG's frame header: precision, height, width, components; false when there is none.
bool jpegFrame(const QByteArray &jpeg, int *marker, int *precision, QSize *size, int *components)
{
    if (!jpeg.startsWith("\xFF\xD8"))
        return false;
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (uchar(jpeg[at]) != 0xFF)
            return false;
        const int type = uchar(jpeg[at + 1]);
        if (type == 0xFF) { // fill bytes
            ++at;
            continue;
        }
        const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        // C4, C8 and CC lie within the range of frame markers but don't start a frame.
        const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
        if (frame && at + 10 <= jpeg.size()) {
            *marker = type;
            *precision = uchar(jpeg[at + 4]);
            *size = QSize(qFromBigEndian<quint16>(jpeg.constData() + at + 7),
                          qFromBigEndian<quint16>(jpeg.constData() + at + 5));
            *components = uchar(jpeg[at + 9]);
            return true;
        }
        // Scan data follows DA, so no header can be found by stepping further. A length counts its
        // own two bytes, hence less than 2 is malformed.
        if (type == 0xDA || length < 2)
            return false;
        // A segment at 2 with length 16 puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

} // namespace

// The size has to match because imageObject() writes that size, not the file's, into the
// dictionary. *components may be set even when the result is false.
bool PdfPictures::embeddable(const QByteArray &jpeg, const QSize &size, int *components)
{
    int marker = 0;
    int precision = 0;
    QSize frameSize;
    if (!jpegFrame(jpeg, &marker, &precision, &frameSize, components))
        return false;
    // Huffman-coded baseline, extended or progressive, as every PDF reader decodes them.
    return (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && precision == 8 && frameSize == size
        && (*components == 1 || *components == 3);
}

// Gives one index per cacheKey, so a picture used repeatedly is listed once.
int PdfPictures::pictureFor(const ReportPicture &picture, const QSizeF &printedPx)
{
    auto found = m_byImage.constFind(picture.cacheKey());
    if (found != m_byImage.constEnd()) {
        Picture &known = m_pictures[*found];
        // Width and height grow separately: 100 x 50 and then 60 x 80 gives 100 x 80, enough for
        // every use.
        known.printedPx = known.printedPx.expandedTo(printedPx);
        // A copy that still has its file is preferred, as only that can be embedded without
        // encoding.
        if (known.picture.file().isEmpty() && !picture.file().isEmpty())
            known.picture = picture;
        return *found;
    }
    const int index = int(m_pictures.size());
    m_pictures.append({picture, printedPx, placeholder(index)});
    m_byImage.insert(picture.cacheKey(), index);
    return index;
}

// The result holds just the chosen pages, renumbered from 0, so it is painted whole. Each number
// in `pages` must be a valid index, as none is checked here.
PreparedReport PdfPictures::withPlaceholders(const PreparedReport &report, const QList<int> &pages)
{
    PreparedReport out;
    for (int number : pages) {
        PreparedPage page = report.pages[number];
        QList<PreparedItem> items;
        const ReportPicture paper(page.background);
        // From 0xffff entries on, pictures are left as they are, which keeps each index within the
        // placeholder's 16 bits.
        if (opaque(paper) && m_pictures.size() < 0xffff) {
            PreparedItem background;
            background.type = PreparedItem::Type::Picture;
            background.brush = Qt::NoBrush;
            background.frame.lines = 0;
            background.rect = QRectF(QPointF(0, 0), page.sizePx());
            background.stretched = true;
            background.keepAspectRatio = false;
            background.picture = ReportPicture(m_pictures[pictureFor(paper, background.rect.size())].placeholder);
            // First in the list, so it lies beneath the page's other items; the page's own
            // background is then cleared so as not to be painted as well.
            items.append(background);
            page.background = QImage();
        }
        for (const PreparedItem &item : std::as_const(page.items)) {
            if (item.type != PreparedItem::Type::Picture || !opaque(item.picture) || m_pictures.size() >= 0xffff) {
                items.append(item);
                continue;
            }
            const QRectF target = pictureTarget(item);
            splitPicture(item, m_pictures[pictureFor(item.picture, target.size())].placeholder, &items);
        }
        page.items = items;
        out.pages.append(page);
    }
    return out;
}

QByteArray PdfPictures::imageObject(const Picture &picture, bool interpolate)
{
    int components = 0;
    QByteArray jpeg;
    QSize size = picture.picture.size();
    // The file as it was read, unless it is finer than the page needs.
    if (PictureFiles::finestSize(size, picture.printedPx) == size
        && embeddable(picture.picture.file(), size, &components)) {
        jpeg = picture.picture.file();
    } else {
        const EncodedPicture encoded = m_files.encoded(picture.picture, picture.printedPx);
        jpeg = encoded.bytes;
        size = encoded.size;
        // Overwrites whatever embeddable() left there, so that the colour space fits the newly
        // encoded picture.
        components = 3;
    }
    QByteArray object = "\n<<\n/Type /XObject\n/Subtype /Image\n/Width " + QByteArray::number(size.width())
        + "\n/Height " + QByteArray::number(size.height()) + "\n/BitsPerComponent 8\n/ColorSpace "
        + (components == 1 ? "/DeviceGray" : "/DeviceRGB") + "\n/Filter /DCTDecode\n";
    if (interpolate)
        object += "/Interpolate true\n";
    // The length covers the JPEG alone, not the line break before endstream.
    return object + "/Length " + QByteArray::number(jpeg.size()) + "\n>>\nstream\n" + jpeg + "\nendstream\n";
}

bool PdfPictures::replaceIn(PdfObjects &objects, const std::function<bool()> &goOn)
{
    for (int number : objects.numbers()) {
        const QByteArrayView body = objects.body(number);
        const int index = placeholderIndex(body);
        // An index outside the list belongs to no picture here, so the object stays untouched.
        if (index < 0 || index >= m_pictures.size())
            continue;
        // Taken from the placeholder's dictionary before it is replaced, so the picture keeps the
        // smoothing the painter asked for.
        const bool interpolate = pdfDictionaryValue(pdfDictionary(body), "/Interpolate") == "true";
        objects.replace(number, imageObject(m_pictures[index], interpolate));
        // Stopping here leaves some placeholders in `objects`; writePdfFile() then returns without
        // writing them out.
        if (goOn && !goOn())
            return false;
    }
    return true;
}

} // namespace zedirezov::report
