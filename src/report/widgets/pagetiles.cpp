#include "report/widgets/pagetiles.h"

#include "report/render/preparedreport.h"

#include <QPainter>

#include <cmath>

namespace zedirezov::report {

namespace {

// The pixels drawn by one call of the renderer, shared by the tiles cut from
// them and counted in the held bytes until the last of those tiles is dropped.
struct Drawing
{
    QImage image;
    std::shared_ptr<qint64> held;

    Drawing(QImage drawn, std::shared_ptr<qint64> counter) : image(std::move(drawn)), held(std::move(counter))
    {
        *held += image.sizeInBytes();
    }
    ~Drawing() { *held -= image.sizeInBytes(); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
};

// A window onto part of a drawing, without copying its pixels.
QImage windowOnto(const std::shared_ptr<Drawing> &drawing, const QRect &rect, qreal ratio)
{
    QImage &image = drawing->image;
    uchar *first = image.bits() + qsizetype(rect.top()) * image.bytesPerLine() + rect.left() * 4;
    QImage tile(
        first, rect.width(), rect.height(), image.bytesPerLine(), image.format(),
        [](void *keep) { delete static_cast<std::shared_ptr<Drawing> *>(keep); },
        new std::shared_ptr<Drawing>(drawing));
    tile.setDevicePixelRatio(ratio);
    return tile;
}

} // namespace

PageTiles::PageTiles(qint64 byteLimit) : m_tiles(byteLimit), m_held(std::make_shared<qint64>(0)), m_limit(byteLimit) {}

PageTiles::~PageTiles() = default;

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
    m_limit = bytes;
    m_tiles.setMaxCost(bytes);
    trim();
}

quint64 PageTiles::key(int page, int column, int row)
{
    // 20 bits for each tile number: 268 million device pixels a side.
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
    QList<Tile> tiles = tilesFor(page, wanted, devicePaper);
    drawMissing(page, devicePaper.size(), tiles);
    for (const Tile &tile : std::as_const(tiles))
        p.drawImage(QPointF(paper.topLeft()) + QPointF(tile.rect.topLeft()) / m_ratio, tile.image);
    tiles.clear();
    trim();
}

// The tiles that cover `wanted`, with the pictures of those held.
QList<PageTiles::Tile> PageTiles::tilesFor(int page, const QRect &wanted, const QRect &devicePaper) const
{
    QList<Tile> tiles;
    for (int row = wanted.top() / tileSize; row <= wanted.bottom() / tileSize; ++row) {
        for (int column = wanted.left() / tileSize; column <= wanted.right() / tileSize; ++column) {
            const quint64 k = key(page, column, row);
            const QImage *held = m_tiles.object(k);
            tiles.append({QRect(column * tileSize, row * tileSize, tileSize, tileSize) & devicePaper, k,
                          held ? *held : QImage()});
        }
    }
    return tiles;
}

// One drawing for each row of tiles that lacks some: the pixels drawn are
// those of the missing tiles, give or take a held one between them.
void PageTiles::drawMissing(int page, const QSize &devicePaper, QList<Tile> &tiles)
{
    for (qsizetype first = 0; first < tiles.size();) {
        qsizetype end = first;
        QRect missing;
        while (end < tiles.size() && tiles.at(end).rect.top() == tiles.at(first).rect.top()) {
            if (tiles.at(end).image.isNull())
                missing |= tiles.at(end).rect;
            ++end;
        }
        if (!missing.isEmpty()) {
            const auto drawing = std::make_shared<Drawing>(render(page, devicePaper, missing), m_held);
            for (qsizetype i = first; i < end; ++i) {
                Tile &tile = tiles[i];
                if (!tile.image.isNull())
                    continue;
                tile.image = windowOnto(drawing, tile.rect.translated(-missing.topLeft()), m_ratio);
                m_tiles.insert(tile.key, new QImage(tile.image), qint64(tile.rect.width()) * tile.rect.height() * 4);
            }
        }
        first = end;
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

// A drawing stays while one of its tiles does: drop the tiles used longest
// ago until what stays is within the limit.
void PageTiles::trim()
{
    while (*m_held > m_limit && m_tiles.size() > 0)
        m_tiles.setMaxCost(m_tiles.totalCost() - 1);
    m_tiles.setMaxCost(m_limit);
}

} // namespace zedirezov::report
