// The opening of a patient with 60 stills of 1024 x 768 (details text and
// thumbnail strip), up to the visible thumbnails painted and up to all of them
// decoded, against a bare loop that decodes the 60 files at full size on one
// thread with the same decoder. Prints the ratios; goals 0.3 and 0.6, and the
// strip's pictures under 10 MB.

#include "benchresult.h"
#include "media/widgets/thumbnailstrip.h"
#include "media/widgets/zoomwindow.h"
#include "view/patientdetails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::mediawidgets;

namespace {

constexpr int stillCount = 60;
// An odd count, so that the median is one measured value and not the upper of two middle ones.
constexpr int rounds = 5;

// Speckle in a fan, as an ultrasound still looks, so the JPEG is as dense as a real one.
QImage ultrasoundLike(int seed)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The seed fixes the speckle, so still i has the same pixels in every run and the timings stay
    // comparable.
    QRandomGenerator random(seed);
    for (int y = 60; y < 720; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The fan opens downwards by two thirds of a pixel a side per row: row 60 is empty, and
        // row 360 has half = 200 and fills x from 312 to 711.
        const int half = (y - 60) * 2 / 3;
        for (int x = std::max(0, 512 - half); x < std::min(1024, 512 + half); ++x) {
            // At most 59 + 119 = 178, so the grey needs no clamping to 255.
            const int g = int(random.bounded(60)) + (x * y / 4096) % 120;
            line[x] = qRgb(g, g, g);
        }
    }
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(20, 30, u"P%1  8.0MHz  GAIN 60"_s.arg(seed));
    return image;
}

// Reads the files one after another on the calling thread; without a valid `scaled` each is
// decoded at full size.
double decodeLoopMs(const QStringList &paths, QSize scaled = {})
{
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QString &path : paths) {
        QImageReader reader(path);
        if (scaled.isValid())
            reader.setScaledSize(scaled);
        // Summing the sizes uses each result, and an image that failed to load adds 0, so a total
        // of 0 means that no file was decoded.
        bytes += reader.read().sizeInBytes();
    }
    if (bytes == 0)
        qFatal("nothing decoded");
    return timer.nsecsElapsed() / 1e6;
}

// Notes the first paint of each thumbnail that has its picture.
class PaintWatcher : public QObject
{
public:
    int painted = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast is unchecked: install this filter on ThumbnailImage objects only.
        auto *t = static_cast<ThumbnailImage *>(watched);
        if (event->type() == QEvent::Paint && t->state() != ThumbnailImage::State::Pending
            && !t->property("painted").toBool()) {
            // The mark sits on the widget, so its later repaints are not counted again; returning
            // false below lets the paint go ahead.
            t->setProperty("painted", true);
            ++painted;
        }
        return false;
    }
};

// Both times run from the same start, so allMs includes visibleMs.
struct Opening
{
    double visibleMs = 0;
    double allMs = 0;
    qint64 pictureBytes = 0;
    int visible = 0;
};

Opening openPatient(const QString &folder, QPlainTextEdit *details, ThumbnailStrip *strip)
{
    Opening result;
    PaintWatcher watcher;
    bool allDone = false;
    // Connected before fill() so that the signal cannot be missed.
    QMetaObject::Connection connection = QObject::connect(strip, &ThumbnailStrip::allDecoded, [&] { allDone = true; });
    QElapsedTimer timer;
    timer.start();

    details->clear();
    view::writePatientDetails([](const QString &column) { return column == u"name"_s ? u"张三"_s : QString(); },
                              [details](const QString &line) { details->appendPlainText(line); });
    strip->fill(folder);
    const QList<ThumbnailImage *> thumbnails = strip->thumbnails();
    // The + 1 counts the thumbnail cut off at the right edge: a viewport 3.5 steps wide gives 3 +
    // 1 = 4, or fewer if the strip holds fewer.
    result.visible = std::min<int>(thumbnails.size(), strip->viewport()->width() / ThumbnailStrip::thumbnailStep + 1);
    for (ThumbnailImage *t : thumbnails)
        t->installEventFilter(&watcher);

    // Sleeps until events arrive and handles them here, which is what lets the thumbnails paint;
    // it ends only once enough have painted.
    while (watcher.painted < result.visible)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.visibleMs = timer.nsecsElapsed() / 1e6;
    // If decoding finished before the visible ones were painted, this is skipped and allMs comes
    // out almost equal to visibleMs.
    while (!allDone)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.allMs = timer.nsecsElapsed() / 1e6;

    for (ThumbnailImage *t : thumbnails)
        result.pictureBytes += t->picture().sizeInBytes();
    // The strip outlives this call, and the lambda refers to the local allDone, so the connection
    // must go before returning.
    QObject::disconnect(connection);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform when constructed; a platform set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir temp;
    QStringList paths;
    for (int i = 0; i < stillCount; ++i) {
        // Padding to three digits gives c000.jpg to c059.jpg, so name order is also number order.
        const QString path = temp.filePath(u"c%1.jpg"_s.arg(i, 3, 10, QChar(u'0')));
        if (!ultrasoundLike(i).save(path, "JPEG", 90))
            qFatal("cannot write the stills");
        paths << path;
    }

    // The lower page of the main window: the strip below the details text.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *details = new QPlainTextEdit;
    auto *strip = new ThumbnailStrip;
    strip->setFixedHeight(100);
    layout->addWidget(details);
    layout->addWidget(strip);
    Tfd_imageform zoom;
    strip->setZoomWindow(&zoom);
    window.resize(900, 500);
    window.show();
    // Handles the events of showing the window before any timing starts; openPatient() also needs
    // the window shown, as hidden thumbnails get no paint events.
    QCoreApplication::processEvents();

    QList<double> loop, scaledLoop, visible, all;
    Opening last;
    for (int round = 0; round < rounds; ++round) {
        // Each round takes all three measures, so a slow spell of the machine does not fall on one
        // of them alone.
        loop << decodeLoopMs(paths);
        scaledLoop << decodeLoopMs(paths, {ThumbnailStrip::thumbnailWidth, ThumbnailStrip::thumbnailHeight});
        strip->fill(QString()); // another patient in between
        last = openPatient(temp.path(), details, strip);
        visible << last.visibleMs;
        all << last.allMs;
    }
    // Takes its list by value, so sorting leaves the caller's in round order; with five rounds it
    // returns the third smallest.
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    // Divides every time below: with a base of 500 ms, thumbnails visible after 120 ms give 0.24,
    // within the goal of 0.3.
    const double base = median(loop);
    std::printf("cores: %d\n", QThread::idealThreadCount());
    std::printf("baseline: %d stills of 1024x768 decoded at full size on one thread: %.1f ms (median of %d)\n",
                stillCount, base, rounds);
    std::printf("for reference: the same loop at thumbnail scale: %.1f ms, ratio %.3f\n", median(scaledLoop),
                median(scaledLoop) / base);
    std::printf("opening up to the %d visible thumbnails painted: %.1f ms, ratio %.3f (goal <= 0.3)\n", last.visible,
                median(visible), median(visible) / base);
    std::printf("opening up to all %d thumbnails decoded: %.1f ms, ratio %.3f (goal <= 0.6)\n", stillCount, median(all),
                median(all) / base);
    // Bytes of decoded pixels from the last round; 10 MB over 60 pictures leaves about 174,762
    // bytes each.
    std::printf("strip pictures: %.2f MB (goal < 10 MB)\n", last.pictureBytes / 1048576.0);
    zedirezov::bench::printResult("thumbnails.visible_vs_decode_loop", median(visible) / base, "<=", 0.3, "ratio");
    zedirezov::bench::printResult("thumbnails.all_vs_decode_loop", median(all) / base, "<=", 0.6, "ratio");
    zedirezov::bench::printResult("thumbnails.strip_pictures", last.pictureBytes / 1048576.0, "<", 10, "MB");
    return 0;
}
