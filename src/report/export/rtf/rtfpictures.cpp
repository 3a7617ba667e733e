#include "rtfpictures_p.h"

#include "report/render/preparedreport.h"
#include "report/render/textlines.h"

#include <QPainter>
#include <QPainterPath>

namespace zedirezov::report {

// The inside of a closed shape, as the renderer fills it.
QPainterPath shapeArea(const PreparedItem &item)
{
    // The diagonals are lines: their area is their box.
    if (item.shape == ShapeKind::Diagonal1 || item.shape == ShapeKind::Diagonal2) {
        QPainterPath path;
        path.addRect(item.rect);
        return path;
    }
    return shapePath(item);
}

QImage turnedTextPicture(const PreparedItem &it)
{
    // Three times finer than the page, so that the glyphs print sharp.
    constexpr double Scale = 3;
    QImage image((it.rect.size() * Scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(Scale, Scale);
    painter.translate(-it.rect.topLeft());
    paintTextLines(painter, it);
    return image;
}

QImage hatchPicture(const QPainterPath &area, const QColor &color, Qt::BrushStyle style, const QRectF &shown)
{
    // At the page's 96 dpi (the raster engine draws a pattern a device pixel apart whatever the
    // brush's scale), on the page's grid as the renderer lays it.
    QImage image(shown.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-shown.topLeft());
    painter.setBrushOrigin(0, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(color.isValid() ? color : QColor(Qt::black), style));
    painter.drawPath(area);
    painter.end();
    return image;
}

} // namespace zedirezov::report
