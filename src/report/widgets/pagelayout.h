#pragma once

#include <QList>
#include <QRect>
#include <QSizeF>

namespace zedirezov::report {

/// Where the preview puts its pages: side by side, as many to a row as the
/// width holds (at least one), rows one below the other, each row centred,
/// with a gap around and between the pages. Coordinates are those of the
/// scrolled content in logical pixels.
class PageLayout
{
public:
    static constexpr int gap = 10;

    /// The paper sizes in pixels at 96 dpi, one per page.
    void setPageSizes(QList<QSizeF> sizes) { m_sizes = std::move(sizes); }
    /// Lays the pages out at the zoom factor into a view `viewWidth` wide.
    void layOut(double zoom, int viewWidth);

    int pageCount() const { return int(m_rects.size()); }
    QSizeF pageSize(int page) const { return m_sizes.value(page); }
    QRect pageRect(int page) const { return m_rects.value(page); }
    QSize contentSize() const { return m_content; }
    int rowCount() const { return int(m_rows.size()); }
    int rowOf(int page) const;
    /// The number of pages in a row.
    int pagesInRow(int row) const { return m_rows.value(row).count; }

    /// The pages whose rectangles meet `area`, in page order.
    QList<int> pagesIn(const QRect &area) const;
    /// The page under the point, or -1 in a gap.
    int pageAt(const QPoint &point) const;
    /// The page under the point, or the one nearest to it; -1 without pages.
    int nearestPage(const QPoint &point) const;

private:
    struct Row
    {
        int top = 0;
        int height = 0;
        int first = 0;
        int count = 0;
    };
    void placeRow(Row &row, const QList<QSize> &sizes, int contentWidth);
    int firstRowBelow(int y) const;

    QList<QSizeF> m_sizes;
    QList<QRect> m_rects;
    QList<Row> m_rows;
    QSize m_content;
};

} // namespace zedirezov::report
