/*
 * Joins an outline pane, a thumbnail pane and the page view in one splitter and keeps them on the
 * same report and page. A page chosen in a pane goes to the view, and the view's own page signal
 * then marks the entry in both panes and is passed on. Zoom changes run through applyZoom(),
 * whether they come from a command, the wheel or a fitting mode. The view holds the report, the
 * factor and the current page; the only state kept here is the zoom mode.
 */
#include "report/widgets/reportpreview.h"

#include "report/render/preparedreport.h"
#include "report/widgets/outlinepane.h"
#include "report/widgets/pageview.h"
#include "report/widgets/thumbnailpane.h"

#include <QHBoxLayout>
#include <QSplitter>

namespace zedirezov::report {

// The splitter is declared before the panes, so it exists when they are created as its children.
// It takes them in the order of creation: outline 0, thumbnails 1, view 2.
ReportPreview::ReportPreview(QWidget *parent)
    : QWidget(parent),
      m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_outline(new OutlinePane(m_splitter)),
      m_thumbnails(new ThumbnailPane(m_splitter)),
      m_view(new PageView(m_splitter))
{
    m_splitter->setObjectName(QStringLiteral("PreviewSplitter"));
    m_splitter->setChildrenCollapsible(false);
    // Index 2 is the view, so width gained by a resize goes to the pages and not to the side
    // panes.
    m_splitter->setStretchFactor(2, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_outline->hide();
    m_thumbnails->hide();
    setFocusProxy(m_view);

    connect(m_view, &PageView::resized, this, [this] {
        if (m_mode == ZoomMode::WholePage || m_mode == ZoomMode::PageWidth)
            fit();
    });
    // Two notches up at 1.0 give 1.2; since this ends in setZoom(), the wheel also leaves a
    // fitting mode.
    connect(m_view, &PageView::zoomStepRequested, this, [this](int steps) { stepZoom(steps * zoomStep); });
    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::showCurrentPage);
    connect(m_outline, &OutlinePane::pageChosen, this, &ReportPreview::setCurrentPage);
    connect(m_thumbnails, &ThumbnailPane::pageChosen, this, &ReportPreview::setCurrentPage);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(std::shared_ptr<const PreparedReport> report)
{
    m_mode = ZoomMode::Manual;
    applyZoom(1.0); // before the pages arrive, which start at the top
    m_view->setReport(std::move(report));
    // The argument has been moved from, so the panes get the plain pointer from the view, which
    // shares ownership of the report.
    m_outline->setReport(m_view->report());
    m_thumbnails->setReport(m_view->report());
    showPanes();
    showCurrentPage(0);
    emit reportChanged();
}

const PreparedReport *ReportPreview::report() const
{
    return m_view->report();
}

int ReportPreview::pageCount() const
{
    return m_view->pageCount();
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_mode = ZoomMode::Manual;
    // A step of -0.1 from 0.3 asks for 0.2 and gets 0.25.
    applyZoom(qMax(minimumZoom, zoom));
}

void ReportPreview::stepZoom(double delta)
{
    setZoom(zoom() + delta);
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    // Stored first, because fit() decides by m_mode.
    m_mode = mode;
    fit();
}

// The factor of a fitting mode, for the current page; the other modes keep theirs.
void ReportPreview::fit()
{
    // Read before the zoom changes, since a new layout may put another page in the middle of the
    // view. Fitted factors go straight to applyZoom() and so are not raised to minimumZoom.
    const int page = m_view->currentPage();
    if (m_mode == ZoomMode::WholePage && pageCount() > 0) {
        applyZoom(m_view->wholePageZoom(page));
        m_view->setCurrentPage(page);
    } else if (m_mode == ZoomMode::PageWidth && pageCount() > 0) {
        applyZoom(m_view->pageWidthZoom(page));
    }
}

void ReportPreview::applyZoom(double zoom)
{
    // Compared before the view takes the new factor; afterwards the two would be equal and the
    // signal would never be sent.
    const bool changed = zoom != m_view->zoom();
    m_view->setZoom(zoom);
    if (changed)
        emit zoomChanged(zoom);
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::setCurrentPage(int page)
{
    m_view->setCurrentPage(page);
}

QRect ReportPreview::pageRect(int page) const
{
    return m_view->pageRect(page);
}

// The template's preview options ask for the side panes; the outline is as
// wide as they say (120 pixels unless given).
void ReportPreview::showPanes()
{
    const PreparedReport *shown = report();
    const bool outline = shown && shown->options.outlineVisible;
    const bool thumbnails = shown && shown->options.thumbnailVisible;
    m_outline->setVisible(outline);
    m_thumbnails->setVisible(thumbnails);
    const int outlineWidth = shown && shown->options.outlineWidth > 0 ? shown->options.outlineWidth : 120;
    const int paneWidths = (outline ? outlineWidth : 0) + (thumbnails ? ThumbnailPane::paneWidth : 0);
    // Sizes follow the splitter's order. At a width of 800 with only a 120 pixel outline they are
    // 120, 0 and 680; at a width of 100 the view is given 1 instead of -20.
    m_splitter->setSizes(
        {outline ? outlineWidth : 0, thumbnails ? ThumbnailPane::paneWidth : 0, qMax(1, width() - paneWidths)});
}

void ReportPreview::showCurrentPage(int page)
{
    m_outline->setCurrentPage(page);
    m_thumbnails->setCurrentPage(page);
    emit currentPageChanged(page);
}

} // namespace zedirezov::report
