// Where the preview puts its pages and what it keeps of them: pages side by
// side as the width holds them, scrolling both ways, only the visible part of
// a page drawn, the drawing the same as the page renderer's, and the memory of
// a factor of 20 held to what a factor of 1 takes.

#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/widgets/pagelayout.h"
#include "report/widgets/pageview.h"
#include "report/widgets/reportpreview.h"

#include <QScrollBar>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

const QSizeF a4(210 * PxPerMm, 297 * PxPerMm); // 793.7 x 1122.5
const QSizeF a4Landscape(297 * PxPerMm, 210 * PxPerMm);

// Pixels that differ by more than a shade of antialiasing.
int differing(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            n += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 48;
    return n;
}

} // namespace

class TestPreviewLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesPerRow_data();
    void pagesPerRow();
    void rowsAreCentred();
    void pagesInAnArea();
    void scrollsBothWays();
    void drawsWhatTheRendererDraws_data();
    void drawsWhatTheRendererDraws();
    void drawsOnlyWhatShows();
    void redrawsOnChange();
    void memoryAtFactor20();

private:
    std::unique_ptr<ReportPreview> shownPreview(const QSize &size);
    std::shared_ptr<PreparedReport> m_report;
};

void TestPreviewLayout::initTestCase()
{
    auto tpl = loadData("features.fr3");
    QVERIFY(tpl);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    data.setValue(u"db"_s, u"findings"_s, u"肝脏大小正常"_s);
    m_report = std::make_shared<PreparedReport>(Preparer(*tpl, &data).prepare());
    QVERIFY(m_report->pageCount() >= 1);
    // Three pages of the same drawing.
    const PreparedPage first = m_report->pages.constFirst();
    m_report->pages.append(first);
    m_report->pages.append(first);
}

std::unique_ptr<ReportPreview> TestPreviewLayout::shownPreview(const QSize &size)
{
    auto preview = std::make_unique<ReportPreview>();
    preview->resize(size);
    preview->show();
    if (!QTest::qWaitForWindowExposed(preview.get()))
        qFatal("preview not shown");
    preview->setReport(m_report);
    return preview;
}

void TestPreviewLayout::pagesPerRow_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("rows"); // pages in each row, for five A4 pages
    // A page at 1.0 is 794 wide, the gaps 10: two need 794 * 2 + 10 + 2 * 10 = 1618.
    QTest::newRow("narrower than a page") << 1.0 << 400 << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("one page") << 1.0 << 1000 << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("one short of two") << 1.0 << 1617 << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("just two") << 1.0 << 1618 << QList<int>{2, 2, 1};
    QTest::newRow("three at 1.0") << 1.0 << 2500 << QList<int>{3, 2};
    QTest::newRow("two at 0.5") << 0.5 << 1000 << QList<int>{2, 2, 1};
    QTest::newRow("four at 0.25") << 0.25 << 900 << QList<int>{4, 1};
    QTest::newRow("all at 0.25") << 0.25 << 1100 << QList<int>{5};
    QTest::newRow("one at 20") << 20.0 << 1000 << QList<int>{1, 1, 1, 1, 1};
}

void TestPreviewLayout::pagesPerRow()
{
    QFETCH(double, zoom);
    QFETCH(int, width);
    QFETCH(QList<int>, rows);
    PageLayout layout;
    layout.setPageSizes(QList<QSizeF>(5, a4));
    layout.layOut(zoom, width);
    QList<int> counts;
    for (int r = 0; r < layout.rowCount(); ++r)
        counts << layout.pagesInRow(r);
    QCOMPARE(counts, rows);
    // Pages of a row stand side by side at one height, rows one below the other.
    for (int page = 1; page < 5; ++page) {
        const QRect before = layout.pageRect(page - 1);
        const QRect at = layout.pageRect(page);
        if (layout.rowOf(page) == layout.rowOf(page - 1)) {
            QCOMPARE(at.top(), before.top());
            QCOMPARE(at.left(), before.right() + 1 + PageLayout::gap);
        } else {
            QCOMPARE(at.top(), before.bottom() + 1 + PageLayout::gap);
        }
    }
    QCOMPARE(layout.pageRect(0).size(), (a4 * zoom).toSize());
    QCOMPARE(layout.contentSize().height(), layout.pageRect(4).bottom() + 1 + PageLayout::gap);
    QVERIFY(layout.contentSize().width() >= width);
}

void TestPreviewLayout::rowsAreCentred()
{
    PageLayout layout;
    layout.setPageSizes({a4, a4Landscape, a4});
    layout.layOut(0.5, 2000);
    QCOMPARE(layout.rowCount(), 1);
    const QRect first = layout.pageRect(0);
    const QRect last = layout.pageRect(2);
    QVERIFY(qAbs(first.left() - (2000 - 1 - last.right())) <= 1); // as much room left as right
    QCOMPARE(layout.pageRect(1).size(), (a4Landscape * 0.5).toSize());
    // A page wider than the view: the content is as wide as the page needs.
    layout.layOut(3.0, 600);
    QCOMPARE(layout.contentSize().width(), layout.pageRect(1).width() + 2 * PageLayout::gap);
    QCOMPARE(layout.pageRect(0).left(),
             PageLayout::gap + (layout.pageRect(1).width() - layout.pageRect(0).width()) / 2);
}

void TestPreviewLayout::pagesInAnArea()
{
    PageLayout layout;
    layout.setPageSizes(QList<QSizeF>(700, a4));
    layout.layOut(1.0, 1000);
    const QRect page500 = layout.pageRect(500);
    QCOMPARE(layout.pagesIn(page500.adjusted(0, -5, 0, 5)), QList<int>{500});
    QCOMPARE(layout.pagesIn(QRect(0, page500.bottom() - 5, 1000, 20)), (QList<int>{500, 501}));
    QCOMPARE(layout.pageAt(page500.center()), 500);
    QCOMPARE(layout.pageAt(QPoint(page500.left(), page500.bottom() + 5)), -1); // the gap
    QCOMPARE(layout.nearestPage(QPoint(page500.left(), page500.bottom() + 5)), 501);
    QCOMPARE(layout.nearestPage(QPoint(0, layout.contentSize().height() + 100)), 699);
}

void TestPreviewLayout::scrollsBothWays()
{
    auto preview = shownPreview(QSize(900, 500));
    PageView *view = preview->pageView();
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0); // a page at 1.0 fits the width
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    preview->setZoom(3.0);
    QCoreApplication::processEvents(); // the bar shows on a queued call
    QVERIFY(view->horizontalScrollBar()->isVisible());
    QCOMPARE(view->horizontalScrollBar()->maximum(),
             preview->pageRect(0).width() + 2 * PageLayout::gap - view->viewport()->width());
    QCOMPARE(view->verticalScrollBar()->maximum(),
             preview->pageRect(2).bottom() + 1 + PageLayout::gap - view->viewport()->height());
    // Wide enough for three pages at 0.25: one row, nothing to scroll.
    preview->setZoom(0.25);
    QCOMPARE(view->pageLayout().rowCount(), 1);
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
}

void TestPreviewLayout::drawsWhatTheRendererDraws_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("100%") << 1.0 << QPoint(0, 0);
    QTest::newRow("250% over tile edges") << 2.5 << QPoint(300, 700);
    QTest::newRow("400% in the middle") << 4.0 << QPoint(1200, 1900);
}

void TestPreviewLayout::drawsWhatTheRendererDraws()
{
    QFETCH(double, zoom);
    QFETCH(QPoint, scroll);
    auto preview = shownPreview(QSize(700, 600));
    preview->setZoom(zoom);
    PageView *view = preview->pageView();
    view->horizontalScrollBar()->setValue(scroll.x());
    view->verticalScrollBar()->setValue(scroll.y());
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The same part of the page, rendered whole at that factor.
    const QRect paper = preview->pageRect(0).translated(-scroll);
    const QImage page = m_report->renderPage(0, 96 * zoom);
    const QRect part = paper & view->viewport()->rect();
    QVERIFY(!part.isEmpty());
    const QImage expected = page.copy(part.translated(-paper.topLeft()));
    const QImage got = shown.copy(part);
    QVERIFY2(differing(got, expected) <= part.width() * part.height() / 200,
             qPrintable(u"%1 of %2 pixels differ"_s.arg(differing(got, expected)).arg(part.width() * part.height())));
}

void TestPreviewLayout::drawsOnlyWhatShows()
{
    auto preview = shownPreview(QSize(700, 600));
    preview->setZoom(20.0);
    PageView *view = preview->pageView();
    const int before = view->tiles().renderCount();
    view->viewport()->grab();
    // One call of the renderer for each row of tiles of the one page in
    // sight, which cover the view and not the page of 15,875 x 22,450 pixels.
    const QRect shown = view->viewport()->rect() & preview->pageRect(0); // not scrolled yet
    const int tileRows = (shown.bottom() - preview->pageRect(0).top()) / PageTiles::tileSize + 1;
    QCOMPARE(view->tiles().renderCount(), before + tileRows);
    const QSize device = view->viewport()->size();
    const int tile = PageTiles::tileSize;
    const qint64 covering = qint64((device.width() / tile + 2) * tile) * ((device.height() / tile + 2) * tile) * 4;
    QVERIFY(view->tiles().bytes() > 0);
    QVERIFY(view->tiles().bytes() <= covering);
}

void TestPreviewLayout::redrawsOnChange()
{
    auto preview = shownPreview(QSize(700, 600));
    PageView *view = preview->pageView();
    view->viewport()->grab();
    const int drawn = view->tiles().renderCount();
    view->viewport()->grab();
    QCOMPARE(view->tiles().renderCount(), drawn); // the tiles held are drawn again as they are
    preview->setZoom(1.5);
    view->viewport()->grab();
    QVERIFY(view->tiles().renderCount() > drawn); // a new factor draws anew
    const int atNewFactor = view->tiles().renderCount();
    preview->setReport(m_report);
    view->viewport()->grab();
    QVERIFY(view->tiles().renderCount() > atNewFactor); // and so does a report shown again
}

void TestPreviewLayout::memoryAtFactor20()
{
    auto preview = shownPreview(QSize(900, 700));
    PageView *view = preview->pageView();
    view->viewport()->grab();
    const qint64 limit = view->tiles().byteLimit();
    QVERIFY(view->tiles().bytes() <= limit);
    preview->setZoom(20.0);
    QCOMPARE(view->tiles().byteLimit(), limit); // the limit follows the view, not the factor
    // Travel over the three pages: the tiles held stay within the limit.
    QScrollBar *down = view->verticalScrollBar();
    QScrollBar *across = view->horizontalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        down->setValue(down->maximum() * step / 40);
        across->setValue(across->maximum() * (step % 5) / 4);
        view->viewport()->grab();
        QVERIFY2(view->tiles().bytes() <= limit, qPrintable(QString::number(view->tiles().bytes())));
    }
    QVERIFY(view->tiles().bytes() > limit / 2); // the tiles are kept up to it
}

QTEST_MAIN(TestPreviewLayout)
#include "tst_preview_layout.moc"
