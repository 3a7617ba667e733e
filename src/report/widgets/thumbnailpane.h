#pragma once

#include <QListView>

namespace zedirezov::report {

class PreparedReport;
class PageThumbnails;

/// The preview's thumbnails: a small picture of each page, drawn when it
/// scrolls into sight; a click moves the preview to that page.
class ThumbnailPane : public QListView
{
    Q_OBJECT

public:
    static constexpr int thumbnailWidth = 100;
    static constexpr int paneWidth = 140;

    explicit ThumbnailPane(QWidget *parent = nullptr);
    ~ThumbnailPane() override;

    void setReport(const PreparedReport *report);
    /// Marks the thumbnail of the current page.
    void setCurrentPage(int page);

signals:
    void pageChosen(int page);

private:
    PageThumbnails *m_model;
};

} // namespace zedirezov::report
