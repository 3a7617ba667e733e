/*
 * Turns page sizes, a zoom factor and a view width into page rectangles grouped in rows, then
 * answers lookups by point, area or page number. layOut() breaks the pages into rows, and
 * placeRow() gives each row its height and its pages their positions. The lookups read what the
 * last layOut() left, so new sizes reach them only after it runs again. Rows are kept in page
 * order from top to bottom, which is what lets the lookups bisect them.
 */
#include "report/widgets/pagelayout.h"

#include <algorithm>
#include <climits>

namespace zedirezov::report {

namespace {

// Scroll bars and rectangles count in int: a huge factor saturates the layout
// at the far end instead of wrapping round.
constexpr qint64 kLimit = INT_MAX / 2;

// Negative values become 0. Since the limit is half of INT_MAX, two saturated values, such as a
// row's top and height, still add up within int.
int saturated(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, kLimit));
}

} // namespace

void PageLayout::layOut(double zoom, int viewWidth)
{
    QList<QSize> sizes;
    sizes.reserve(m_sizes.size());
    for (const QSizeF &s : std::as_const(m_sizes))
        sizes.append(QSize(saturated(qRound64(s.width() * zoom)), saturated(qRound64(s.height() * zoom))));

    // Break into rows first: the content is as wide as the widest row needs.
    m_rows.clear();
    // In a view 500 wide the room is 480: two pages of 200 take 410 with their gap and share a
    // row, while a third would need 620 and starts the next one.
    const qint64 room = qMax(0, viewWidth - 2 * gap);
    qint64 rowWidth = 0;
    int widest = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const int w = sizes.at(i).width();
        if (m_rows.isEmpty() || rowWidth + gap + w > room) {
            m_rows.append(Row{0, 0, i, 0});
            // Cancels the gap added before the first page of a row.
            rowWidth = -gap;
        }
        rowWidth += gap + w;
        ++m_rows.last().count;
        widest = qMax(widest, saturated(rowWidth));
    }
    const int contentWidth = qMax(viewWidth, saturated(qint64(widest) + 2 * gap));

    m_rects = QList<QRect>(sizes.size());
    qint64 top = gap;
    for (Row &row : m_rows) {
        row.top = saturated(top);
        placeRow(row, sizes, contentWidth);
        top += qint64(row.height) + gap;
    }
    m_content = m_rows.isEmpty() ? QSize() : QSize(contentWidth, saturated(top));
}

void PageLayout::placeRow(Row &row, const QList<QSize> &sizes, int contentWidth)
{
    qint64 rowWidth = -gap;
    for (int i = row.first; i < row.first + row.count; ++i) {
        rowWidth += gap + sizes.at(i).width();
        row.height = qMax(row.height, sizes.at(i).height());
    }
    // Rows are centred in the view, or in the content when that is wider.
    const qint64 room = qint64(contentWidth) - 2 * gap;
    // A row 410 wide in content 500 wide starts at 10 + (480 - 410) / 2 = 45.
    qint64 x = gap + qMax<qint64>(0, (room - rowWidth) / 2);
    for (int i = row.first; i < row.first + row.count; ++i) {
        m_rects[i] = QRect(QPoint(saturated(x), row.top), sizes.at(i));
        x += sizes.at(i).width() + gap;
    }
}

int PageLayout::rowOf(int page) const
{
    const auto it = std::upper_bound(m_rows.cbegin(), m_rows.cend(), page,
                                     [](int p, const Row &row) { return p < row.first; });
    return it == m_rows.cbegin() ? -1 : int(it - m_rows.cbegin()) - 1;
}

// The first row whose bottom edge lies at or below y.
int PageLayout::firstRowBelow(int y) const
{
    // A row with top 10 and height 100 covers y 10 to 109, so y = 110 already gives the next row.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), y,
                                     [](const Row &row, int at) { return row.top + row.height <= at; });
    return int(it - m_rows.cbegin());
}

QList<int> PageLayout::pagesIn(const QRect &area) const
{
    QList<int> pages;
    for (int r = firstRowBelow(area.top()); r < m_rows.size() && m_rows.at(r).top <= area.bottom(); ++r) {
        const Row &row = m_rows.at(r);
        for (int i = row.first; i < row.first + row.count; ++i) {
            if (m_rects.at(i).intersects(area))
                pages.append(i);
        }
    }
    return pages;
}

int PageLayout::pageAt(const QPoint &point) const
{
    const QList<int> pages = pagesIn(QRect(point, QSize(1, 1)));
    return pages.isEmpty() ? -1 : pages.constFirst();
}

int PageLayout::nearestPage(const QPoint &point) const
{
    if (m_rows.isEmpty())
        return -1;
    const int r = qMin(firstRowBelow(point.y()), int(m_rows.size()) - 1);
    const Row &row = m_rows.at(r);
    int best = row.first;
    for (int i = row.first + 1; i < row.first + row.count; ++i) {
        // A point in the gap between two pages goes to the left one, and a point left of the row
        // to its first page.
        if (m_rects.at(i).left() <= point.x())
            best = i;
    }
    return best;
}

} // namespace zedirezov::report
