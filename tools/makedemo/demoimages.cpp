/*
 * Draws synthetic ultrasound pictures and a logo, encodes images as JPEG and packs JPEG frames
 * into an AVI file held in memory. ultrasoundFrame() draws blobs and speckle from one generator,
 * so the seed fixes the pattern and the order of random calls is part of the result. mjpegAvi()
 * takes frames that are already encoded, such as those from jpegBytes(), and nests them with
 * chunk() and list(). The drawing functions use fonts and so need a running QGuiApplication.
 */
#include "demoimages.h"

#include "common/failure.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zedirezov::demo {

namespace {

struct Blob
{
    double x, y, rx, ry, gain; // in fan coordinates: x across (-1..1), y depth (0..1)
};

QList<Blob> blobsFor(QRandomGenerator &random)
{
    QList<Blob> blobs;
    // Gives 2 to 4 blobs.
    const int count = 2 + int(random.bounded(3));
    for (int k = 0; k < count; ++k) {
        const bool cyst = random.bounded(2) == 0;
        // Centres lie within -0.6 to 0.6 across and 0.25 to 0.85 deep, clear of the fan's top. A
        // gain of 0.12 makes a dark blob, 1.7 a bright one.
        blobs.append({random.bounded(1.2) - 0.6, 0.25 + random.bounded(0.6), 0.08 + random.bounded(0.2),
                      0.05 + random.bounded(0.12), cyst ? 0.12 : 1.7});
    }
    return blobs;
}

double tissueGain(const QList<Blob> &blobs, double x, double y)
{
    double gain = 1.0;
    for (const Blob &b : blobs) {
        // Squared distance in units of the ellipse's radii: below 1 is inside, and the rim reaches
        // to about 1.14 radii. Overlapping blobs multiply, so a dark inside under another blob's
        // rim gives 0.12 * 1.6 = 0.192.
        const double d = std::pow((x - b.x) / b.rx, 2) + std::pow((y - b.y) / b.ry, 2);
        if (d < 1.0)
            gain *= b.gain;
        else if (d < 1.3)
            gain *= 1.6; // a bright rim, as organ walls echo
    }
    return gain;
}

void drawLabels(QImage &image, const QString &topLeft, const QString &bottomLeft)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(u"WenQuanYi Zen Hei"_s);
    // Scales with the picture but stays readable on small ones: a height of 480 gives 18 pixels,
    // one below 234 gives 9.
    font.setPixelSize(qMax(9, image.height() / 26));
    p.setFont(font);
    p.setPen(QColor(230, 230, 230));
    const int margin = font.pixelSize() / 2;
    p.drawText(QRect(margin, margin, image.width() - 2 * margin, image.height()), Qt::AlignLeft | Qt::AlignTop,
               topLeft);
    p.drawText(QRect(margin, 0, image.width() - 2 * margin, image.height() - margin), Qt::AlignLeft | Qt::AlignBottom,
               bottomLeft);
    p.drawText(QRect(margin, margin, image.width() - 2 * margin, image.height()), Qt::AlignRight | Qt::AlignTop,
               u"5.0MHz  G62  D16"_s);
    // depth scale: a tick every tenth of the fan
    const int x = image.width() - margin - 4;
    for (int k = 1; k < 10; ++k) {
        const int y = image.height() * k / 10;
        // The middle tick, k = 5, is 7 pixels long and the others 3.
        p.drawLine(x - (k % 5 ? 3 : 7), y, x, y);
    }
}

} // namespace

QImage ultrasoundFrame(QSize size, quint32 seed, const QString &topLeft, const QString &bottomLeft)
{
    QRandomGenerator random(seed);
    const QList<Blob> blobs = blobsFor(random);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The fan's apex lies above the picture, so its top is a curved edge. At a height of 400 the
    // apex is at -20 and the radii are 48 and 408, which lights the centre line from row 28 to
    // 388.
    const double apexX = size.width() / 2.0;
    const double apexY = -0.05 * size.height();
    const double inner = 0.12 * size.height();
    const double outer = 1.02 * size.height();
    const double halfAngle = 38.0 * M_PI / 180.0;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double dx = x - apexX, dy = y - apexY;
            const double r = std::hypot(dx, dy);
            // With dx first, the angle is measured from straight down: 0 on the centre line,
            // positive to the right.
            const double theta = std::atan2(dx, dy);
            if (r < inner || r > outer || std::abs(theta) > halfAngle)
                continue;
            // Maps radius and angle to the 0..1 and -1..1 coordinates that the blobs use, so blobs
            // bend with the fan.
            const double depth = (r - inner) / (outer - inner);
            const double across = theta / halfAngle;
            // Brightness before blobs falls from 0.68 at the top to about 0.28 at full depth.
            double level = (0.18 + 0.5 * std::exp(-1.6 * depth)) * tissueGain(blobs, across, depth);
            // The product of two random numbers favours small values, giving mostly dim grain with
            // a few bright spots. The factor runs from 0.35 to just under 1.65.
            level *= 0.35 + 1.3 * random.generateDouble() * random.generateDouble(); // speckle
            // Full brightness is reached 1/12 radian, about 4.8 degrees, inside the edge.
            level *= std::min(1.0, (halfAngle - std::abs(theta)) * 12.0);            // soft fan edge
            // Bright blobs can exceed 1: 0.68 * 1.7 * 1.6 is about 1.85, hence the clamp.
            const int g = qBound(0, int(255 * level), 255);
            line[x] = qRgb(g, g, g);
        }
    }
    drawLabels(image, topLeft, bottomLeft);
    return image;
}

QImage hospitalLogo(const QString &hospital)
{
    QImage image(360, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x10, 0x1B));
    // Both bars are centred on (44, 48) and form a cross, which ends at x = 80, left of the text
    // at 92.
    p.drawRect(32, 12, 24, 72);
    p.drawRect(8, 36, 72, 24);
    QFont font(u"WenQuanYi Zen Hei"_s);
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xD0, 0x10, 0x1B));
    p.drawText(QRect(92, 8, 260, 52), Qt::AlignLeft | Qt::AlignVCenter, hospital);
    font.setPixelSize(14);
    font.setBold(false);
    // The painter holds its own copy of the font, so the smaller size takes effect only after it
    // is set again.
    p.setFont(font);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRect(92, 58, 260, 28), Qt::AlignLeft | Qt::AlignVCenter, u"超声医学科"_s);
    return image;
}

QByteArray jpegBytes(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // This also fails when Qt's JPEG image plugin is not available.
    if (!writer.write(image))
        throw Failure(u"Cannot encode a JPEG picture: %1"_s.arg(writer.errorString()));
    return bytes;
}

namespace {

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

QByteArray chunk(const char *fourcc, const QByteArray &data)
{
    QByteArray out(fourcc, 4);
    // The size leaves out the 8-byte chunk header and the padding: 5 bytes of data store size 5
    // but take 14 bytes in all.
    putU32(out, quint32(data.size()));
    out.append(data);
    if (data.size() % 2)
        out.append('\0'); // chunks are padded to an even length
    return out;
}

QByteArray list(const char *type, const QByteArray &content)
{
    return chunk("LIST", QByteArray(type, 4) + content);
}

} // namespace

// Builds the whole file in memory as headers, frames and index. `fps` must be at least 1 because
// it is a divisor, and `size` goes into the headers without being compared with the frames.
QByteArray mjpegAvi(const QList<QByteArray> &frames, QSize size, int fps)
{
    quint32 largest = 0;
    for (const QByteArray &f : frames)
        largest = qMax(largest, quint32(f.size()));
    QByteArray avih;
    // Starts with microseconds per frame, 40000 at 25 fps, then the peak data rate, taken as if
    // every frame were as big as the largest.
    for (quint32 v : {quint32(1000000 / fps), largest * fps, 0u, 0x10u /* has index */, quint32(frames.size()), 0u, 1u,
                      largest, quint32(size.width()), quint32(size.height()), 0u, 0u, 0u, 0u})
        putU32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    // The pair 1 and fps is scale and rate; their quotient, rate by scale, is the frames per
    // second.
    for (quint32 v : {0u, 0u, 0u, 1u, quint32(fps), 0u, quint32(frames.size()), largest, 0xFFFFFFFFu, 0u})
        putU32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(size.width()), quint16(size.height())})
        putU16(strh, v);
    QByteArray strf;
    putU32(strf, 40);
    putU32(strf, quint32(size.width()));
    putU32(strf, quint32(size.height()));
    putU16(strf, 1);
    putU16(strf, 24);
    strf.append("MJPG", 4);
    for (quint32 v : {quint32(size.width() * size.height() * 3), 0u, 0u, 0u, 0u})
        putU32(strf, v);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi("movi", 4);
    QByteArray index;
    for (const QByteArray &f : frames) {
        index.append("00dc", 4);
        putU32(index, 0x10);                 // key frame
        // Has to be read before the frame is appended. The first offset is 4, after the type; a
        // 101-byte frame takes 8 + 101 + 1 bytes, so the second is 114.
        putU32(index, quint32(movi.size())); // offset from the "movi" type
        putU32(index, quint32(f.size()));
        movi.append(chunk("00dc", f));
    }
    // `movi` already begins with its list type, so it goes through chunk(); list() would add a
    // second one.
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + chunk("LIST", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

} // namespace zedirezov::demo
