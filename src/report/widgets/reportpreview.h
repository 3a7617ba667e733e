#pragma once

#include <QWidget>

#include <memory>

class QSplitter;

namespace zedirezov::report {

class OutlinePane;
class PageView;
class PreparedReport;
class ThumbnailPane;

/// How the preview chooses its zoom factor; the numbers are those that the
/// zoom commands pass.
enum class ZoomMode {
    Manual = 0,    ///< the factor last set
    WholePage = 1, ///< fitted so that the whole current page shows, and moved to it
    PageWidth = 2, ///< fitted to the width of the current page
    ManyPages = 3, ///< the factor in use, no longer fitted
};

/// The embedded preview: the prepared pages side by side, as many to a row as
/// the view's width holds, painted by the report's own page renderer at the
/// zoom factor (1.0 = 100 %). The two fitting modes fit again whenever the
/// preview is resized. An outline pane and a thumbnail pane show when the
/// template's preview options ask for them.
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr double minimumZoom = 0.25;
    static constexpr double zoomStep = 0.1;

    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    /// Shows a prepared report from its first page, at 1.0 in the manual mode;
    /// nullptr shows no page.
    void setReport(std::shared_ptr<const PreparedReport> report);
    const PreparedReport *report() const;
    int pageCount() const;

    /// The factor in use, also when a fitting mode computed it.
    double zoom() const;
    /// The manual mode at that factor, raised to minimumZoom; no upper limit.
    /// Without pages the factor is only stored.
    void setZoom(double zoom);
    /// setZoom(zoom() + delta): the zoom commands and Ctrl+wheel.
    void stepZoom(double delta);
    ZoomMode zoomMode() const { return m_mode; }
    /// WholePage and PageWidth compute the factor (only when there are pages);
    /// ManyPages and Manual keep it.
    void setZoomMode(ZoomMode mode);

    int currentPage() const;
    void setCurrentPage(int page);
    /// Where a page lies in the scrolled content at the current factor.
    QRect pageRect(int page) const;

    PageView *pageView() const { return m_view; }
    OutlinePane *outlinePane() const { return m_outline; }
    ThumbnailPane *thumbnailPane() const { return m_thumbnails; }

signals:
    /// A report (or none) was shown.
    void reportChanged();
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

private:
    void fit();
    void applyZoom(double zoom);
    void showPanes();
    void showCurrentPage(int page);

    QSplitter *m_splitter;
    OutlinePane *m_outline;
    ThumbnailPane *m_thumbnails;
    PageView *m_view;
    ZoomMode m_mode = ZoomMode::Manual;
};

} // namespace zedirezov::report
