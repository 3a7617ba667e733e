#include "picturefiles_p.h"

#include <QBuffer>
#include <QHash>
#include <QList>
#include <QImageWriter>

namespace zedirezov::report {

namespace {

// The picture with a palette, where it has at most 256 colours (a hatch, a text drawn in one
// colour over nothing): the same pixels in a quarter of the bytes, which PNG writes without
// the filters it tries on each line of true colour. Null where it has more.
QImage paletted(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    QHash<QRgb, uchar> index;
    QList<QRgb> colors;
    const int width = argb.width(), height = argb.height();
    for (int y = 0; y < height; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *to = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (x > 0 && from[x] == from[x - 1]) { // mostly runs of the same colour, or of none
                to[x] = to[x - 1];
                continue;
            }
            auto found = index.constFind(from[x]);
            if (found == index.constEnd()) {
                if (colors.size() == 256)
                    return {};
                found = index.insert(from[x], uchar(colors.size()));
                colors.append(from[x]);
            }
            to[x] = *found;
        }
    }
    indexed.setColorTable(colors);
    return indexed;
}

} // namespace

QSize PictureFiles::finestSize(const QSize &image, const QSizeF &printedPx)
{
    const QSizeF finest = printedPx * (300.0 / 96.0);
    // One side within the limit is enough to leave the picture alone, so it is never enlarged.
    // Printed at 96 x 96, 1000 x 500 pixels become 300 x 150.
    if (image.width() <= finest.width() + 0.5 || image.height() <= finest.height() + 0.5)
        return image;
    return image.scaled(finest.toSize().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
}

EncodedPicture PictureFiles::encoded(const QImage &image, const QSizeF &printedPx)
{
    const QSize size = finestSize(image.size(), printedPx);
    const QString key = QStringLiteral("%1/%2x%3").arg(image.cacheKey()).arg(size.width()).arg(size.height());
    auto found = m_done.constFind(key);
    if (found != m_done.constEnd())
        return *found;
    const QImage scaled = size == image.size() ? image
                                               : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EncodedPicture picture;
    picture.png = scaled.hasAlphaChannel();
    picture.size = scaled.size();
    picture.number = int(m_done.size()) + 1;
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, picture.png ? "png" : "jpeg");
    if (picture.png) {
        // zlib's level 4 rather than its default 6: as small a file of such pictures, in three
        // quarters of the time.
        writer.setQuality(50);
        const QImage few = paletted(scaled);
        writer.write(few.isNull() ? scaled : few);
    } else {
        writer.setQuality(m_quality);
        writer.write(scaled.convertToFormat(QImage::Format_RGB888));
    }
    m_done.insert(key, picture);
    return picture;
}

} // namespace zedirezov::report
