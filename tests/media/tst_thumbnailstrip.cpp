/*
 * Drives a thumbnail strip in a shown window with folders of JPEGs written to a temporary
 * directory, then checks its widgets, its signals and the zoom window opened by double clicks.
 * Most tests write stills, call fill, wait for allDecoded and read the thumbnails in strip order.
 * Decoding finishes after fill returns, so a signal spy has to exist before the fill it watches,
 * and tests of overlapping requests issue them without waiting in between. Colour and size
 * identify a picture: the stills are plain coloured, and a thumbnail is 106 x 80 while a full
 * picture is 320 x 240 or 4000 x 3000.
 */
#include "media/widgets/thumbnailstrip.h"
#include "media/widgets/picturebox.h"
#include "media/widgets/zoomwindow.h"

#include "mediatestfiles.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QToolButton>
#include <QWheelEvent>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::mediawidgets;
using namespace zedirezov::testing;

// Qt Test runs init and cleanup around each test function and again around each data row, so no
// row inherits a folder, a scroll position or a zoom picture from the one before. A slot ending in
// _data supplies the rows for the slot of the same name.
class TestThumbnailStrip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stillsAtTheirPlaces();
    void onlyStillsAreShown();
    void stillsNotNamedInUtf8AreShown();
    void popupMenuOfEveryThumbnail();
    void secondFillReplacesFirst();
    void resultsOfAReplacedFillAreDropped();
    void missingFolderEmptiesStripKeepsClips();
    void damagedStillIsPlaceholderReportedOnce();
    void doubleClickShowsFullPicture();
    void zoomOnUnreadableStillShowsPlaceholderAndReason_data();
    void zoomOnUnreadableStillShowsPlaceholderAndReason();
    void doubleClickBeforeThumbnailDecoded();
    void latestDoubleClickWins_data();
    void latestDoubleClickWins();
    void fillLeavesZoomPictureOnItsWay();
    void laterFillLeavesZoomPictureAlone();
    void scrollsSideways();
    void noScrollBarOverThumbnails_data();
    void noScrollBarOverThumbnails();
    void arrowButtonsScroll();
    void wheelScrollsSideways_data();
    void wheelScrollsSideways();

private:
    QString makeFolder(const QString &name, const QList<std::pair<const char *, QColor>> &stills);
    void fillAndWait(const QString &folder);
    void fillWithStills(int count);
    // Looks the button up by object name, so the names "scrollLeft" and "scrollRight" are part of
    // what the strip has to keep. Null if there is no such child.
    QToolButton *button(const char *name) const;
    // Samples the point three quarters across and down, (79, 60) in a 106 x 80 picture. Callers
    // compare hue / 20 instead of exact colours because JPEG is lossy: pure red falls in band 0,
    // green (120) in 6, blue (240) in 12.
    QColor centreColour(const QImage &image) const
    {
        return image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
    }

    // Holds the stills of one test. The strip reads them while it decodes, so the directory has to
    // outlive the strip.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QWidget> m_window;
    ThumbnailStrip *m_strip = nullptr; // BottomBar, scrolling sideways
    // Owned by the strip, like the strip by the window; neither raw pointer is deleted here.
    QMenu *m_menu = nullptr;
    // A top-level window of its own, not a child of m_window. The strip is only handed a pointer
    // to it.
    std::unique_ptr<Tfd_imageform> m_zoom;
};

// The strip is 500 wide here, enough for four whole thumbnails of 108 pixels each. Tests that
// depend on exact scrolling set another geometry through fillWithStills.
void TestThumbnailStrip::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(500, 100);
    m_strip = new ThumbnailStrip(m_window.get());
    m_strip->setObjectName(u"BottomBar"_s);
    m_strip->setGeometry(0, 0, 500, 100);
    m_menu = m_strip->thumbnailMenu();
    // A failed check in init makes Qt Test skip the test function, so the tests can rely on the
    // menu and on an exposed window.
    QCOMPARE(m_menu->parent(), m_strip); // the strip owns its menu
    QVERIFY(m_menu->actions().isEmpty());
    m_menu->setObjectName(u"delimgpop"_s);
    m_menu->addAction(u"删除"_s)->setObjectName(u"N1"_s);
    m_zoom = std::make_unique<Tfd_imageform>();
    m_strip->setZoomWindow(m_zoom.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestThumbnailStrip::cleanup()
{
    // Deletes the strip and its menu along with the window. This comes first because the strip
    // still refers to the zoom window and to files in the temporary directory, which go
    // afterwards.
    m_window.reset();
    m_strip = nullptr;
    m_zoom.reset();
    m_temp.reset();
}

// Stills already in a folder of the same name stay there, so a test that needs separate contents
// has to use separate names.
QString TestThumbnailStrip::makeFolder(const QString &name, const QList<std::pair<const char *, QColor>> &stills)
{
    const QString folder = m_temp->filePath(name);
    QDir().mkpath(folder);
    for (const auto &[file, colour] : stills)
        writeJpeg(folder + u'/' + QString::fromLatin1(file), colour);
    return folder;
}

// Fills the strip and returns once all its stills are decoded or found unreadable. A failed check
// leaves only this helper, not the calling test, which then runs on with a failure recorded.
void TestThumbnailStrip::fillAndWait(const QString &folder)
{
    // Created before fill, since a folder with nothing to decode may be reported done within the
    // call itself. The count is tested first for the same reason: wait() would sit out its 5
    // seconds for a signal that has already come.
    QSignalSpy done(m_strip, &ThumbnailStrip::allDecoded);
    m_strip->fill(folder);
    QVERIFY(done.count() == 1 || done.wait(5000));
    QVERIFY(!m_strip->isDecoding());
}

void TestThumbnailStrip::stillsAtTheirPlaces()
{
    // Listed out of order and with one name in capitals: the strip has to sort them c001, c002,
    // C003 and accept the extension in either case.
    const QString folder = makeFolder(u"P1"_s,
                                      {{"c002.jpg", Qt::green}, {"c001.jpg", Qt::red}, {"C003.JPG", Qt::blue}});
    fillAndWait(folder);
    const QList<ThumbnailImage *> &thumbnails = m_strip->thumbnails();
    QCOMPARE(thumbnails.size(), 3);
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        ThumbnailImage *t = thumbnails.at(i);
        // One slot is 108 wide, 106 of picture and 2 of gap, after a margin of 2: the left edges
        // are 2, 110 and 218.
        QCOMPARE(t->geometry(), QRect(2 + 108 * i, 0, 106, 80));
        QCOMPARE(t->parentWidget(), m_strip->widget());
        QCOMPARE(t->state(), ThumbnailImage::State::Ready);
        QCOMPARE(t->picture().size(), QSize(106, 80)); // decoded at thumbnail scale only
        QCOMPARE(centreColour(t->picture()).hue() / 20, QColor(colours.at(i)).hue() / 20);
    }
    QCOMPARE(thumbnails.at(2)->path(), folder + u"/C003.JPG"_s);
    m_window->grab().save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/tst_thumbnailstrip.png"));
}

void TestThumbnailStrip::onlyStillsAreShown()
{
    // Just two of these qualify. The others fail on a name that doesn't start with "c" (rpt1,
    // rpt6, 001, d1) or on the leading dot; the mixed-case extension of cX.JpG is no obstacle.
    const QString folder = makeFolder(u"P2"_s,
                                      {{"c1.jpg", Qt::red},
                                       {"rpt1.jpg", Qt::red},
                                       {"rpt6.jpg", Qt::red},
                                       {"001.jpg", Qt::red},
                                       {"d1.jpg", Qt::red},
                                       {".c5.jpg", Qt::red},
                                       {"cX.JpG", Qt::red}});
    // A directory with a perfectly good still's name, which must be left out as well.
    QVERIFY(QDir(folder).mkdir(u"c2.jpg"_s));
    fillAndWait(folder);
    QStringList shown;
    for (ThumbnailImage *t : m_strip->thumbnails())
        shown << QFileInfo(t->path()).fileName();
    QCOMPARE(shown, (QStringList{u"c1.jpg"_s, u"cX.JpG"_s}));
}

// Stills copied from a disc of another code page: in the strip, decoded, their names'
// undecodable bytes escaped in the tooltip; the zoom window opens them too.
void TestThumbnailStrip::stillsNotNamedInUtf8AreShown()
{
    const QString folder = makeFolder(u"P"_s, {{"c1.jpg", Qt::red}, {"new.jpg", Qt::blue}});
    // Renamed through the C library because the new name is not valid UTF-8: the bytes FF and FE
    // never occur in it, so a QString could not carry the name unchanged to the file system.
    QVERIFY(::rename(QFile::encodeName(folder + u"/new.jpg"_s), QFile::encodeName(folder) + "/c8\xFF\xFE.jpg") == 0);
    // Unlinks the file by its raw bytes on every way out of the function, including the early
    // return of a failed check.
    const auto remove = qScopeGuard([&] { ::unlink(QFile::encodeName(folder) + "/c8\xFF\xFE.jpg"); });
    fillAndWait(folder);
    const QList<ThumbnailImage *> &t = m_strip->thumbnails();
    QCOMPARE(t.size(), 2);
    QCOMPARE(t.at(1)->state(), ThumbnailImage::State::Ready);
    QCOMPARE(centreColour(t.at(1)->picture()).hue() / 20, QColor(Qt::blue).hue() / 20);
    // The tooltip spells each undecodable byte as a backslash, x and two hex digits, so the name
    // stays readable and distinct.
    QCOMPARE(t.at(1)->toolTip(), QDir::toNativeSeparators(folder) + u"/c8\\xFF\\xFE.jpg"_s);
    QTest::mouseDClick(t.at(1), Qt::LeftButton);
    PictureBox *image = m_zoom->findChild<PictureBox *>(u"fd_image"_s);
    QTRY_COMPARE(image->picture().size(), QSize(320, 240)); // the full picture, read by its bytes
    QCOMPARE(centreColour(image->picture()).hue() / 20, QColor(Qt::blue).hue() / 20);
}

void TestThumbnailStrip::popupMenuOfEveryThumbnail()
{
    fillAndWait(makeFolder(u"P3"_s, {{"c1.jpg", Qt::red}, {"c2.jpg", Qt::red}}));
    ThumbnailImage *second = m_strip->thumbnails().at(1);
    // Sent straight to the second thumbnail with its global position, as a right click would
    // deliver it, so the menu has to work from any thumbnail and not only from the strip's
    // background.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), second->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(second, &event);
    QTRY_VERIFY(m_menu->isVisible());
    m_menu->actions().first()->trigger(); // "删除" has no action
    m_menu->hide();
    QCOMPARE(m_strip->thumbnails().size(), 2);
}

void TestThumbnailStrip::secondFillReplacesFirst()
{
    fillAndWait(makeFolder(u"A"_s, {{"c1.jpg", Qt::red}, {"c2.jpg", Qt::red}, {"c3.jpg", Qt::red}}));
    // A QPointer turns null when its object is destroyed. That proves the three old widgets were
    // deleted, not merely hidden or dropped from the list.
    QList<QPointer<ThumbnailImage>> first;
    for (ThumbnailImage *t : m_strip->thumbnails())
        first << t;
    fillAndWait(makeFolder(u"B"_s, {{"c9.jpg", Qt::blue}}));
    for (const QPointer<ThumbnailImage> &t : first)
        QVERIFY(t.isNull());
    QCOMPARE(m_strip->thumbnails().size(), 1);
    // Counts the children of the inner widget too, which would reveal a thumbnail that left the
    // list but stayed on screen.
    QCOMPARE(m_strip->widget()->findChildren<ThumbnailImage *>().size(), 1);
    QCOMPARE(m_strip->thumbnails().first()->geometry(), QRect(2, 0, 106, 80));
    fillAndWait(makeFolder(u"C"_s, {})); // a patient without stills
    QVERIFY(m_strip->thumbnails().isEmpty());
}

void TestThumbnailStrip::resultsOfAReplacedFillAreDropped()
{
    QList<std::pair<const char *, QColor>> many;
    // One buffer of 40 names, c100.jpg to c139.jpg, each ended by a zero byte. It is static
    // because the list below keeps bare pointers into it.
    static const QByteArray names = [] {
        QByteArray n;
        for (int i = 0; i < 40; ++i)
            n += "c" + QByteArray::number(100 + i) + ".jpg" + '\0';
        return n;
    }();
    // Steps from name to name by length plus terminator: 8 + 1 = 9 bytes, so 40 steps reach the
    // end of the 360 bytes exactly.
    for (const char *p = names.constData(); p < names.constData() + names.size(); p += qstrlen(p) + 1)
        many.append({p, Qt::red});
    const QString a = makeFolder(u"A"_s, many);
    const QString b = makeFolder(u"B"_s, {{"c1.jpg", Qt::blue}});
    QSignalSpy decoded(m_strip, &ThumbnailStrip::thumbnailDecoded);
    // Not waited for: the second fill starts before the event loop runs again, so A's results are
    // still outstanding when B takes over. The spy covers both fills, hence the count of 1 below
    // means B's still alone.
    m_strip->fill(a);
    fillAndWait(b);
    QTest::qWait(200); // anything of A still queued would arrive now
    QCOMPARE(decoded.count(), 1);
    QCOMPARE(m_strip->thumbnails().size(), 1);
    QCOMPARE(centreColour(m_strip->thumbnails().first()->picture()).hue() / 20, QColor(Qt::blue).hue() / 20);
}

void TestThumbnailStrip::missingFolderEmptiesStripKeepsClips()
{
    QSignalSpy clips(m_strip, &ThumbnailStrip::clipFolderChanged);
    const QString a = makeFolder(u"A"_s, {{"c1.jpg", Qt::red}});
    fillAndWait(a);
    QCOMPARE(clips.count(), 1);
    // takeFirst also empties the spy, so the later counts of 0 speak only about the fills that
    // follow.
    QCOMPARE(clips.takeFirst().at(0).toString(), a);
    // A folder that does not exist still ends in allDecoded, otherwise this helper would run into
    // its timeout.
    fillAndWait(m_temp->filePath(u"absent"_s));
    QVERIFY(m_strip->thumbnails().isEmpty());
    QCOMPARE(clips.count(), 0); // the clip list keeps its folder
    fillAndWait(QString());     // a name that names no folder: the same
    QCOMPARE(clips.count(), 0);
}

void TestThumbnailStrip::damagedStillIsPlaceholderReportedOnce()
{
    const QString folder = makeFolder(u"P"_s, {{"c1.jpg", Qt::red}, {"c3.jpg", Qt::red}});
    QVERIFY(writeBytes(folder + u"/c2.jpg"_s, damagedJpegBytes()));
    // The second unreadable still. It gets its placeholder too, but the signal is expected only
    // once per fill, for c2.jpg, which comes first in strip order.
    QVERIFY(writeBytes(folder + u"/c9.jpg"_s, "not a picture"));
    QSignalSpy errors(m_strip, &ThumbnailStrip::stillUnreadable);
    fillAndWait(folder);
    const QList<ThumbnailImage *> &t = m_strip->thumbnails();
    QCOMPARE(t.size(), 4);
    QCOMPARE(t.at(0)->state(), ThumbnailImage::State::Ready);
    QCOMPARE(t.at(1)->state(), ThumbnailImage::State::Unreadable);
    QCOMPARE(t.at(2)->state(), ThumbnailImage::State::Ready); // the fill goes on
    QCOMPARE(t.at(3)->state(), ThumbnailImage::State::Unreadable);
    QVERIFY(t.at(1)->isVisible());
    QCOMPARE(t.at(1)->geometry(), QRect(110, 0, 106, 80));
    // Gives a second report time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), folder + u"/c2.jpg"_s);
    QVERIFY(!errors.first().at(1).toString().isEmpty());
    const QImage shot = t.at(1)->grab().toImage();
    // In a 106 x 80 placeholder the diagonals meet at (53, 40). At x = 20 they pass near y = 15
    // and y = 65, so (20, 40) is plain background.
    QVERIFY(shot.pixelColor(53, 40) != shot.pixelColor(20, 40)); // the cross is drawn
    m_window->grab().save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/tst_thumbnailstrip_damaged.png"));
}

void TestThumbnailStrip::doubleClickShowsFullPicture()
{
    fillAndWait(makeFolder(u"P"_s, {{"c1.jpg", Qt::red}, {"c2.jpg", Qt::blue}}));
    QVERIFY(!m_zoom->isVisible());
    QTest::mouseDClick(m_strip->thumbnails().at(0), Qt::LeftButton);
    QVERIFY(m_zoom->isVisible());
    QVERIFY(!m_zoom->isModal());
    auto *image = m_zoom->findChild<PictureBox *>(u"fd_image"_s);
    QVERIFY(image);
    // At once the thumbnail's picture, then the full one from the pool.
    QCOMPARE(image->picture(), m_strip->thumbnails().at(0)->picture());
    // Read before the event loop runs again, so the full picture cannot have replaced the preview
    // yet.
    QVERIFY(m_zoom->isShowingPreview());
    QTRY_COMPARE(image->picture().size(), QSize(320, 240)); // the full picture, not the thumbnail
    QCOMPARE(centreColour(image->picture()).hue() / 20, QColor(Qt::red).hue() / 20);
    QTest::mouseDClick(m_strip->thumbnails().at(1), Qt::LeftButton);
    // The window already held a 320 x 240 picture, so size alone could not tell old from new. Blue
    // straight after the click shows that the second preview took the red picture's place.
    QCOMPARE(centreColour(image->picture()).hue() / 20, QColor(Qt::blue).hue() / 20);
    QTRY_COMPARE(image->picture().size(), QSize(320, 240));
    QCOMPARE(centreColour(image->picture()).hue() / 20, QColor(Qt::blue).hue() / 20);
}

void TestThumbnailStrip::zoomOnUnreadableStillShowsPlaceholderAndReason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a part of it; empty: any text
    QTest::newRow("truncated JPEG") << damagedJpegBytes() << QString();
    QTest::newRow("not a picture") << QByteArray("not a picture") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // A small file can announce enormous dimensions. The reason has to name them, which
    // distinguishes a refusal on size from a general decoding error.
    QTest::newRow("header claims 60000 x 60000") << hugeJpegBytes() << u"60000 × 60000"_s;
}

// The zoom window shows what the strip shows: the crossed placeholder, and
// the reason as well, never a black window.
void TestThumbnailStrip::zoomOnUnreadableStillShowsPlaceholderAndReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString folder = makeFolder(u"P"_s, {{"c1.jpg", Qt::red}});
    QVERIFY(writeBytes(folder + u"/c2.jpg"_s, bytes));
    fillAndWait(folder);
    // c2.jpg sorts after c1.jpg, so the unreadable still is at index 1 and the good one used at
    // the end is at index 0.
    QCOMPARE(m_strip->thumbnails().at(1)->state(), ThumbnailImage::State::Unreadable);
    QTest::mouseDClick(m_strip->thumbnails().at(1), Qt::LeftButton);
    PictureBox *image = m_zoom->fd_image();
    // Waited for, because the zoom window learns that the file is unreadable only from the full
    // decoding.
    QTRY_VERIFY(image->isUnreadable());
    QVERIFY(!image->reason().isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(image->reason().contains(reason), qPrintable(image->reason()));
    const QImage shot = image->grab().toImage();
    QCOMPARE(shot.pixelColor(1, shot.height() / 4), QColor(0xC0, 0x40, 0x40));                // the frame
    QCOMPARE(shot.pixelColor(shot.width() / 8, shot.height() / 8), QColor(0xC0, 0x40, 0x40)); // the cross
    // Background between the lines. With a picture area of 482 x 361 this is (60, 210), while the
    // diagonals cross x = 60 near y = 45 and y = 316.
    QCOMPARE(shot.pixelColor(shot.width() / 8, shot.height() / 2 + 30), QColor(0x30, 0x30, 0x30));
    m_zoom->grab().save(QStringLiteral(ZEDIREZOV_BINARY_DIR "/tst_thumbnailstrip_zoom_unreadable.png"));
    // The next still shows its picture again.
    QTest::mouseDClick(m_strip->thumbnails().at(0), Qt::LeftButton);
    QTRY_COMPARE(image->picture().size(), QSize(320, 240));
    QVERIFY(!image->isUnreadable());
}

void TestThumbnailStrip::doubleClickBeforeThumbnailDecoded()
{
    const QString folder = makeFolder(u"P"_s, {{"c1.jpg", Qt::red}});
    QSignalSpy done(m_strip, &ThumbnailStrip::allDecoded);
    m_strip->fill(folder);
    ThumbnailImage *first = m_strip->thumbnails().first();
    // fill creates the widgets at once and delivers pictures later, so a thumbnail can be clicked
    // while it has none.
    QCOMPARE(first->state(), ThumbnailImage::State::Pending);
    QTest::mouseDClick(first, Qt::LeftButton);
    QVERIFY(m_zoom->isVisible());
    QVERIFY(m_zoom->fd_image()->picture().isNull()); // nothing decoded yet to show
    QTRY_COMPARE(m_zoom->fd_image()->picture().size(), QSize(320, 240));
    // The strip's own decoding may end before or after the zoom picture; both orders are accepted.
    QVERIFY(done.count() == 1 || done.wait(5000));
}

void TestThumbnailStrip::latestDoubleClickWins_data()
{
    // The numbers are indexes into the strip: 0 is c1.jpg, 4000 x 3000 and red, 1 is c2.jpg, 320 x
    // 240 and blue.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    // c1.jpg is large, so its full picture comes long after that of c2.jpg.
    QTest::newRow("the large still, then the small one") << 0 << 1;
    QTest::newRow("the small still, then the large one") << 1 << 0;
}

void TestThumbnailStrip::latestDoubleClickWins()
{
    QFETCH(int, first);
    QFETCH(int, second);
    const QString folder = makeFolder(u"P"_s, {{"c2.jpg", Qt::blue}});
    QVERIFY(writeJpeg(folder + u"/c1.jpg"_s, Qt::red, {4000, 3000}));
    fillAndWait(folder);
    // In strip order, so the row's second index picks the expected size and colour.
    const QList<QSize> sizes{{4000, 3000}, {320, 240}};
    const QList<QColor> colours{Qt::red, Qt::blue};
    QSignalSpy replaced(m_zoom.get(), &ZoomWindow::fullPictureShown);
    QTest::mouseDClick(m_strip->thumbnails().at(first), Qt::LeftButton);
    // Follows the first double click without running the event loop, so both requests are under
    // way together.
    QTest::mouseDClick(m_strip->thumbnails().at(second), Qt::LeftButton);
    QCOMPARE(m_zoom->fd_image()->picture(), m_strip->thumbnails().at(second)->picture());
    // Allows 20 seconds instead of the macro's usual 5 for decoding 12 million pixels. Waiting for
    // the strip to finish, not for a size, keeps the checks below from reading a preview.
    QTRY_VERIFY_WITH_TIMEOUT(!m_strip->isDecodingZoomPicture(), 20000);
    QCOMPARE(replaced.count(), 1); // the earlier request's picture never showed
    const QImage shown = m_zoom->fd_image()->picture();
    QCOMPARE(shown.size(), sizes.at(second));
    QCOMPARE(centreColour(shown).hue() / 20, colours.at(second).hue() / 20);
}

void TestThumbnailStrip::fillLeavesZoomPictureOnItsWay()
{
    const QString a = m_temp->filePath(u"A"_s);
    QVERIFY(QDir().mkpath(a));
    QVERIFY(writeJpeg(a + u"/c1.jpg"_s, Qt::red, {4000, 3000}));
    fillAndWait(a);
    QTest::mouseDClick(m_strip->thumbnails().first(), Qt::LeftButton);
    // Both folders hold a c1.jpg, so only colour and size tell whose picture arrives. A new fill
    // drops outstanding thumbnails but must not drop the zoom request.
    fillAndWait(makeFolder(u"B"_s, {{"c1.jpg", Qt::blue}})); // another patient meanwhile
    QTRY_VERIFY_WITH_TIMEOUT(!m_strip->isDecodingZoomPicture(), 20000);
    const QImage shown = m_zoom->fd_image()->picture();
    QCOMPARE(shown.size(), QSize(4000, 3000));
    QCOMPARE(centreColour(shown).hue() / 20, QColor(Qt::red).hue() / 20);
}

void TestThumbnailStrip::laterFillLeavesZoomPictureAlone()
{
    fillAndWait(makeFolder(u"A"_s, {{"c1.jpg", Qt::red}}));
    m_strip->ThumbnailDblClick(m_strip->thumbnails().first());
    // Ends when the full picture is in. Otherwise the copy taken next could be the preview, and
    // its normal replacement would look like a change made by the fill.
    QTRY_VERIFY(!m_zoom->isShowingPreview());
    const QImage before = m_zoom->fd_image()->picture();
    fillAndWait(makeFolder(u"B"_s, {{"c1.jpg", Qt::blue}}));
    QVERIFY(m_zoom->isVisible());
    QCOMPARE(m_zoom->fd_image()->picture(), before);
}

void TestThumbnailStrip::scrollsSideways()
{
    QList<std::pair<const char *, QColor>> stills;
    for (const char *name : {"c1.jpg", "c2.jpg", "c3.jpg", "c4.jpg", "c5.jpg", "c6.jpg", "c7.jpg"})
        stills.append({name, Qt::gray});
    fillAndWait(makeFolder(u"P"_s, stills));
    // Seven slots after the margin give 2 + 756 = 758 pixels, wider than the strip's 500. The
    // height is just the thumbnails' 80, so nothing scrolls vertically.
    QCOMPARE(m_strip->widget()->size(), QSize(2 + 108 * 7, 80));
    QTRY_VERIFY(m_strip->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(m_strip->verticalScrollBar()->maximum(), 0);
}

// As on the page "静态图像": 543 x 83, no frame.
void TestThumbnailStrip::fillWithStills(int count)
{
    // Frame and size are set before the fill, since they decide how many thumbnails fit. The names
    // run out at nine, so count must not exceed 9.
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setGeometry(0, 0, 543, 83);
    QList<std::pair<const char *, QColor>> stills;
    static const char *const names[] = {"c1.jpg", "c2.jpg", "c3.jpg", "c4.jpg", "c5.jpg",
                                        "c6.jpg", "c7.jpg", "c8.jpg", "c9.jpg"};
    for (int i = 0; i < count; ++i)
        stills.append({names[i], Qt::gray});
    // The folder name includes the count: a fill with 6 after one with 7 gets its own folder and
    // does not find the seventh still.
    fillAndWait(makeFolder(u"S%1"_s.arg(count), stills));
    // Handles events still posted after the fill, so callers read settled positions and button
    // states.
    QCoreApplication::processEvents();
}

QToolButton *TestThumbnailStrip::button(const char *name) const
{
    return m_strip->findChild<QToolButton *>(QLatin1StringView(name));
}

void TestThumbnailStrip::noScrollBarOverThumbnails_data()
{
    QTest::addColumn<int>("stills");
    QTest::addColumn<bool>("buttons");
    // The limit is 543 pixels: five stills need 2 + 5 * 108 = 542 and fit, six need 650 and bring
    // up the buttons.
    QTest::newRow("three fit") << 3 << false;
    QTest::newRow("five fit (542 of 543)") << 5 << false;
    QTest::newRow("six overflow") << 6 << true;
    QTest::newRow("nine overflow") << 9 << true;
}

void TestThumbnailStrip::noScrollBarOverThumbnails()
{
    QFETCH(int, stills);
    QFETCH(bool, buttons);
    fillWithStills(stills);
    QWidget *viewport = m_strip->viewport();
    QVERIFY(!m_strip->horizontalScrollBar()->isVisible());
    QCOMPARE(viewport->height(), 83);
    QToolButton *left = button("scrollLeft");
    QToolButton *right = button("scrollRight");
    QVERIFY(left && right);
    QCOMPARE(left->isVisible(), buttons);
    QCOMPARE(right->isVisible(), buttons);
    // The two buttons take 12 pixels each from the viewport's width: 543 - 24 = 519. Its height
    // stays 83, so no row is lost to a scroll bar.
    QCOMPARE(viewport->geometry(), buttons ? QRect(12, 0, 519, 83) : QRect(0, 0, 543, 83));
    if (buttons) {
        // At the strip's ends, beside the thumbnails, never over them.
        QCOMPARE(left->geometry(), QRect(0, 0, 12, 83));
        QCOMPARE(right->geometry(), QRect(531, 0, 12, 83));
        QVERIFY(!left->geometry().intersects(viewport->geometry()));
        QVERIFY(!right->geometry().intersects(viewport->geometry()));
    }
    for (ThumbnailImage *t : m_strip->thumbnails()) {
        const QRect inViewport(t->mapTo(viewport, QPoint(0, 0)), t->size());
        QCOMPARE(inViewport.top(), 0);
        // bottom() is the last row inside the rectangle, 79 for a thumbnail 80 high at the top.
        QVERIFY2(inViewport.bottom() < viewport->height(), qPrintable(t->path())); // all 80 rows
    }
    // What the user sees of the first thumbnail: its bottom row is the picture, not a bar.
    const QImage shown = viewport->grab().toImage();
    QCOMPARE(shown.pixelColor(2 + 53, 79).red() / 16, QColor(Qt::gray).red() / 16);
}

void TestThumbnailStrip::arrowButtonsScroll()
{
    fillWithStills(7); // 758 wide in 519
    QScrollBar *bar = m_strip->horizontalScrollBar();
    QToolButton *left = button("scrollLeft");
    QToolButton *right = button("scrollRight");
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 2 + 108 * 7 - 519);
    QVERIFY(!left->isEnabled());
    QVERIFY(right->isEnabled());
    QTest::mouseClick(right, Qt::LeftButton);
    QCOMPARE(bar->value(), 108);
    QVERIFY(left->isEnabled());
    QTest::mouseClick(right, Qt::LeftButton);
    // One click moves one slot of 108. The third would reach 324 and stops at the maximum, 758 -
    // 519 = 239.
    QTest::mouseClick(right, Qt::LeftButton);
    QCOMPARE(bar->value(), bar->maximum()); // 239: the last thumbnail whole at the right end
    QVERIFY(!right->isEnabled());
    // The seventh thumbnail starts at 650 in the inner widget, so at 411 in the viewport when
    // scrolled by 239, and ends before 517 of the 519 visible.
    const QRect last(m_strip->thumbnails().last()->mapTo(m_strip->viewport(), QPoint(0, 0)), QSize(106, 80));
    QVERIFY(m_strip->viewport()->rect().contains(last));
    QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(bar->value(), bar->maximum() - 108);
    // A new fill starts at the left end again.
    fillWithStills(6);
    // The bar stood at 239 - 108 = 131, which is also the new maximum for six stills (650 - 519).
    // Clamping would therefore have left it there; only a real reset gives 0.
    QCOMPARE(bar->value(), 0);
    QVERIFY(!left->isEnabled());
}

void TestThumbnailStrip::wheelScrollsSideways_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("value");
    // Qt counts 120 per wheel notch, and one notch moves one slot of 108. Eight stills scroll up
    // to 866 - 519 = 347, so two notches reach 216 without being cut off, while turning up at 0
    // stays at 0.
    QTest::newRow("wheel down: to the right") << QPoint(0, -120) << 108;
    QTest::newRow("two notches") << QPoint(0, -240) << 216;
    QTest::newRow("wheel up at the left end") << QPoint(0, 120) << 0;
    QTest::newRow("sideways wheel") << QPoint(-120, 0) << 108;
}

void TestThumbnailStrip::wheelScrollsSideways()
{
    QFETCH(QPoint, angle);
    QFETCH(int, value);
    fillWithStills(8);
    // Turned over a thumbnail, as the mouse does: the event passes up to the strip.
    QWidget *target = m_strip->thumbnails().at(1);
    const QPointF at(10, 10);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel); // only the window system's wheel events travel up
    // notify is called directly because sendEvent would clear the spontaneous mark set just
    // before.
    qApp->notify(target, &wheel);
    QCOMPARE(m_strip->horizontalScrollBar()->value(), value);
}

QTEST_MAIN(TestThumbnailStrip)
#include "tst_thumbnailstrip.moc"
