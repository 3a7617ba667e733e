/*
 * Shows the laid-out pages in a scroll area and turns wheel, keys and mouse into scrolling, page
 * changes and zoom requests. The layout works in content coordinates, which are viewport
 * coordinates plus scrollOffset(). A new report, zoom or viewport size goes through relayout(),
 * which sets the scroll bar ranges and so has to run before scrolling to a new place. Scrolling
 * ends in scrollContentsBy(), which works out the current page unless m_moving says that it is
 * settled. Ctrl+wheel only stores an anchor and emits a signal; the zoom changes when a receiver
 * calls setZoom() during that emit.
 */
#include "report/widgets/pageview.h"

#include "report/render/preparedreport.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace zedirezov::report {

namespace {

constexpr int kShadow = 3;
constexpr qint64 kMinimumCache = 32 << 20;
constexpr int kScreensCached = 3; // enough to scroll back and forth without drawing again

} // namespace

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PreviewPages"));
    viewport()->setObjectName(QStringLiteral("PreviewPagesViewport"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // a fitted width stays fitted
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Dark);
    viewport()->setMouseTracking(true);
}

PageView::~PageView() = default;

void PageView::setReport(std::shared_ptr<const PreparedReport> report)
{
    m_report = std::move(report);
    QList<QSizeF> sizes;
    for (int i = 0; m_report && i < m_report->pageCount(); ++i)
        sizes.append(m_report->pageSize(i));
    m_layout.setPageSizes(sizes);
    // PageTiles::setTarget() compares reports by address, so with the same address, zoom and pixel
    // ratio it would keep the old report's tiles.
    m_tiles.clear(); // a new report may live where the last one did
    m_current = 0;
    relayout();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void PageView::setZoom(double zoom)
{
    // The commands keep the top of the view where it is, so that a page
    // shown from its top still shows from its top; the wheel keeps the point under it.
    const QPoint anchor = m_zoomAnchor.x() >= 0 ? m_zoomAnchor : QPoint(viewport()->width() / 2, 0);
    m_zoomAnchor = QPoint(-1, -1);
    const QPoint content = anchor + scrollOffset();
    // The gaps do not grow with the zoom, so scaling the scroll offset would drift; the anchor is
    // tied to a page instead. A content point (110, 210) over a page at (10, 10) is (100, 200) on
    // paper at zoom 1. At zoom 2, with the page still at (10, 10), it lies at (210, 410). The
    // page's rectangle is therefore read once before relayout() and once after it.
    const int page = m_layout.nearestPage(content);
    QPointF onPaper; // the anchor in 96-dpi pixels of that page
    if (page >= 0)
        onPaper = QPointF(content - m_layout.pageRect(page).topLeft()) / m_zoom;
    m_zoom = zoom;
    relayout();
    if (page >= 0) {
        m_moving = true;
        scrollTo((QPointF(m_layout.pageRect(page).topLeft()) + onPaper * m_zoom).toPoint() - anchor);
        m_moving = false;
    }
}

double PageView::wholePageZoom(int page) const
{
    const QSizeF paper = m_layout.pageSize(page);
    if (paper.isEmpty())
        return 0;
    // maximumViewportSize() disregards a horizontal bar that happens to show, so the result does
    // not depend on the present zoom. With 820 by 620 the room is 800 by 600, and paper of 800 by
    // 1200 gets the smaller of 1 and 0.5. The lower bound keeps the factor above zero in a tiny
    // view, as setZoom() later divides by it.
    const QSize room = maximumViewportSize() - QSize(2, 2) * PageLayout::gap;
    return qMax(0.01, qMin(room.width() / paper.width(), room.height() / paper.height()));
}

double PageView::pageWidthZoom(int page) const
{
    const QSizeF paper = m_layout.pageSize(page);
    if (paper.isEmpty())
        return 0;
    return qMax(0.01, (maximumViewportSize().width() - 2 * PageLayout::gap) / paper.width());
}

void PageView::setCurrentPage(int page)
{
    if (pageCount() == 0)
        return;
    // Page Up on the first page and Page Down on the last rely on this clamp.
    page = qBound(0, page, pageCount() - 1);
    setCurrent(page);
    const QRect paper = m_layout.pageRect(page);
    const int viewWidth = viewport()->width();
    // The horizontal position changes only when it must: paper too wide for the view shows from
    // its left edge, and paper partly out of sight is centred.
    int x = scrollOffset().x();
    if (paper.width() + 2 * PageLayout::gap > viewWidth)
        x = paper.left() - PageLayout::gap;
    else if (paper.left() < x || paper.right() >= x + viewWidth)
        x = paper.center().x() - viewWidth / 2;
    // Without the flag, scrolling would make the page in the middle of the view current, which
    // need not be this one when pages are short or share a row.
    m_moving = true;
    scrollTo(QPoint(x, paper.top() - PageLayout::gap));
    m_moving = false;
}

QString PageView::hintAt(const QPoint &viewportPoint) const
{
    const QPoint content = viewportPoint + scrollOffset();
    const int page = m_layout.pageAt(content);
    if (page < 0)
        return {};
    const QRect paper = m_layout.pageRect(page);
    // Back from screen pixels to the page's own units: on a page 800 wide shown at 400, a point
    // 100 from the left is at 200.
    const QPointF at = QPointF(content - paper.topLeft()) * (m_layout.pageSize(page).width() / paper.width());
    const QList<PreparedItem> &items = m_report->pages.at(page).items;
    for (auto it = items.crbegin(); it != items.crend(); ++it) { // the last drawn lies on top
        if (!it->hint.isEmpty() && it->rect.contains(at))
            return it->hint;
    }
    return {};
}

void PageView::relayout()
{
    m_layout.layOut(m_zoom, viewport()->width());
    const QSize device = viewport()->size() * viewport()->devicePixelRatio();
    // At four bytes a pixel, three screens of 1920 by 1080 come to 24,883,200 bytes, so the 32 MiB
    // minimum applies; at 3840 by 2160 they need 99,532,800.
    m_tiles.setByteLimit(qMax(kMinimumCache, qint64(kScreensCached) * device.width() * device.height() * 4));
    updateScrollBars();
    viewport()->update();
}

void PageView::updateScrollBars()
{
    const QSize view = viewport()->size();
    const QSize content = m_layout.contentSize();
    // A shrinking range pulls the bar's value along, which can itself scroll the view and reach
    // scrollContentsBy().
    horizontalScrollBar()->setRange(0, qMax(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, qMax(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

QPoint PageView::scrollOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PageView::scrollTo(const QPoint &contentPoint)
{
    horizontalScrollBar()->setValue(contentPoint.x());
    verticalScrollBar()->setValue(contentPoint.y());
}

void PageView::trackCurrentPage()
{
    const QRect view = viewport()->rect().translated(scrollOffset());
    int page = m_layout.pageAt(view.center());
    if (page < 0 && m_layout.pageRect(m_current).intersects(view))
        return; // the middle of the view is between pages: the current one is still in sight
    // The current page is out of sight, so the nearest one takes over. Without pages this stays
    // -1, which setCurrent() ignores.
    if (page < 0)
        page = m_layout.nearestPage(view.center());
    setCurrent(page);
}

void PageView::setCurrent(int page)
{
    if (page < 0 || page == m_current)
        return;
    // Stored before the signal, so that receivers asking for currentPage() get the new page.
    m_current = page;
    emit currentPageChanged(page);
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (pageCount() == 0)
        return;
    // Set on every paint, which costs nothing while unchanged and catches a new pixel ratio when
    // the window moves to another screen.
    m_tiles.setTarget(m_report.get(), m_zoom, viewport()->devicePixelRatio());
    const QPoint offset = scrollOffset();
    // Paper that ends just above or left of the area can still cast its shadow into it, so the
    // search reaches that much further.
    const QRect area = event->rect().translated(offset).adjusted(-kShadow, -kShadow, 0, 0);
    const QList<int> pages = m_layout.pagesIn(area);
    for (int page : pages) {
        const QRect paper = m_layout.pageRect(page).translated(-offset);
        p.fillRect(paper.translated(kShadow, kShadow), QColor(0, 0, 0, 60)); // a shadow under the paper
        m_tiles.draw(p, page, paper, event->rect());
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    emit resized();
}

bool PageView::viewportEvent(QEvent *event)
{
    // Comes before the base class passes the event to resizeEvent(), so that receivers of
    // resized() find the pages laid out for the new width.
    if (event->type() == QEvent::Resize)
        relayout();
    if (event->type() == QEvent::ToolTip)
        return showHint(event);
    return QAbstractScrollArea::viewportEvent(event);
}

bool PageView::showHint(QEvent *event)
{
    auto *help = static_cast<QHelpEvent *>(event);
    const QString hint = pageCount() ? hintAt(help->pos()) : QString();
    if (hint.isEmpty()) {
        // Takes away a tip still showing for an object that the pointer has left.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), hint, viewport());
    }
    return true;
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_moving)
        trackCurrentPage();
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: setCurrentPage(m_current + 1); break;
    case Qt::Key_PageUp: setCurrentPage(m_current - 1); break;
    case Qt::Key_Home: setCurrentPage(0); break;
    case Qt::Key_End: setCurrentPage(pageCount() - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A notch is 120; touch pads send less at a time.
    m_wheelRest += event->angleDelta().y();
    // Three events of 50 add up to 150, which gives one step and leaves 30. Division rounds
    // towards zero, so -150 likewise gives -1 and leaves -30.
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0) {
        m_zoomAnchor = event->position().toPoint();
        emit zoomStepRequested(steps);
        // Cleared again in case no receiver called setZoom(); a later zoom command would otherwise
        // use the old wheel position.
        m_zoomAnchor = QPoint(-1, -1);
    }
    event->accept();
}

void PageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A press in a gap gives -1 and changes nothing. The page pressed stays current until the next
    // scroll picks one again.
    setCurrent(m_layout.pageAt(event->position().toPoint() + scrollOffset()));
    m_dragFrom = event->position().toPoint();
    m_dragging = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void PageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    // The offset moves against the pointer, so the paper follows the hand; each event counts from
    // the one before it.
    scrollTo(scrollOffset() - (at - m_dragFrom));
    m_dragFrom = at;
}

void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_dragging = false;
    viewport()->unsetCursor();
}

} // namespace zedirezov::report
