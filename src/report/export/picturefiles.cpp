/*
 * Encodes pictures as JPEG or PNG at no more pixels than their printed size calls for, and keeps
 * each result for later calls. The target size is worked out first, since it is part of the key.
 */
#include "picturefiles_p.h"

#include <QBuffer>
#include <QImageWriter>

namespace zedirezov::report {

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
    const QImage scaled = size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EncodedPicture picture;
    picture.png = scaled.hasAlphaChannel();
    picture.size = scaled.size();
    // Taken before the insert, so the first picture gets 1.
    picture.number = int(m_done.size()) + 1;
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, picture.png ? "png" : "jpeg");
    if (!picture.png)
        writer.setQuality(m_quality);
    writer.write(picture.png ? scaled : scaled.convertToFormat(QImage::Format_RGB888));
    m_done.insert(key, picture);
    return picture;
}

} // namespace zedirezov::report
