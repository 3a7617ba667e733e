// A report's pictures decoded at the size they are drawn: the demo backup set's templates
// and JPEG files drawn so against the same pictures decoded whole, the sizes decoded for
// each device, what is kept, and damaged files.

#include "preparetools.h"

#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reportpicture.h"
#include "report/template/templatereader.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <thread>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kDemo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A photograph-like picture: shading with grain.
QImage shaded(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), (x + y) % 64 + 96, y * 255 / size.height()));
    }
    return image;
}

// The peak signal-to-noise ratio of b against a in dB, over `area` (all of a when empty).
double psnr(const QImage &a, const QImage &b, QRect area = {})
{
    if (area.isEmpty())
        area = a.rect();
    double squares = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    }
    const double mse = squares / (3.0 * area.width() * area.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The pixels the renderer draws a picture into at 96 dpi: where it lands, rounded up.
QSize drawnPixels(const PreparedItem &item)
{
    const QSizeF target = pictureTarget(item).size();
    return QSize(int(std::ceil(target.width() - 0.01)), int(std::ceil(target.height() - 0.01)));
}

enum class Decoding { AtDrawnSize, Whole, WholeSmoothed };

// The demo set's template filled with its pictures: decoded when drawn, at the size drawn
// (as the viewer fills them); decoded whole, for the painter to scale; or decoded whole and
// smoothed down to the pixels they are drawn at.
PreparedReport filledReport(const QString &templateName, const QStringList &files, Decoding decoding)
{
    QString error;
    auto report = TemplateReader::load(kDemo + u"/reportformat/"_s + templateName, &error);
    if (!report)
        qFatal("%s", qPrintable(error));
    for (int k = 1; k <= files.size(); ++k) {
        const QByteArray bytes = readBytes(files[k - 1]);
        QString problem;
        ReportObject *object = report->findObject(u"Picture%1"_s.arg(k));
        if (decoding == Decoding::AtDrawnSize)
            object->setPicture(ReportPicture::fromFile(bytes, &problem));
        else
            object->setPicture(QImage::fromData(bytes), bytes);
    }
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    PreparedReport prepared = Preparer(*report, &data).prepare();
    if (decoding == Decoding::WholeSmoothed) {
        for (PreparedItem &item : prepared.pages[0].items) {
            if (item.type == PreparedItem::Type::Picture && !item.picture.isNull()) {
                const QImage whole = item.picture.image();
                const QSize drawn = drawnPixels(item);
                if (drawn.width() < whole.width() && drawn.height() < whole.height())
                    item.picture = ReportPicture(whole.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                item.stretched = true;
            }
        }
    }
    return prepared;
}

QList<const PreparedItem *> picturesOf(const PreparedReport &report)
{
    QList<const PreparedItem *> out;
    if (report.pages.isEmpty())
        return out;
    for (const PreparedItem &item : report.pages.first().items) {
        if (item.type == PreparedItem::Type::Picture && !item.picture.isNull())
            out.append(&item);
    }
    return out;
}

} // namespace

class TestReportPicture : public QObject
{
    Q_OBJECT

private slots:
    void drawnSizeLikeWhole_data();
    void drawnSizeLikeWhole();
    void decodedForTheDevice();
    void sizeDecoded_data();
    void sizeDecoded();
    void lastSizesKept();
    void drawnFromThreads();
    void badFiles_data();
    void badFiles();
};

void TestReportPicture::drawnSizeLikeWhole_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QStringList>("files");
    const QString patient = kDemo + u"/病人图像/20240001/"_s;
    QStringList pictures, stills;
    for (int k = 1; k <= 6; ++k) {
        pictures << patient + u"rpt%1.jpg"_s.arg(k);
        stills << patient + u"c%1.jpg"_s.arg(k);
    }
    QTest::newRow("A4, six report pictures of 320 x 240") << u"a4p6.fr3"_s << pictures;
    QTest::newRow("A4, six stills of 640 x 480") << u"a4p6.fr3"_s << stills;
    QTest::newRow("B5, six stills of 640 x 480") << u"b5p6.fr3"_s << stills;
    QTest::newRow("A4, one still of 640 x 480") << u"a4p1.fr3"_s << stills.mid(0, 1);
}

// The page at 96 dpi with each picture decoded at the size it is drawn (libjpeg's scaled
// IDCT) against the same page with the pictures decoded whole and smoothed down to the same
// pixels. (Scaled by the painter instead, the whole pictures alias: its bilinear filter
// reads 2 x 2 pixels of a picture three times larger, and the speckle of the stills flickers.)
void TestReportPicture::drawnSizeLikeWhole()
{
    QFETCH(QString, templateName);
    QFETCH(QStringList, files);
    if (!QFile::exists(files.first()))
        QSKIP("the demo backup set is not built");
    const PreparedReport scaled = filledReport(templateName, files, Decoding::AtDrawnSize);
    const PreparedReport whole = filledReport(templateName, files, Decoding::WholeSmoothed);
    const QList<const PreparedItem *> pictures = picturesOf(scaled);
    QCOMPARE(pictures.size(), files.size());
    QCOMPARE(picturesOf(whole).size(), files.size());
    const QImage a = whole.renderPage(0, 96);
    const QImage b = scaled.renderPage(0, 96);
    QCOMPARE(b.size(), a.size());
    const double page = psnr(a, b);
    QVERIFY2(page >= 35, qPrintable(u"page: %1 dB"_s.arg(page)));
    qInfo("page: %.1f dB; with the whole pictures scaled by the painter: %.1f dB", page,
          psnr(filledReport(templateName, files, Decoding::Whole).renderPage(0, 96), b));
    // The pictures alone, where all the difference lies.
    for (const PreparedItem *item : pictures) {
        const QRect area = (pictureTarget(*item) & item->rect).toAlignedRect() & a.rect();
        const double shown = psnr(a, b, area.adjusted(1, 1, -1, -1));
        QVERIFY2(shown >= 35, qPrintable(u"%1: %2 dB"_s.arg(item->name).arg(shown)));
        QVERIFY(item->picture.isDeferred());
        // Decoded at the pixels drawn, not whole, unless the box is as large as the picture.
        const QSize drawn = drawnPixels(*item);
        QVERIFY(item->picture.hasImageAtLeast(drawn));
        if (drawn.width() < item->picture.width() && drawn.height() < item->picture.height())
            QVERIFY(!item->picture.hasImageAtLeast(item->picture.size()));
    }
}

// The preview at its zoom, an image export's dpi, a print's: each decodes the pixels it
// covers, the whole picture once they reach its size.
void TestReportPicture::decodedForTheDevice()
{
    const QByteArray jpeg = jpegOf(shaded(QSize(1024, 768)));
    const auto report = titlePageWith(
        "<TfrxPictureView Name=\"Picture1\" Left=\"0\" Top=\"0\" Width=\"256\" Height=\"192\"/>", 300);
    QString problem;
    report->findObject(u"Picture1"_s)->setPicture(ReportPicture::fromFile(jpeg, &problem));
    const PreparedReport prepared = Preparer(*report, nullptr).prepare();
    const ReportPicture picture = findItem(prepared, u"Picture1"_s).item->picture;
    QVERIFY(picture.isDeferred());
    for (const auto &[dpi, decoded] :
         {std::pair{96, QSize(256, 192)}, std::pair{192, QSize(512, 384)}, std::pair{48, QSize(128, 96)}}) {
        QVERIFY(!picture.hasImageAtLeast(decoded));
        prepared.renderPage(0, dpi);
        QVERIFY2(picture.hasImageAtLeast(decoded), qPrintable(u"%1 dpi"_s.arg(dpi)));
    }
    QVERIFY(!picture.hasImageAtLeast(picture.size()));
    // A print at 600 dpi covers more pixels than the picture has.
    QImage sheet(1100, 800, QImage::Format_RGB32); // the corner the picture lies in
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.scale(4, 4);
    prepared.paintPage(0, p);
    p.end();
    QVERIFY(picture.hasImageAtLeast(picture.size()));
    QCOMPARE(picture.image().size(), QSize(1024, 768));
}

void TestReportPicture::sizeDecoded_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("a third") << QSize(214, 160) << QSize(214, 160);
    QTest::newRow("an eighth and less") << QSize(40, 30) << QSize(40, 30);
    QTest::newRow("stretched across") << QSize(300, 100) << QSize(300, 100);
    QTest::newRow("the full width") << QSize(640, 200) << QSize(640, 480);
    QTest::newRow("larger than the picture") << QSize(2000, 1500) << QSize(640, 480);
    QTest::newRow("nothing") << QSize(0, 0) << QSize(1, 1);
}

void TestReportPicture::sizeDecoded()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, decoded);
    const QImage source = shaded(QSize(640, 480));
    QString problem;
    const ReportPicture picture = ReportPicture::fromFile(jpegOf(source), &problem);
    QVERIFY2(picture.isDeferred(), qPrintable(problem));
    QCOMPARE(picture.size(), QSize(640, 480));
    QVERIFY(!picture.hasAlphaChannel());
    const QImage image = picture.imageAtLeast(asked);
    QCOMPARE(image.size(), decoded);
    // The same picture, smoothed down: its middle as the whole one scaled there.
    const QImage expected = source.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (decoded.width() > 8)
        QVERIFY(psnr(expected, image, expected.rect().adjusted(2, 2, -2, -2)) > 30);
    // Another format than JPEG is decoded whole when read, and drawn so.
    const ReportPicture png = ReportPicture::fromFile(encodedImage(source, "PNG"), &problem);
    QVERIFY(!png.isDeferred());
    QCOMPARE(png.imageAtLeast(asked).size(), QSize(640, 480));
}

// The last three sizes stay decoded; the one used longest ago goes.
void TestReportPicture::lastSizesKept()
{
    QString problem;
    const ReportPicture picture = ReportPicture::fromFile(jpegOf(shaded(QSize(640, 480))), &problem);
    const ReportPicture copy = picture;
    const QImage first = picture.imageAtLeast(QSize(100, 75));
    QCOMPARE(copy.imageAtLeast(QSize(100, 75)).cacheKey(), first.cacheKey()); // copies share it
    picture.imageAtLeast(QSize(200, 150));
    picture.imageAtLeast(QSize(300, 225));
    picture.imageAtLeast(QSize(100, 75)); // used again: the last used now
    picture.imageAtLeast(QSize(400, 300));
    QVERIFY(picture.hasImageAtLeast(QSize(100, 75)));
    QVERIFY(!picture.hasImageAtLeast(QSize(200, 150)));
    QVERIFY(picture.hasImageAtLeast(QSize(300, 225)));
    QVERIFY(picture.hasImageAtLeast(QSize(400, 300)));
    QCOMPARE(picture.cacheKey(), copy.cacheKey());
    QVERIFY(picture.cacheKey() != ReportPicture::fromFile(picture.file(), &problem).cacheKey());
}

// The preview draws its tiles on several threads: each gets the whole page alike.
void TestReportPicture::drawnFromThreads()
{
    const auto report = titlePageWith(
        "<TfrxPictureView Name=\"Picture1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"150\"/>"
        "<TfrxPictureView Name=\"Picture2\" Left=\"220\" Top=\"0\" Width=\"200\" Height=\"150\"/>",
        300);
    QString problem;
    report->findObject(u"Picture1"_s)->setPicture(ReportPicture::fromFile(jpegOf(shaded(QSize(800, 600))), &problem));
    report->findObject(u"Picture2"_s)->setPicture(ReportPicture::fromFile(jpegOf(shaded(QSize(600, 800))), &problem));
    const PreparedReport prepared = Preparer(*report, nullptr).prepare();
    std::vector<QImage> pages(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < pages.size(); ++i)
        threads.emplace_back([&, i] { pages[i] = prepared.renderPage(0, 96); });
    for (std::thread &thread : threads)
        thread.join();
    const QImage alone = prepared.renderPage(0, 96);
    for (const QImage &page : pages)
        QCOMPARE(page, alone);
}

void TestReportPicture::badFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem"); // empty: a picture that draws nothing
    const QByteArray jpeg = jpegOf(shaded(QSize(64, 48)));
    QByteArray huge = jpeg;
    huge.replace(huge.indexOf("\xFF\xC0") + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
    // A progressive JPEG whose second scan's header is damaged: the first, up to which the
    // frame header is read, is sound.
    QByteArray garbled;
    {
        QBuffer buffer(&garbled);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        writer.setProgressiveScanWrite(true);
        writer.write(shaded(QSize(64, 48)));
    }
    const qsizetype second = garbled.indexOf("\xFF\xDA", garbled.indexOf("\xFF\xDA") + 2);
    garbled.replace(second + 2, 2, QByteArray("\x00\x01", 2));
    QTest::newRow("cut before its frame header") << jpeg.left(40) << u"无法识别的图片数据"_s;
    QTest::newRow("claiming 60000 x 60000") << huge << u"60000 × 60000"_s;
    QTest::newRow("garbled past its header") << garbled << QString();
}

// A file that holds no picture says why; one that fails only when decoded draws nothing.
void TestReportPicture::badFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    QString why;
    const ReportPicture picture = ReportPicture::fromFile(file, &why);
    if (!problem.isEmpty()) {
        QVERIFY(picture.isNull());
        QVERIFY2(why.contains(problem), qPrintable(why));
        return;
    }
    QVERIFY(picture.isDeferred());
    QVERIFY(picture.image().isNull());
    QVERIFY(picture.hasImageAtLeast(QSize(10, 10))); // not decoded again
    PreparedItem item;
    item.type = PreparedItem::Type::Picture;
    item.rect = QRectF(0, 0, 64, 48);
    item.picture = picture;
    PreparedReport report;
    report.pages.append(PreparedPage());
    report.pages[0].items.append(item);
    QVERIFY(!report.renderPage(0, 96).isNull());
}

QTEST_MAIN(TestReportPicture)
#include "tst_reportpicture.moc"
