// The zoom window's first size on a real X server: 502 x 407 outside, the frame
// of the window manager included (openbox, started by the test), and inside
// where no window manager frames it.
#include "media/widgets/picturebox.h"
#include "media/widgets/zoomwindow.h"
#include "support/windowmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::mediawidgets;

class TestZoomWindowFramed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void innerSizeForAFrame_data();
    void innerSizeForAFrame();
    void bareServerHasNoFrame();
    void framedOuterSize();
    void frameTaken_data();
    void frameTaken();
};

void TestZoomWindowFramed::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void TestZoomWindowFramed::innerSizeForAFrame_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QRect>("inner");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("innerSize"); // for an outer size of 502 x 407
    QTest::newRow("no frame") << QRect(0, 0, 502, 407) << QRect(0, 0, 502, 407) << QMargins() << QSize(502, 407);
    QTest::newRow("caption and borders") << QRect(100, 50, 512, 436) << QRect(105, 75, 502, 407)
                                         << QMargins(5, 25, 5, 4) << QSize(492, 378);
    QTest::newRow("caption only") << QRect(0, 0, 502, 430) << QRect(0, 23, 502, 407) << QMargins(0, 23, 0, 0)
                                  << QSize(502, 384);
    QTest::newRow("uneven borders") << QRect(-3, -20, 510, 431) << QRect(1, 2, 502, 407) << QMargins(4, 22, 4, 2)
                                    << QSize(494, 383);
}

void TestZoomWindowFramed::innerSizeForAFrame()
{
    QFETCH(QRect, outer);
    QFETCH(QRect, inner);
    QFETCH(QMargins, frame);
    QFETCH(QSize, innerSize);
    QCOMPARE(ZoomWindow::frameMargins(outer, inner), frame);
    QCOMPARE(ZoomWindow::innerSizeFor(QSize(502, 407), frame), innerSize);
}

void TestZoomWindowFramed::bareServerHasNoFrame()
{
    Tfd_imageform form;
    form.showPicture(QImage());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200); // nothing comes to frame it
    QCOMPARE(form.frameGeometry(), form.geometry());
    QCOMPARE(form.size(), QSize(502, 407));
    QCOMPARE(form.fd_image()->geometry(), QRect(5, 13, 482, 361));
}

void TestZoomWindowFramed::framedOuterSize()
{
    windowmanager::OpenBox openbox;
    const QString why = openbox.start();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    Tfd_imageform form;
    form.showPicture(QImage());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.frameGeometry().size(), QSize(502, 407));
    const QMargins frame = ZoomWindow::frameMargins(form.frameGeometry(), form.geometry());
    QVERIFY2(frame.top() > 0, "openbox gave the window no caption");
    QCOMPARE(form.size(), QSize(502, 407).shrunkBy(frame));
    // The picture's area follows the outer size, as at 502 x 407 without a frame.
    QTRY_COMPARE(form.fd_image()->geometry(), QRect(5, 13, 482, 361));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QTRY_VERIFY((form.frameGeometry().center() - centre).manhattanLength() <= 2);
    // A picture of it in its frame: build/tests/media/zoom-window-framed.png.
    QGuiApplication::primaryScreen()->grabWindow(0).copy(form.frameGeometry()).save(u"zoom-window-framed.png"_s);
    // Sized once: a size the user gives it afterwards stays.
    form.resize(300, 200);
    QTRY_COMPARE(form.size(), QSize(300, 200));
    QTest::qWait(200);
    QCOMPARE(form.size(), QSize(300, 200));
    // Shown again, it keeps that size.
    form.hide();
    form.showPicture(QImage());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);
    QCOMPARE(form.size(), QSize(300, 200));
}

// Only a frame a window manager could have put round the window sizes it: while it is being
// reparented, its outer and inner geometries can disagree for a moment.
void TestZoomWindowFramed::frameTaken_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<QRect>("inner");
    QTest::addColumn<bool>("taken");
    QTest::newRow("no frame yet") << QRect(0, 0, 502, 407) << QRect(0, 0, 502, 407) << false;
    QTest::newRow("caption and borders") << QRect(100, 50, 512, 436) << QRect(105, 75, 502, 407) << true;
    QTest::newRow("inner not yet moved into the frame") << QRect(100, 50, 502, 407) << QRect(0, 0, 502, 407) << false;
    QTest::newRow("outer of the old size") << QRect(0, 0, 10, 10) << QRect(1, 20, 502, 407) << false;
}

void TestZoomWindowFramed::frameTaken()
{
    QFETCH(QRect, outer);
    QFETCH(QRect, inner);
    QFETCH(bool, taken);
    QCOMPARE(ZoomWindow::isFrame(ZoomWindow::frameMargins(outer, inner), outer.size()), taken);
}

QTEST_MAIN(TestZoomWindowFramed)
#include "tst_zoomwindow_framed.moc"
