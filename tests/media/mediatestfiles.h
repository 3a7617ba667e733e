#pragma once

// Files for the media tests: real JPEGs written with QImage, clips with a
// real RIFF/AVI header, and damaged stills.

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

namespace zedirezov::testing {

inline bool writeJpeg(const QString &path, QColor color, QSize size = {320, 240})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::white);
    painter.end();
    return image.save(path, "JPEG", 85);
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The start of a real AVI file, enough for the content sniffing of the desktop.
inline QByteArray aviBytes()
{
    QByteArray bytes("RIFF");
    bytes += QByteArray("\x24\x00\x00\x00", 4);
    bytes += "AVI LIST";
    bytes += QByteArray("\x14\x00\x00\x00", 4);
    bytes += "hdrlavih";
    bytes += QByteArray(64, '\0');
    return bytes;
}

/// A JPEG whose data stops after the header: the decoder reports it.
inline QByteArray damagedJpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    bytes.truncate(40);
    return bytes;
}

/// A small JPEG whose frame header claims 60000 x 60000 pixels.
inline QByteArray hugeJpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof >= 0) {
        const char size[4] = {char(0xEA), char(0x60), char(0xEA), char(0x60)};
        bytes.replace(sof + 5, 4, QByteArray(size, 4));
    }
    return bytes;
}

} // namespace zedirezov::testing
