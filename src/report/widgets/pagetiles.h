#pragma once

#include <QCache>
#include <QImage>
#include <QRect>

#include <memory>

class QPainter;

namespace zedirezov::report {

class PreparedReport;

/// What the preview has drawn of its pages at the current factor, kept as
/// square tiles of device pixels up to a byte limit. Only the tiles that a
/// view shows are ever drawn, so the memory held depends on the size of the
/// view and not on the factor: a page at 20 times costs what it costs at 1.
/// The missing tiles of a page are drawn together by one call of the page
/// renderer, clipped to them, and the tiles are windows onto that drawing.
class PageTiles
{
public:
    static constexpr int tileSize = 256; // device pixels

    explicit PageTiles(qint64 byteLimit = 32 << 20);
    ~PageTiles();

    /// What the tiles are drawn of and at; any change forgets every tile.
    void setTarget(const PreparedReport *report, double zoom, qreal devicePixelRatio);
    void clear();

    void setByteLimit(qint64 bytes);
    qint64 byteLimit() const { return m_limit; }
    /// The bytes of pixels held by the tiles.
    qint64 bytes() const { return *m_held; }
    /// How often the page renderer has been called.
    int renderCount() const { return m_renders; }

    /// Draws the part `visible` of page `page`, whose paper lies at `paper`
    /// (both in the painter's logical pixels), drawing the tiles it lacks.
    void draw(QPainter &p, int page, const QRect &paper, const QRect &visible);

private:
    struct Tile
    {
        QRect rect; // device pixels of the page
        quint64 key;
        QImage image;
    };
    static quint64 key(int page, int column, int row);
    QRect deviceRect(const QRect &local) const;
    QList<Tile> tilesFor(int page, const QRect &wanted, const QRect &devicePaper) const;
    void drawMissing(int page, const QSize &devicePaper, QList<Tile> &tiles);
    QImage render(int page, const QSize &paper, const QRect &area);
    void trim();

    QCache<quint64, QImage> m_tiles;
    std::shared_ptr<qint64> m_held; // counted down by drawings their last tile lets go
    qint64 m_limit;
    const PreparedReport *m_report = nullptr;
    double m_zoom = 1;
    qreal m_ratio = 1;
    int m_renders = 0;
};

} // namespace zedirezov::report
