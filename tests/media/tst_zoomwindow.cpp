/*
 * Checks the zoom window without a strip: its settings, the 4:3 picture area, where it reappears,
 * and which of several overlapping requests it ends up showing. Each test builds its own window
 * and shows it with showPicture, an empty image being enough when only geometry matters. Requests
 * go through showPreview, which returns a number, and showFullPicture, which takes that number
 * back, so a late picture can be matched to the request it belongs to.
 */
#include "media/widgets/zoomwindow.h"

#include "media/stilldecoder.h"
#include "media/widgets/picturebox.h"

#include "mediatestfiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::mediawidgets;
using namespace zedirezov::testing;

class TestZoomWindow : public QObject
{
    Q_OBJECT

private slots:
    void settingsAfterCreation();
    void pictureAreaFollowsSize_data();
    void pictureAreaFollowsSize();
    void centredFirstThenWhereLeft();
    void closingOnlyHides();
    void blackBackgroundStretchedPicture();
    void latestRequestWins_data();
    void latestRequestWins();
};

void TestZoomWindow::settingsAfterCreation()
{
    Tfd_imageform form;
    QCOMPARE(form.objectName(), u"fd_imageform"_s);
    QCOMPARE(form.windowTitle(), u"图像动态放大"_s);
    QVERIFY(form.isWindow());
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.isModal());
    // Without this attribute the window doesn't count when Qt decides whether the last window was
    // closed and the application should quit.
    QVERIFY(!form.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(form.size(), QSize(502, 407)); // no frame offscreen: outer and inner agree
    auto *image = form.findChild<PictureBox *>(u"fd_image"_s);
    QVERIFY(image);
    // The numbers fit an outer size reduced by 20 each way, 482 x 387: the full width gives a
    // height of 361 at 4:3, and (387 - 361) / 2 = 13 centres it. The left margin is 5.
    QCOMPARE(image->geometry(), QRect(5, 13, 482, 361));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));
    // Shown, the outer size is 502 x 407 where the platform knows the frame.
    form.showPicture(QImage());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry().size(), QSize(502, 407));
    QCOMPARE(image->geometry(), QRect(5, 13, 482, 361));
}

void TestZoomWindow::pictureAreaFollowsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("area");
    QTest::newRow("exactly 4:3") << QSize(420, 315) << QRect(5, -3, 400, 300);
    // Here height is the limit: 400 - 20 = 380 gives a width of 506, and 5 + (780 - 506) / 2 =
    // 142. In the other two rows width is the limit; at 420 x 315 the area is 300 high in 295,
    // which puts its top at -3.
    QTest::newRow("wider") << QSize(800, 400) << QRect(142, 0, 506, 380);
    QTest::newRow("taller") << QSize(300, 400) << QRect(5, 85, 280, 210);
}

void TestZoomWindow::pictureAreaFollowsSize()
{
    QFETCH(QSize, size);
    QFETCH(QRect, area);
    Tfd_imageform form;
    form.showPicture(QImage());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // What the platform adds around the window, zero if it draws no frame. resize() sets the inner
    // size, so this is taken off the outer size wanted.
    const QSize frame = form.frameGeometry().size() - form.size();
    form.resize(size - frame); // the area follows the outer size
    QTRY_COMPARE(form.fd_image()->geometry(), area);
}

void TestZoomWindow::centredFirstThenWhereLeft()
{
    Tfd_imageform form;
    form.showPicture(QImage());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Tolerates 2 pixels in total, as halving odd sizes rounds.
    QVERIFY((form.frameGeometry().center() - centre).manhattanLength() <= 2);
    form.move(10, 20);
    form.resize(600, 300);
    form.close();
    QVERIFY(!form.isVisible());
    // Only the first showing centres the window; this one has to keep the position and size it was
    // closed with.
    form.showPicture(QImage());
    QCOMPARE(form.pos(), QPoint(10, 20));
    QCOMPARE(form.size(), QSize(600, 300));
}

void TestZoomWindow::closingOnlyHides()
{
    // On the heap and behind a QPointer, so that a close() which deleted the window would show up
    // as null below instead of as a crash.
    QPointer<Tfd_imageform> form = new Tfd_imageform;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    form->showPicture(red);
    QVERIFY(form->close());
    QVERIFY(form);
    QVERIFY(form->isHidden());
    QCOMPARE(form->fd_image()->picture(), red); // kept for the next showing
    delete form;
}

void TestZoomWindow::blackBackgroundStretchedPicture()
{
    Tfd_imageform form;
    QImage picture(100, 100, QImage::Format_RGB32); // not 4:3: stretched into the area
    picture.fill(Qt::white);
    form.showPicture(picture);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage shot = form.grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(6, 14), QColor(Qt::white));
    // The area runs from (5, 13) to (486, 373), so this is its last column and row. The square
    // picture has to fill it right to this corner, and two pixels further right is background
    // again.
    QCOMPARE(shot.pixelColor(5 + 481, 13 + 360), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(5 + 483, 13 + 360), QColor(Qt::black));
    shot.save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/tst_zoomwindow.png"));
}

void TestZoomWindow::latestRequestWins_data()
{
    // Steps: "preview X" asks for still X and shows its thumbnail-scale picture;
    // "full X" is X's full picture arriving; "whole X" is a picture given whole.
    QTest::addColumn<QStringList>("steps");
    // A dropped picture leaves no trace except in these three values, so each row states the
    // colour, the scale and the signal count expected at the end.
    QTest::addColumn<QString>("shown");    // the still shown at the end
    QTest::addColumn<bool>("full");        // ... as its full picture
    QTest::addColumn<int>("replacements"); // full pictures that replaced a preview
    QTest::newRow("full picture after its preview")
        << QStringList{u"preview red"_s, u"full red"_s} << u"red"_s << true << 1;
    QTest::newRow("preview until the full picture") << QStringList{u"preview red"_s} << u"red"_s << false << 0;
    QTest::newRow("latest arrives first, the earlier late")
        << QStringList{u"preview red"_s, u"preview blue"_s, u"full blue"_s, u"full red"_s} << u"blue"_s << true << 1;
    // Red's full picture comes while blue is only a preview. It must not be shown even though it
    // is the better image, so blue stays at preview size with no signal.
    QTest::newRow("earlier arrives first and is dropped")
        << QStringList{u"preview red"_s, u"preview blue"_s, u"full red"_s} << u"blue"_s << false << 0;
    QTest::newRow("a picture given whole drops the request before")
        << QStringList{u"preview red"_s, u"whole green"_s, u"full red"_s} << u"green"_s << true << 0;
    // The second arrival carries the right number but finds no preview left to replace, so the
    // count stays at 1.
    QTest::newRow("the same full picture twice")
        << QStringList{u"preview red"_s, u"full red"_s, u"full red"_s} << u"red"_s << true << 1;
}

void TestZoomWindow::latestRequestWins()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(bool, full);
    QFETCH(int, replacements);
    QTemporaryDir temp;
    const QSize fullSize(640, 480);
    const QSize previewSize(106, 80);
    // The number returned for each colour's preview, used when that colour's full picture arrives.
    // In the rows above, a "full" step comes after a preview of the same colour.
    QHash<QString, quint64> requests;
    Tfd_imageform form;
    QSignalSpy replaced(&form, &ZoomWindow::fullPictureShown);
    for (const QString &step : steps) {
        const QString action = step.section(u' ', 0, 0);
        const QString colour = step.section(u' ', 1, 1);
        const QString path = temp.filePath(colour + u".jpg"_s);
        // Written once per colour; later steps in the row decode the same file.
        if (!QFile::exists(path))
            QVERIFY(writeJpeg(path, QColor::fromString(colour), fullSize));
        // Decoded at 106 x 80 against 640 x 480 for the full picture, so size alone tells at the
        // end which of the two is showing.
        if (action == u"preview"_s)
            requests[colour] = form.showPreview(media::decodeStillScaled(path, previewSize).image);
        else if (action == u"full"_s)
            form.showFullPicture(requests.value(colour), media::decodeStill(path).image);
        else
            form.showPicture(media::decodeStill(path).image);
    }
    QVERIFY(form.isVisible());
    const QImage picture = form.fd_image()->picture();
    QCOMPARE(picture.size(), full ? fullSize : previewSize);
    QCOMPARE(form.isShowingPreview(), !full);
    const QColor centre = picture.pixelColor(picture.width() * 3 / 4, picture.height() * 3 / 4);
    QCOMPARE(centre.hue() / 20, QColor::fromString(shown).hue() / 20);
    QCOMPARE(replaced.count(), replacements);
}

// The class is declared in a source file, so the moc output included after this line is needed for
// its slots to be found and run.
QTEST_MAIN(TestZoomWindow)
#include "tst_zoomwindow.moc"
