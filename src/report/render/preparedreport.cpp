#include "report/render/preparedreport.h"

#include "report/render/barcode.h"
#include "report/render/glyphsink.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zedirezov::report {

namespace {

constexpr double PxPerMm = 96.0 / 25.4;

QPen framePen(const FrameStyle &f)
{
    QPen pen(f.color, f.width, f.style, Qt::FlatCap);
    pen.setCosmetic(false);
    return pen;
}

void paintFrame(QPainter &p, const QRectF &r, const FrameStyle &f)
{
    if (!f.lines || f.width <= 0)
        return;
    p.setPen(framePen(f));
    auto edge = [&](int bit, QPointF a, QPointF b, QPointF inward) {
        if (!(f.lines & bit))
            return;
        p.drawLine(a, b);
        if (f.doubleLine) // a second line inside, two widths away
            p.drawLine(a + inward * 2 * f.width, b + inward * 2 * f.width);
    };
    edge(FrameStyle::Left, r.topLeft(), r.bottomLeft(), {1, 0});
    edge(FrameStyle::Right, r.topRight(), r.bottomRight(), {-1, 0});
    edge(FrameStyle::Top, r.topLeft(), r.topRight(), {0, 1});
    edge(FrameStyle::Bottom, r.bottomLeft(), r.bottomRight(), {0, -1});
}

// The hatch lines through one cell of the pattern, 8 px at 96 dpi on every device:
// Qt's pattern brushes keep their 8 device pixels, a few hundredths of a millimetre
// in a PDF. Lines are laid on the page's grid, so neighbouring boxes join up.
void drawHatchLines(QPainter &p, const QRectF &box, Qt::BrushStyle style)
{
    constexpr double Cell = 8;
    const bool across = style == Qt::HorPattern || style == Qt::CrossPattern;
    const bool down = style == Qt::VerPattern || style == Qt::CrossPattern;
    const bool falling = style == Qt::FDiagPattern || style == Qt::DiagCrossPattern; // "\"
    const bool rising = style == Qt::BDiagPattern || style == Qt::DiagCrossPattern;  // "/"
    const auto first = [](double from) { return std::floor(from / Cell) * Cell; };
    for (double y = first(box.top()); across && y <= box.bottom(); y += Cell)
        p.drawLine(QPointF(box.left(), y + 0.5), QPointF(box.right(), y + 0.5));
    for (double x = first(box.left()); down && x <= box.right(); x += Cell)
        p.drawLine(QPointF(x + 0.5, box.top()), QPointF(x + 0.5, box.bottom()));
    // x - y = c for the falling lines, x + y = c for the rising ones
    for (double c = first(box.left() - box.bottom()); falling && c <= box.right() - box.top(); c += Cell)
        p.drawLine(QPointF(box.top() + c, box.top()), QPointF(box.bottom() + c, box.bottom()));
    for (double c = first(box.left() + box.top()); rising && c <= box.right() + box.bottom(); c += Cell)
        p.drawLine(QPointF(c - box.top(), box.top()), QPointF(c - box.bottom(), box.bottom()));
}

// A hatch fill of the area in one-pixel lines; a hatch without a colour draws black lines.
void paintHatch(QPainter &p, const QPainterPath &area, Qt::BrushStyle style, const QColor &color)
{
    p.save();
    p.setClipPath(area, Qt::IntersectClip);
    QPen pen(color.isValid() ? color : QColor(Qt::black), 1);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // Only where the clip lets it show (the paper at most): a damaged template's box
    // may be millions of pixels across.
    drawHatchLines(p, area.boundingRect().adjusted(-1, -1, 1, 1) & p.clipBoundingRect().adjusted(-1, -1, 1, 1), style);
    p.restore();
}

bool isHatch(Qt::BrushStyle style)
{
    return style != Qt::NoBrush && style != Qt::SolidPattern;
}

void paintFill(QPainter &p, const PreparedItem &item)
{
    const FrameStyle &f = item.frame;
    if (f.shadowWidth > 0 && f.shadowColor.isValid()) {
        const QRectF r = item.rect;
        p.fillRect(QRectF(r.right(), r.top() + f.shadowWidth, f.shadowWidth, r.height()), f.shadowColor);
        p.fillRect(QRectF(r.left() + f.shadowWidth, r.bottom(), r.width(), f.shadowWidth), f.shadowColor);
    }
    if (item.brush == Qt::NoBrush)
        return;
    if (isHatch(item.brush)) {
        QPainterPath area;
        area.addRect(item.rect);
        paintHatch(p, area, item.brush, item.fill);
    } else if (item.fill.isValid())
        p.fillRect(item.rect, item.fill);
}

// The device pixels a picture covers where it lands: what it is decoded at, at least.
QSize devicePixels(const QPainter &p, const QRectF &target)
{
    const QTransform t = p.deviceTransform();
    const double x = std::hypot(t.m11(), t.m12());
    const double y = std::hypot(t.m21(), t.m22());
    return QSize(int(std::ceil(target.width() * x - 0.01)), int(std::ceil(target.height() * y - 0.01)));
}

// Whether a picture item lands where the painter draws: a tile of the preview that it
// does not reach needs it not decoded.
bool pictureShown(const QPainter &p, const PreparedItem &item, const QRectF &target)
{
    return !item.picture.isNull() && (!p.hasClipping() || p.clipBoundingRect().intersects(target));
}

// The page's pictures that are still to be decoded at the size they are drawn, decoded
// side by side: most of the time of a page of photographs.
void decodePicturesAhead(const QPainter &p, const QList<PreparedItem> &items)
{
    std::vector<std::pair<ReportPicture, QSize>> wanted;
    for (const PreparedItem &item : items) {
        if (item.type != PreparedItem::Type::Picture || !item.picture.isDeferred())
            continue;
        const QRectF target = pictureTarget(item);
        if (pictureShown(p, item, target))
            wanted.emplace_back(item.picture, devicePixels(p, target));
    }
    ReportPicture::decodeAhead(wanted);
}

void paintPicture(QPainter &p, const PreparedItem &item)
{
    const QRectF target = pictureTarget(item);
    if (!pictureShown(p, item, target))
        return;
    const QImage image = item.picture.imageAtLeast(devicePixels(p, target));
    if (image.isNull())
        return;
    p.save();
    // A clip and antialiased image edges each cost more than the scaling itself.
    if (!item.rect.contains(target.adjusted(0.5, 0.5, -0.5, -0.5)))
        p.setClipRect(item.rect, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    p.restore();
}

void paintShape(QPainter &p, const PreparedItem &item)
{
    const QRectF r = item.rect;
    p.save();
    const QPainterPath path = shapePath(item);
    if (isHatch(item.brush) && !path.isEmpty())
        paintHatch(p, path, item.brush, item.fill);
    const bool solid = item.brush == Qt::SolidPattern && item.fill.isValid();
    p.setPen(item.frame.width > 0 ? framePen(item.frame) : QPen(Qt::NoPen));
    p.setBrush(solid ? QBrush(item.fill) : QBrush(Qt::NoBrush));
    if (item.shape == ShapeKind::Diagonal1)
        p.drawLine(r.bottomLeft(), r.topRight());
    else if (item.shape == ShapeKind::Diagonal2)
        p.drawLine(r.topLeft(), r.bottomRight());
    else
        p.drawPath(path);
    p.restore();
}

void paintGradient(QPainter &p, const PreparedItem &item)
{
    const QRectF r = item.rect;
    QLinearGradient g(r.topLeft(), item.horizontalGradient ? r.topRight() : r.bottomLeft());
    g.setColorAt(0, item.beginColor);
    g.setColorAt(1, item.endColor);
    p.fillRect(r, g);
}

// The top of the clip for the part of a document shown from visibleTop down. A text
// layout draws from the last of its lines that lies wholly above the clip (for glyphs
// reaching up), so where a paragraph is cut at visibleTop the clip starts just under
// its first line shown: that line is then the first drawn, the one above it is not
// drawn again under the clip, and a rich text split over pages is in a PDF once.
// Blocks that begin at the cut are drawn whole as long as the clip reaches them.
double clipTop(const QTextDocument &doc, double visibleTop)
{
    double shortest = 1e9; // over the paragraphs cut: a line too few is lost, one too many only hidden
    double limit = 1e9;
    const QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        if (box.bottom() <= visibleTop + 0.5 || box.top() > visibleTop + 0.5)
            continue;
        if (box.top() >= visibleTop - 0.5) {
            limit = std::min(limit, box.bottom() - 0.25); // begins at the cut
            continue;
        }
        const QTextLayout *text = block.layout();
        for (int i = 0; text && i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            if (qAbs(box.top() + line.y() - visibleTop) < 0.5)
                shortest = std::min(shortest, line.height());
        }
    }
    if (shortest > 1e8)
        return visibleTop + 0.5;
    return std::max(visibleTop + 0.5, std::min(visibleTop + shortest + 0.25, limit));
}

// The bottom of a piece of a document, reaching down to the end of its first line: a
// line taller than the box (16 pt in 19 px) is drawn whole, as the designer saw it. Later
// lines are cut at the box as before: a band cut over pages ends between lines anyway.
double firstLineBottom(const QTextDocument &doc, double visibleTop, double bottom)
{
    const QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        if (box.bottom() <= visibleTop + 0.5)
            continue;
        const QTextLayout *text = block.layout();
        for (int i = 0; text && i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const double top = box.top() + line.y();
            if (top < visibleTop - 0.5)
                continue;
            return top < bottom ? std::max(bottom, top + line.height()) : bottom;
        }
    }
    return bottom;
}

void paintRich(QPainter &p, const PreparedItem &item)
{
    if (!item.document)
        return;
    p.save();
    // Only the lines this piece shows (the clip is in document coordinates), its first whole.
    const double visibleTop = item.documentOffset - item.gapY;
    const double bottom = firstLineBottom(*item.document, visibleTop, visibleTop + item.rect.height() - 0.5);
    p.setClipRect(item.rect.adjusted(0, 0, 0, bottom + 0.5 - (visibleTop + item.rect.height())), Qt::IntersectClip);
    p.translate(item.rect.topLeft() + QPointF(item.gapX, item.gapY - item.documentOffset));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    const double top = item.documentOffset > 0 ? clipTop(*item.document, visibleTop) : visibleTop;
    context.clip = QRectF(-item.gapX, top, item.rect.width(), std::max(0.5, bottom - top));
    if (!sinkDocument(p, *item.document, context.clip, Qt::black))
        item.document->documentLayout()->draw(&p, context);
    p.restore();
}

void paintContent(QPainter &p, const PreparedItem &item)
{
    switch (item.type) {
    case PreparedItem::Type::Line:
        if (item.frame.width > 0) {
            p.setPen(framePen(item.frame));
            p.drawLine(item.line);
        }
        return;
    case PreparedItem::Type::Shape: paintShape(p, item); return;
    case PreparedItem::Type::Gradient: paintGradient(p, item); break;
    default: paintFill(p, item); break;
    }
    if (item.type == PreparedItem::Type::Text)
        paintTextLines(p, item);
    else if (item.type == PreparedItem::Type::Picture)
        paintPicture(p, item);
    else if (item.type == PreparedItem::Type::Rich)
        paintRich(p, item);
    else if (item.type == PreparedItem::Type::Barcode)
        paintBarcode(p, item);
    paintFrame(p, item.rect, item.frame);
}

void paintItem(QPainter &p, const PreparedItem &item)
{
    if (!item.clip.isValid()) {
        paintContent(p, item);
        return;
    }
    p.save();
    p.setClipRect(item.clip, Qt::IntersectClip);
    paintContent(p, item);
    p.restore();
}

} // namespace

QPainterPath shapePath(const PreparedItem &item)
{
    const QRectF r = item.rect;
    QPainterPath path;
    switch (item.shape) {
    case ShapeKind::Rectangle: path.addRect(r); break;
    case ShapeKind::RoundRectangle: path.addRoundedRect(r, item.curve * 4, item.curve * 4); break;
    case ShapeKind::Ellipse: path.addEllipse(r); break;
    case ShapeKind::Triangle:
        path.addPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        path.closeSubpath();
        break;
    case ShapeKind::Diamond:
        path.addPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                   QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        path.closeSubpath();
        break;
    case ShapeKind::Diagonal1:
    case ShapeKind::Diagonal2: break;
    }
    return path;
}

QRectF pictureTarget(const PreparedItem &item)
{
    const QSizeF image = item.picture.size();
    QSizeF size = image;
    if (item.stretched) {
        size = item.keepAspectRatio ? image.scaled(item.rect.size(), Qt::KeepAspectRatio) : item.rect.size();
    }
    QPointF at = item.rect.topLeft();
    if (item.center || (item.stretched && item.keepAspectRatio))
        at += QPointF((item.rect.width() - size.width()) / 2, (item.rect.height() - size.height()) / 2);
    return QRectF(at, size);
}

QSizeF PreparedPage::sizePx() const
{
    return QSizeF(widthMm * PxPerMm, heightMm * PxPerMm);
}

QSizeF PreparedReport::pageSize(int page) const
{
    return page >= 0 && page < pages.size() ? pages[page].sizePx() : QSizeF();
}

void PreparedReport::paintPage(int page, QPainter &p) const
{
    if (page < 0 || page >= pages.size())
        return;
    const PreparedPage &pp = pages[page];
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Objects parked outside the paper must not draw beside it.
    p.setClipRect(QRectF(QPointF(0, 0), pp.sizePx()), Qt::IntersectClip);
    if (!pp.background.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), pp.sizePx()), pp.background);
    }
    decodePicturesAhead(p, pp.items);
    for (const PreparedItem &item : pp.items)
        paintItem(p, item);
    p.restore();
}

QImage PreparedReport::renderPage(int page, double dpi) const
{
    const QSizeF size = pageSize(page) * (dpi / 96.0);
    if (size.isEmpty() || size.width() > 20000 || size.height() > 20000)
        return {};
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(dpi / 96.0, dpi / 96.0);
    paintPage(page, p);
    return image;
}

QString PreparedReport::errorText() const
{
    return QStringLiteral("发生下列的错误:\n") + errors.join(u'\n');
}

} // namespace zedirezov::report
