#pragma once

#include "report/widgets/pagelayout.h"
#include "report/widgets/pagetiles.h"

#include <QAbstractScrollArea>

#include <memory>

namespace zedirezov::report {

class PreparedReport;

/// The scrolled pages of the preview at one zoom factor: laid out by
/// PageLayout, drawn through PageTiles, only where the view shows them. It
/// tracks the current page (the one in the middle of the view, or the one
/// last moved to or clicked), shows the hints of report objects as tool
/// tips, pages with Page Up/Down, Home and End, scrolls by dragging, and asks
/// for zoom steps on Ctrl+wheel.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    void setReport(std::shared_ptr<const PreparedReport> report);
    const PreparedReport *report() const { return m_report.get(); }
    int pageCount() const { return m_layout.pageCount(); }

    double zoom() const { return m_zoom; }
    /// Lays the pages out at the factor, keeping the point of the page at the
    /// top middle of the view (or under the wheel that asked) where it was.
    void setZoom(double zoom);
    /// The factor that shows the whole page in the view, and the one that
    /// fits its width; 0 without such a page.
    double wholePageZoom(int page) const;
    double pageWidthZoom(int page) const;

    int currentPage() const { return m_current; }
    /// Makes the page current and scrolls its row to the top of the view.
    void setCurrentPage(int page);

    /// Where a page lies in the scrolled content.
    QRect pageRect(int page) const { return m_layout.pageRect(page); }
    const PageLayout &pageLayout() const { return m_layout; }
    const PageTiles &tiles() const { return m_tiles; }
    /// The hint of the topmost report object under a point of the viewport.
    QString hintAt(const QPoint &viewportPoint) const;

signals:
    void currentPageChanged(int page);
    /// Ctrl+wheel: steps up (positive) or down (negative) by one notch each.
    void zoomStepRequested(int steps);
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();
    void updateScrollBars();
    QPoint scrollOffset() const;
    void scrollTo(const QPoint &contentPoint);
    void trackCurrentPage();
    void setCurrent(int page);
    bool showHint(QEvent *event);

    std::shared_ptr<const PreparedReport> m_report;
    PageLayout m_layout;
    PageTiles m_tiles;
    double m_zoom = 1;
    int m_current = 0;
    bool m_moving = false;       // scrolling to a page: the current page is set already
    QPoint m_zoomAnchor{-1, -1}; // where the wheel asked for the next zoom step
    int m_wheelRest = 0;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

} // namespace zedirezov::report
