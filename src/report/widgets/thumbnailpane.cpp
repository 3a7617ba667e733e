/*
 * Shows the pages of a report as a vertical strip of small pictures, with a list model behind a
 * QListView. The view asks the model for a row's picture, which is rendered on the first request
 * and then held in a cache keyed by page number. Rows and pages share the same 0-based number, so
 * clicks and the current page pass between pane and model unchanged.
 */
#include "report/widgets/thumbnailpane.h"

#include "report/render/preparedreport.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>

namespace zedirezov::report {

/// One row per page; the picture is drawn the first time the view asks for it.
class PageThumbnails : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The pointer is kept, not owned: the report must live until another one or nullptr is set.
    // The cache is emptied within the reset, since its page numbers would otherwise bring up
    // pictures of the previous report.
    void setReport(const PreparedReport *report)
    {
        beginResetModel();
        m_report = report;
        m_pictures.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() || !m_report ? 0 : m_report->pageCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::DecorationRole)
            return picture(index.row());
        return {};
    }

private:
    // Needs a report; without one rowCount() is 0, so the view has no row to ask for.
    QPixmap picture(int page) const
    {
        if (const QPixmap *held = m_pictures.object(page))
            return *held;
        const QSizeF paper = m_report->pageSize(page);
        // Chosen so that the picture comes out thumbnailWidth pixels wide: a page 800 units wide
        // gives 12 dpi and 100 pixels. An empty size falls back to 96 to avoid dividing by zero.
        const double dpi = paper.isEmpty() ? 96 : 96.0 * ThumbnailPane::thumbnailWidth / paper.width();
        auto *made = new QPixmap(QPixmap::fromImage(m_report->renderPage(page, dpi)));
        // Copied before the insert, because the cache then owns the object and may delete it.
        const QPixmap copy = *made;
        m_pictures.insert(page, made);
        return copy;
    }

    const PreparedReport *m_report = nullptr;
    // Mutable because data() is const. Each picture costs 1, so beyond 200 the least recently used
    // are dropped and rendered again when asked for.
    mutable QCache<int, QPixmap> m_pictures{200};
};

ThumbnailPane::ThumbnailPane(QWidget *parent) : QListView(parent), m_model(new PageThumbnails(this))
{
    setObjectName(QStringLiteral("PreviewThumbnails"));
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true); // only the thumbnails in sight are drawn
    setSpacing(6);
    // Multiplied before dividing, as 297 / 210 alone would be 1 in integers; the height is 141.
    setIconSize(QSize(thumbnailWidth, thumbnailWidth * 297 / 210));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { emit pageChosen(index.row()); });
}

ThumbnailPane::~ThumbnailPane() = default;

void ThumbnailPane::setReport(const PreparedReport *report)
{
    m_model->setReport(report);
}

void ThumbnailPane::setCurrentPage(int page)
{
    // A page outside the model gives an invalid index, which leaves no thumbnail current.
    setCurrentIndex(m_model->index(page));
}

} // namespace zedirezov::report
