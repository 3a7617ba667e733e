#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace zedirezov::report {

/// A picture of a report. A JPEG file is decoded only when the picture is drawn, and at
/// the size it is drawn: libjpeg scales by eighths while it decodes, which costs a
/// fraction of the full decoding. Other files are decoded when the picture is made.
/// Copies share the file and what was decoded of it; any thread may draw them.
class ReportPicture
{
public:
    ReportPicture() = default;
    /// A picture already decoded; `file` is the file it was decoded from, when known.
    explicit ReportPicture(const QImage &image, const QByteArray &file = {});
    /// A JPEG file whose frame header gives `size`, decoded when drawn.
    static ReportPicture deferredJpeg(const QByteArray &file, const QSize &size);
    /// The picture in a file's bytes (BMP, JPEG, PNG, GIF, ICO: their first bytes tell);
    /// a null picture and *problem saying why when they hold none.
    static ReportPicture fromFile(const QByteArray &file, QString *problem);

    bool isNull() const { return !d; }
    /// The full size in pixels.
    QSize size() const;
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    bool hasAlphaChannel() const;
    /// The file the picture comes from (JPEG ...) as it was read; empty when unknown.
    QByteArray file() const;
    /// The same for copies of one picture, and for pictures of one decoded image.
    qint64 cacheKey() const;
    /// Whether the picture is decoded only when drawn (a JPEG file).
    bool isDeferred() const;

    /// The picture at its full size.
    QImage image() const;
    /// The picture at least `pixels` wide and high, as cheaply as it is to be had: a
    /// deferred picture decoded at that size (at its full size when it is no larger), a
    /// decoded one as it is. The last few sizes decoded are kept.
    QImage imageAtLeast(const QSize &pixels) const;
    /// Whether imageAtLeast(pixels) has its image at hand, without decoding.
    bool hasImageAtLeast(const QSize &pixels) const;

    /// imageAtLeast() of each picture at its size, the pictures decoded side by side;
    /// what they decode is kept for the calls that draw them.
    static void decodeAhead(const std::vector<std::pair<ReportPicture, QSize>> &wanted);

private:
    struct Private;
    std::shared_ptr<Private> d;
};

} // namespace zedirezov::report
