#include "report/widgets/pagetiles.h"

#include "report/render/preparedreport.h"

#include <QPainter>

#include <cmath>

namespace zedirezov::report {

PageTiles::PageTiles(qint64 byteLimit) : m_tiles(byteLimit) {}

void PageTiles::setTarget(const PreparedReport *report, double zoom, qreal devicePixelRatio)
{
    if (report == m_report && zoom == m_zoom && devicePixelRatio == m_ratio)
        return;
    m_report = report;
    m_zoom = zoom;
    m_ratio = devicePixelRatio;
    clear();
}

void PageTiles::clear()
{
    m_tiles.clear();
}

void PageTiles::setByteLimit(qint64 bytes)
{
    m_tiles.setMaxCost(bytes);
}

quint64 PageTiles::key(int page, int column, int row)
{
    // 20 bits for each tile number: 500 million device pixels a side.
    return (quint64(page) << 40) | (quint64(row & 0xFFFFF) << 20) | quint64(column & 0xFFFFF);
}

// The device pixels that cover a rectangle of logical page pixels.
QRect PageTiles::deviceRect(const QRect &local) const
{
    const int left = int(std::floor(local.left() * m_ratio));
    const int top = int(std::floor(local.top() * m_ratio));
    const int right = int(std::ceil((local.right() + 1) * m_ratio));
    const int bottom = int(std::ceil((local.bottom() + 1) * m_ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void PageTiles::draw(QPainter &p, int page, const QRect &paper, const QRect &visible)
{
    const QRect part = visible & paper;
    if (!m_report || part.isEmpty())
        return;
    const QRect devicePaper = deviceRect(QRect(QPoint(0, 0), paper.size()));
    const QRect wanted = deviceRect(part.translated(-paper.topLeft())) & devicePaper;

    struct Tile
    {
        QRect rect;
        quint64 key;
        QImage image;
    };
    QList<Tile> tiles;
    QRect missing;
    for (int row = wanted.top() / tileSize; row <= wanted.bottom() / tileSize; ++row) {
        for (int column = wanted.left() / tileSize; column <= wanted.right() / tileSize; ++column) {
            const QRect rect = QRect(column * tileSize, row * tileSize, tileSize, tileSize) & devicePaper;
            const quint64 k = key(page, column, row);
            const QImage *held = m_tiles.object(k);
            tiles.append({rect, k, held ? *held : QImage()});
            if (!held)
                missing |= rect;
        }
    }
    if (!missing.isEmpty()) {
        const QImage drawn = render(page, devicePaper.size(), missing);
        for (Tile &tile : tiles) {
            if (!tile.image.isNull())
                continue;
            tile.image = drawn.copy(tile.rect.translated(-missing.topLeft()));
            m_tiles.insert(tile.key, new QImage(tile.image), tile.image.sizeInBytes());
        }
    }
    for (Tile &tile : tiles) {
        tile.image.setDevicePixelRatio(m_ratio);
        p.drawImage(QPointF(paper.topLeft()) + QPointF(tile.rect.topLeft()) / m_ratio, tile.image);
    }
}

// One call of the page renderer for an area of device pixels of a page.
QImage PageTiles::render(int page, const QSize &paper, const QRect &area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QSizeF size = m_report->pageSize(page);
    if (size.isEmpty())
        return image;
    QPainter q(&image);
    q.translate(-area.topLeft());
    q.setClipRect(area);
    q.scale(paper.width() / size.width(), paper.height() / size.height());
    m_report->paintPage(page, q);
    ++m_renders;
    return image;
}

} // namespace zedirezov::report
