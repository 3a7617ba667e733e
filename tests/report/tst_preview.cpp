// The embedded preview, headless: the zoom commands and modes, a new report,
// an empty preview, the current page with the keys and the wheel, hints, and
// the side panes the template's preview options ask for.
//
// data/preview.fr3: an A4 page header "Head" with a hint and six 400-pixel
// rows ("Row" with a hint, "Quiet" whose hint is switched off), three pages.
// preview_outline.fr3 asks for the outline; preview_panes.fr3 for an outline
// 180 wide and the thumbnails.

#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/widgets/outlinepane.h"
#include "report/widgets/pageview.h"
#include "report/widgets/reportpreview.h"
#include "report/widgets/thumbnailpane.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// Returns null when the file does not load, which init checks. Template and data provider end with
// this call, while the prepared report lives on in its shared pointer.
std::shared_ptr<PreparedReport> prepared(const char *file)
{
    auto tpl = loadData(file);
    if (!tpl)
        return {};
    MapDataProvider data;
    return std::make_shared<PreparedReport>(Preparer(*tpl, &data).prepare());
}

// What a step of a zoom test expects as the factor: a number, or the fit
// that the last fitting command gave, or the fit at the preview's size now.
enum class Base { Number, LastFit, WholePageNow, PageWidthNow };

} // namespace

// Lets the enums be stored in QTest data columns and fetched again. The macro has to stand at
// global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(ZoomMode)
Q_DECLARE_METATYPE(Base)

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around each test function and each of its data rows, so no
    // zoom, page or pane state carries over from one row to the next.
    void init();
    void cleanup();
    void zoomCommands_data();
    void zoomCommands();
    void newReportStartsAt100();
    void emptyPreview_data();
    void emptyPreview();
    void wholePageMovesToTheCurrentPage();
    void pageKeys_data();
    void pageKeys();
    void scrollingTracksThePage();
    void ctrlWheelZooms();
    void hints_data();
    void hints();
    void panes_data();
    void panes();
    void panesMoveThePreview();

private:
    double run(const QStringList &commands);

    // Built anew by init; emptyPreview replaces it with one that has not been given a report.
    std::unique_ptr<ReportPreview> m_preview;
    std::shared_ptr<PreparedReport> m_report;
};

// Gives each test a shown preview at 100% on the first of three pages. A failed check here keeps
// the test function from running.
void TestPreview::init()
{
    m_report = prepared("preview.fr3");
    QVERIFY(m_report);
    // Later tests use index 2 as the last page and expect the paging keys to stop there.
    QCOMPARE(m_report->pageCount(), 3);
    m_preview = std::make_unique<ReportPreview>();
    // The fitting factors and scroll ranges follow from the viewport, so the starting size is the
    // same for every test.
    m_preview->resize(600, 500);
    m_preview->show();
    // Waits until the window is really on screen, since the tests go on to read viewport sizes and
    // pane visibility.
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    m_preview->setReport(m_report);
}

// Drops the preview while the report is still held by the test; the next init replaces the report.
void TestPreview::cleanup()
{
    m_preview.reset();
}

// Runs the commands as the toolbar gives them; returns the last fitted factor.
double TestPreview::run(const QStringList &commands)
{
    // Stays 0 when no fitting command is run, so rows based on the last fit must contain one.
    double lastFit = 0;
    // A command outside this list aborts the program, so a misspelt row cannot pass unnoticed.
    for (const QString &command : commands) {
        if (command == u"缩小")
            m_preview->stepZoom(-ReportPreview::zoomStep);
        else if (command == u"放大")
            m_preview->stepZoom(ReportPreview::zoomStep);
        else if (command == u"100%")
            m_preview->setZoom(1.0);
        else if (command == u"整页显示")
            m_preview->setZoomMode(ZoomMode::WholePage);
        else if (command == u"页面宽度")
            m_preview->setZoomMode(ZoomMode::PageWidth);
        else if (command == u"多页显示")
            m_preview->setZoomMode(ZoomMode::ManyPages);
        else if (command == u"resize")
            m_preview->resize(m_preview->width() + 250, m_preview->height() + 150);
        else
            qFatal("unknown command %s", qPrintable(command));
        // Read straight after the command, before a later step or resize can change the factor.
        // Many pages is not counted as a fit, because it is expected to keep the factor it finds.
        if (command == u"整页显示" || command == u"页面宽度")
            lastFit = m_preview->zoom();
    }
    return lastFit;
}

// Each row starts at 100% and lists commands, what the result is measured against, a number, and
// the mode expected at the end.
void TestPreview::zoomCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<Base>("base");
    QTest::addColumn<double>("value"); // the number, or what is added to the fit
    QTest::addColumn<ZoomMode>("mode");
    const QString out = u"缩小"_s;
    const QString in = u"放大"_s;
    QTest::newRow("shown at 100%") << QStringList() << Base::Number << 1.0 << ZoomMode::Manual;
    // Three steps down: 1.0 - 3 * 0.1 = 0.7.
    QTest::newRow("zoom out steps by 0.1") << QStringList{out, out, out} << Base::Number << 0.7 << ZoomMode::Manual;
    QTest::newRow("seven zoom-outs give 30%") << QStringList(7, out) << Base::Number << 0.3 << ZoomMode::Manual;
    // Ten steps would reach 0.0; the factor stops at the lower limit of 0.25, just below the 0.3
    // that seven steps give.
    QTest::newRow("ten zoom-outs end at 25%") << QStringList(10, out) << Base::Number << 0.25 << ZoomMode::Manual;
    QTest::newRow("zoom in steps by 0.1") << QStringList{in} << Base::Number << 1.1 << ZoomMode::Manual;
    // 1.0 + 90 * 0.1 = 10.0.
    QTest::newRow("zoom in has no upper limit") << QStringList(90, in) << Base::Number << 10.0 << ZoomMode::Manual;
    QTest::newRow("100% after zooming") << QStringList{in, in, u"100%"_s} << Base::Number << 1.0 << ZoomMode::Manual;
    QTest::newRow("whole page fits") << QStringList{u"整页显示"_s} << Base::WholePageNow << 0.0 << ZoomMode::WholePage;
    QTest::newRow("page width fits") << QStringList{u"页面宽度"_s} << Base::PageWidthNow << 0.0 << ZoomMode::PageWidth;
    // Measured against the fit at the new size, so a factor left over from before the resize
    // fails.
    QTest::newRow("whole page refits on resize")
        << QStringList{u"整页显示"_s, u"resize"_s} << Base::WholePageNow << 0.0 << ZoomMode::WholePage;
    QTest::newRow("page width refits on resize")
        << QStringList{u"页面宽度"_s, u"resize"_s} << Base::PageWidthNow << 0.0 << ZoomMode::PageWidth;
    // A step starts from the fitted factor and ends the fitting: a fit of 0.4 would become 0.5 in
    // manual mode.
    QTest::newRow("zoom in after whole page")
        << QStringList{u"整页显示"_s, in} << Base::LastFit << 0.1 << ZoomMode::Manual;
    // The factor is compared with the fit taken before the resize, so a refit here would show as a
    // difference.
    QTest::newRow("then a resize does not refit")
        << QStringList{u"整页显示"_s, in, u"resize"_s} << Base::LastFit << 0.1 << ZoomMode::Manual;
    QTest::newRow("zoom out after page width")
        << QStringList{u"页面宽度"_s, out} << Base::LastFit << -0.1 << ZoomMode::Manual;
    // From whole page the fitted factor is kept, and from 100% the factor 1.0; just the mode
    // changes.
    QTest::newRow("many pages keeps the whole-page fit")
        << QStringList{u"整页显示"_s, u"多页显示"_s} << Base::LastFit << 0.0 << ZoomMode::ManyPages;
    QTest::newRow("many pages no longer refits")
        << QStringList{u"整页显示"_s, u"多页显示"_s, u"resize"_s} << Base::LastFit << 0.0 << ZoomMode::ManyPages;
    QTest::newRow("many pages from 100%") << QStringList{u"多页显示"_s} << Base::Number << 1.0 << ZoomMode::ManyPages;
    // The resize at the end proves that the page-width mode is really left and not merely
    // overridden once.
    QTest::newRow("100% leaves a fitting mode")
        << QStringList{u"页面宽度"_s, u"100%"_s, u"resize"_s} << Base::Number << 1.0 << ZoomMode::Manual;
}

// Runs the row's commands, works out the expected factor from its base, and checks factor and
// mode, then the page geometry for the two fitting bases.
void TestPreview::zoomCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(Base, base);
    QFETCH(double, value);
    QFETCH(ZoomMode, mode);
    const double lastFit = run(commands);
    // Lets posted events, such as layout requests after a resize, be handled before sizes are
    // read.
    QCoreApplication::processEvents();
    const PageView *view = m_preview->pageView();
    const int page = m_preview->currentPage();
    // The two fits are asked of the view now, after all commands; for them the number in the row
    // is not used.
    const double expected = base == Base::LastFit ? lastFit + value
        : base == Base::WholePageNow              ? view->wholePageZoom(page)
        : base == Base::PageWidthNow              ? view->pageWidthZoom(page)
                                                  : value;
    // Steps of 0.1 are not exact in binary, so the factor is compared with a small tolerance.
    QVERIFY2(qAbs(m_preview->zoom() - expected) < 1e-9,
             qPrintable(u"%1 instead of %2"_s.arg(m_preview->zoom()).arg(expected)));
    QCOMPARE(m_preview->zoomMode(), mode);
    QCOMPARE(int(m_preview->zoomMode()), int(mode)); // the numbers 0 to 3 of the commands
    // The viewport's rectangle starts at 0,0 while page rectangles count from the top of the
    // scrolled content. With the bar at 500, a viewport 400 high shows 500 to 900.
    if (base == Base::WholePageNow) {
        // The whole page shows in the view.
        const QRect shown = view->viewport()->rect().translated(view->horizontalScrollBar()->value(),
                                                                view->verticalScrollBar()->value());
        QVERIFY(shown.contains(m_preview->pageRect(page)));
    }
    // The paper keeps one gap on either side: a viewport 580 wide and a gap of 10 would leave 560.
    if (base == Base::PageWidthNow)
        QCOMPARE(m_preview->pageRect(page).width(), view->viewport()->width() - 2 * PageLayout::gap);
}

// A new report must reset factor, mode, page and scroll position, so all of them are first moved
// away from their starting values.
void TestPreview::newReportStartsAt100()
{
    run({u"放大"_s, u"放大"_s, u"整页显示"_s});
    m_preview->setCurrentPage(2);
    const auto other = prepared("preview_outline.fr3");
    m_preview->setReport(other);
    QCOMPARE(m_preview->zoom(), 1.0);
    QCOMPARE(m_preview->zoomMode(), ZoomMode::Manual);
    QCOMPARE(m_preview->currentPage(), 0);
    QCOMPARE(m_preview->pageView()->verticalScrollBar()->value(), 0);
    // At factor 1.0 the page on screen has the report's own page size, rounded to whole pixels.
    QCOMPARE(m_preview->pageRect(0).size(), (other->pageSize(0)).toSize());
    // Resizing refits nothing any more.
    m_preview->resize(900, 700);
    QCOMPARE(m_preview->zoom(), 1.0);
}

// With no page to measure, a fitting command changes the mode and leaves the factor: 1.1 after one
// step in stays 1.1. Steps and the lower limit work as usual.
void TestPreview::emptyPreview_data()
{
    QTest::addColumn<bool>("noReport"); // or a report without pages
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<ZoomMode>("mode");
    QTest::newRow("before any report: zoom out") << true << QStringList{u"缩小"_s} << 0.9 << ZoomMode::Manual;
    QTest::newRow("before any report: whole page")
        << true << QStringList{u"放大"_s, u"整页显示"_s} << 1.1 << ZoomMode::WholePage;
    QTest::newRow("no pages: page width") << false << QStringList{u"页面宽度"_s} << 1.0 << ZoomMode::PageWidth;
    QTest::newRow("no pages: ten zoom-outs") << false << QStringList(10, u"缩小"_s) << 0.25 << ZoomMode::Manual;
    QTest::newRow("no pages: many pages")
        << false << QStringList{u"放大"_s, u"多页显示"_s} << 1.1 << ZoomMode::ManyPages;
}

void TestPreview::emptyPreview()
{
    QFETCH(bool, noReport);
    QFETCH(QStringList, commands);
    QFETCH(double, zoom);
    QFETCH(ZoomMode, mode);
    // The preview from init already shows a report, so a new one is needed; m_report is kept for
    // the check at the end.
    m_preview = std::make_unique<ReportPreview>();
    m_preview->resize(600, 500);
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    if (!noReport)
        m_preview->setReport(std::make_shared<PreparedReport>());
    run(commands);
    // In a fitting mode a resize would normally refit; without pages the factor must stay as it
    // was.
    m_preview->resize(700, 600);
    QVERIFY(qAbs(m_preview->zoom() - zoom) < 1e-9);
    QCOMPARE(m_preview->zoomMode(), mode);
    // Grabbing paints the viewport, so it has to come before the render count is read; otherwise a
    // count of 0 would prove nothing.
    const QImage shown = m_preview->pageView()->viewport()->grab().toImage();
    QCOMPARE(m_preview->pageView()->tiles().renderCount(), 0); // nothing drawn
    // The middle of the view, where paper would otherwise lie, shows the background colour.
    QCOMPARE(shown.pixel(shown.rect().center()), m_preview->pageView()->palette().color(QPalette::Dark).rgb());
    // The next report starts at 1.0 all the same.
    m_preview->setReport(m_report);
    QCOMPARE(m_preview->zoom(), 1.0);
    QCOMPARE(m_preview->zoomMode(), ZoomMode::Manual);
}

// Starts 300 pixels inside the last page at 200%, so that keeping the old scroll value after the
// change of scale would show the wrong place.
void TestPreview::wholePageMovesToTheCurrentPage()
{
    m_preview->setZoom(2.0);
    m_preview->setCurrentPage(2);
    m_preview->pageView()->verticalScrollBar()->setValue(m_preview->pageRect(2).top() + 300);
    QCOMPARE(m_preview->currentPage(), 2);
    m_preview->setZoomMode(ZoomMode::WholePage);
    QCOMPARE(m_preview->currentPage(), 2);
    // The page rectangle is asked again after the change, because its position depends on the
    // factor.
    QCOMPARE(m_preview->pageView()->verticalScrollBar()->value(), m_preview->pageRect(2).top() - PageLayout::gap);
}

void TestPreview::pageKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("page");
    QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << 1;
    QTest::newRow("page down twice") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << 2;
    // Two presses reach index 2, the last of three pages; the other three must change nothing.
    QTest::newRow("page down stops at the last") << QList<int>(5, Qt::Key_PageDown) << 2;
    QTest::newRow("page up stops at the first") << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp} << 0;
    QTest::newRow("end") << QList<int>{Qt::Key_End} << 2;
    QTest::newRow("end then home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
}

void TestPreview::pageKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, page);
    for (int key : keys)
        QTest::keyClick(m_preview->pageView(), Qt::Key(key));
    QCOMPARE(m_preview->currentPage(), page);
    // The page's top is brought to one gap below the view's edge, unless the content ends first:
    // the last page may not scroll up that far, and the bar's maximum applies.
    QCOMPARE(
        m_preview->pageView()->verticalScrollBar()->value(),
        qMin(m_preview->pageRect(page).top() - PageLayout::gap, m_preview->pageView()->verticalScrollBar()->maximum()));
}

void TestPreview::scrollingTracksThePage()
{
    // Created after init has set the report, so it records just the two changes made here, from
    // page 0 to 1 and from 1 to 2.
    QSignalSpy changes(m_preview.get(), &ReportPreview::currentPageChanged);
    QScrollBar *bar = m_preview->pageView()->verticalScrollBar();
    bar->setValue(m_preview->pageRect(1).top() + 100);
    QCOMPARE(m_preview->currentPage(), 1);
    bar->setValue(bar->maximum());
    QCOMPARE(m_preview->currentPage(), 2);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.last().constFirst().toInt(), 2);
}

void TestPreview::ctrlWheelZooms()
{
    // Wheel events go to the viewport, as they do for a real mouse over a scroll area.
    QWidget *viewport = m_preview->pageView()->viewport();
    // sendEvent delivers at once, so the factor can be read right after each call. A delta of 120
    // is one notch of a common wheel.
    const auto wheel = [viewport](int delta) {
        const QPointF at(100, 100);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    wheel(120);
    QVERIFY(qAbs(m_preview->zoom() - 1.1) < 1e-9);
    // Three notches in one event count as three steps: 1.1 - 0.3 = 0.8.
    wheel(-360);
    QVERIFY(qAbs(m_preview->zoom() - 0.8) < 1e-9);
    wheel(60); // half a notch: nothing yet
    QVERIFY(qAbs(m_preview->zoom() - 0.8) < 1e-9);
    // The two halves add up to 120 and give one step, 0.8 + 0.1 = 0.9, so the remainder must be
    // kept between events.
    wheel(60);
    QVERIFY(qAbs(m_preview->zoom() - 0.9) < 1e-9);
    // Turning the wheel with Ctrl starts from the fitted factor and ends the fitting, like the
    // zoom commands.
    m_preview->setZoomMode(ZoomMode::PageWidth);
    const double fit = m_preview->zoom();
    wheel(120);
    QVERIFY(qAbs(m_preview->zoom() - (fit + 0.1)) < 1e-9);
    QCOMPARE(m_preview->zoomMode(), ZoomMode::Manual);
    // Without Ctrl the wheel scrolls.
    QWheelEvent plain(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &plain);
    QVERIFY(qAbs(m_preview->zoom() - (fit + 0.1)) < 1e-9);
    QVERIFY(m_preview->pageView()->verticalScrollBar()->value() > 0);
}

void TestPreview::hints_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("hint");
    QTest::newRow("page header") << u"Head"_s << 1.0 << u"检查报告的页眉"_s;
    QTest::newRow("data row") << u"Row"_s << 1.0 << u"数据行的提示"_s;
    // At 250% the hint is found only if the mouse position is scaled back to page units.
    QTest::newRow("data row at 250%") << u"Row"_s << 2.5 << u"数据行的提示"_s;
    QTest::newRow("hint switched off") << u"Quiet"_s << 1.0 << QString();
}

// Asks for the hint directly and then through a tooltip event, so that both the lookup and its
// display are covered.
void TestPreview::hints()
{
    QFETCH(QString, object);
    QFETCH(double, zoom);
    QFETCH(QString, hint);
    m_preview->setZoom(zoom);
    const Found found = findItem(*m_report, object);
    QVERIFY(found.item);
    QCOMPARE(found.page, 0);
    PageView *view = m_preview->pageView();
    // With both bars at 0, content and viewport positions are the same, and one point serves the
    // lookup and the event.
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    // The centre is in page units: 200,30 at factor 2.5 lies 500,75 from the paper's corner.
    const QPoint at = m_preview->pageRect(0).topLeft() + (found.item->rect.center() * zoom).toPoint();
    QCOMPARE(view->hintAt(at), hint);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    // When no tooltip shows, an empty text is compared, so the switched-off hint requires that
    // none appears.
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), hint);
    QCOMPARE(view->hintAt(QPoint(2, 2)), QString()); // beside the paper
    // A tooltip left open would be seen by the next row.
    QToolTip::hideText();
}

// The outline width is compared only when an outline is expected, so the 0 in the first row has no
// effect.
void TestPreview::panes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("outline");
    QTest::addColumn<int>("outlineWidth");
    QTest::addColumn<bool>("thumbnails");
    QTest::newRow("no panes") << u"preview.fr3"_s << false << 0 << false;
    QTest::newRow("outline 120 wide") << u"preview_outline.fr3"_s << true << 120 << false;
    QTest::newRow("outline as wide as given, thumbnails") << u"preview_panes.fr3"_s << true << 180 << true;
}

void TestPreview::panes()
{
    QFETCH(QString, file);
    QFETCH(bool, outline);
    QFETCH(int, outlineWidth);
    QFETCH(bool, thumbnails);
    const auto report = prepared(file.toUtf8().constData());
    m_preview->setReport(report);
    QCoreApplication::processEvents();
    // Looked up by object name; both panes must exist even when the template asks for neither, and
    // then be hidden.
    const auto *outlinePane = m_preview->findChild<OutlinePane *>(u"PreviewOutline"_s);
    const auto *thumbnailPane = m_preview->findChild<ThumbnailPane *>(u"PreviewThumbnails"_s);
    QVERIFY(outlinePane && thumbnailPane);
    QCOMPARE(outlinePane->isVisible(), outline);
    QCOMPARE(thumbnailPane->isVisible(), thumbnails);
    if (outline) {
        QCOMPARE(outlinePane->width(), outlineWidth);
        QCOMPARE(outlinePane->topLevelItemCount(), 3);
    }
    if (thumbnails) {
        QCOMPARE(thumbnailPane->model()->rowCount(), 3);
        // The second page's picture is fetched as the list would draw it; a missing one is a null
        // pixmap of width 0 and fails the comparison.
        const auto picture = thumbnailPane->model()->index(1, 0).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(picture.width(), ThumbnailPane::thumbnailWidth);
    }
    // Going back to a template without panes hides them again.
    m_preview->setReport(m_report);
    QVERIFY(!outlinePane->isVisible());
    QVERIFY(!thumbnailPane->isVisible());
}

// Emits the panes' click signals directly, which needs no mouse position, and checks that the
// preview moves to the page.
void TestPreview::panesMoveThePreview()
{
    m_preview->setReport(prepared("preview_panes.fr3"));
    auto *outlinePane = m_preview->outlinePane();
    emit outlinePane->itemClicked(outlinePane->topLevelItem(2), 0);
    QCOMPARE(m_preview->currentPage(), 2);
    auto *thumbnailPane = m_preview->thumbnailPane();
    // Picks a different page than the outline did, so the outline's current entry has to change
    // through the preview and not through its own click.
    emit thumbnailPane->clicked(thumbnailPane->model()->index(1, 0));
    QCOMPARE(m_preview->currentPage(), 1);
    QCOMPARE(outlinePane->currentItem(), outlinePane->topLevelItem(1)); // the panes follow the page
    QCOMPARE(thumbnailPane->currentIndex().row(), 1);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
