#include "report/template/reportpicture.h"

#include "report/template/picturedata.h"

#include "common/imagelimits.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace zedirezov::report {

namespace {

// The sizes a deferred picture keeps decoded: the page view's and the thumbnails', or a
// zoom's and the one before it.
constexpr size_t KeptSizes = 3;

// Keys of deferred pictures are negative, so that they never meet a QImage's.
std::atomic<qint64> lastDeferredKey{0};

QImage decodeJpeg(const QByteArray &file, const QSize &full, const QSize &wanted)
{
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    // Below the full size libjpeg decodes at the next eighth up (its DCT scaling) and
    // Qt's handler smooths that down to the size asked for.
    if (wanted != full)
        reader.setScaledSize(wanted);
    return reader.read();
}

// The size a deferred picture of `full` pixels is decoded at to cover `pixels`.
QSize decodedSize(const QSize &full, const QSize &pixels)
{
    return pixels.width() >= full.width() || pixels.height() >= full.height() ? full : pixels.expandedTo(QSize(1, 1));
}

} // namespace

struct ReportPicture::Private
{
    QByteArray file;
    QSize size;
    QImage decoded; // a picture decoded when it was made
    bool deferred = false;
    qint64 key = 0;

    QMutex mutex;                               // guards what follows: the preview's threads draw the same picture
    std::vector<std::pair<QSize, QImage>> kept; // by the size asked for, used last first
    bool broken = false;                        // the data past the header did not decode
};

ReportPicture::ReportPicture(const QImage &image, const QByteArray &file)
{
    if (image.isNull())
        return;
    d = std::make_shared<Private>();
    d->decoded = image;
    d->file = file;
    d->size = image.size();
    d->key = image.cacheKey();
}

ReportPicture ReportPicture::deferredJpeg(const QByteArray &file, const QSize &size)
{
    ReportPicture picture;
    if (file.isEmpty() || size.isEmpty())
        return picture;
    picture.d = std::make_shared<Private>();
    picture.d->file = file;
    picture.d->size = size;
    picture.d->deferred = true;
    picture.d->key = -++lastDeferredKey;
    return picture;
}

ReportPicture ReportPicture::fromFile(const QByteArray &file, QString *problem)
{
    if (file.startsWith("\xFF\xD8")) {
        QByteArray bytes = file;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        const QSize size = reader.size();
        if (size.isValid() && exceedsImageLimit(size)) {
            *problem = imageTooLargeText(size);
            return {};
        }
        if (!size.isEmpty())
            return deferredJpeg(file, size);
        // No frame header: decoded at once, for the reason it gives none.
    }
    const QImage image = decodePictureBytes(file, problem);
    return image.isNull() ? ReportPicture() : ReportPicture(image, file);
}

QSize ReportPicture::size() const
{
    return d ? d->size : QSize();
}

bool ReportPicture::hasAlphaChannel() const
{
    // Qt's JPEG decoder gives opaque pictures only.
    return d && !d->deferred && d->decoded.hasAlphaChannel();
}

QByteArray ReportPicture::file() const
{
    return d ? d->file : QByteArray();
}

qint64 ReportPicture::cacheKey() const
{
    return d ? d->key : 0;
}

bool ReportPicture::isDeferred() const
{
    return d && d->deferred;
}

QImage ReportPicture::image() const
{
    return imageAtLeast(size());
}

bool ReportPicture::hasImageAtLeast(const QSize &pixels) const
{
    if (!d || !d->deferred)
        return true;
    const QSize wanted = decodedSize(d->size, pixels);
    const QMutexLocker lock(&d->mutex);
    return d->broken
        || std::any_of(d->kept.begin(), d->kept.end(), [&](const auto &kept) { return kept.first == wanted; });
}

void ReportPicture::decodeAhead(const std::vector<std::pair<ReportPicture, QSize>> &wanted)
{
    std::vector<const std::pair<ReportPicture, QSize> *> missing;
    for (const auto &picture : wanted) {
        if (!picture.first.hasImageAtLeast(picture.second))
            missing.push_back(&picture);
    }
    if (missing.size() < 2)
        return; // decoded by the call that draws it
    // Threads of their own, not a pool's: the caller may be a pool's thread itself.
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    for (size_t start = 0; start < missing.size(); start += workers) {
        std::vector<std::future<void>> jobs;
        for (size_t i = start; i < std::min(start + workers, missing.size()); ++i) {
            const auto *picture = missing[i];
            jobs.push_back(std::async(std::launch::async, [picture] { picture->first.imageAtLeast(picture->second); }));
        }
        for (auto &job : jobs)
            job.get();
    }
}

QImage ReportPicture::imageAtLeast(const QSize &pixels) const
{
    if (!d)
        return {};
    if (!d->deferred)
        return d->decoded;
    const QSize full = d->size;
    const QSize wanted = decodedSize(full, pixels);
    // Held while decoding: the threads that want the same size wait for it rather than
    // decode it again; other pictures decode meanwhile.
    const QMutexLocker lock(&d->mutex);
    auto &kept = d->kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == wanted) {
            std::rotate(kept.begin(), it, it + 1);
            return kept.front().second;
        }
    }
    if (d->broken)
        return {};
    const QImage image = decodeJpeg(d->file, full, wanted);
    if (image.isNull()) {
        d->broken = true; // damaged past the header: nothing to draw, at any size
        return image;
    }
    kept.insert(kept.begin(), {wanted, image});
    if (kept.size() > KeptSizes)
        kept.pop_back();
    return image;
}

} // namespace zedirezov::report
