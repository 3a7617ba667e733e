/*
 * Turns one prepared page into a piece of HTML: a div for the paper and in it boxes, SVG drawings
 * and img elements. write() empties m_out and takes the items in order; item() hands each to the
 * methods for its type, which append to m_out, so the order of the calls decides what lies on top.
 * Items stay in page coordinates throughout. place() alone subtracts m_origin, which is set while
 * a clipping box is open and must be put back when that box is closed. Pictures leave through
 * m_pictureLink, which returns the link to write.
 */
#include "htmlpage_p.h"

#include "report/export/barcodepicture_p.h"
#include "report/export/picturefiles_p.h"
#include "report/export/richlines_p.h"

#include "report/render/preparedreport.h"
#include "report/render/syntheticbold.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPolygonF>

namespace zedirezov::report {

namespace {

QString px(double value)
{
    // Two decimals at most: 12.50 gives "12.5". The loop ends once the point is gone, so 100.00
    // gives "100" and the zeros of a whole number stay.
    QString text = QString::number(value, 'f', 2);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // A tiny negative such as -0.001 is rounded to "-0.00" and cut to "-0".
    return text == u"-0" ? QStringLiteral("0") : text;
}

QString alignment(Qt::Alignment align)
{
    // Centre is tested first; justified text, or none of these flags, ends up left.
    if (align & Qt::AlignHCenter)
        return QStringLiteral("center");
    return align & (Qt::AlignRight | Qt::AlignTrailing) ? QStringLiteral("right") : QStringLiteral("left");
}

// Qt's dash patterns, in widths of the pen.
QString dashes(Qt::PenStyle style, double width)
{
    QList<double> pattern;
    switch (style) {
    case Qt::DashLine: pattern = {4, 2}; break;
    case Qt::DotLine: pattern = {1, 2}; break;
    case Qt::DashDotLine: pattern = {4, 2, 1, 2}; break;
    case Qt::DashDotDotLine: pattern = {4, 2, 1, 2, 1, 2}; break;
    default: return {};
    }
    // SVG measures dashes in its own units, not in pen widths, so each step is multiplied: a
    // DashLine of width 2 gives "8 4". The attribute starts with a blank because stroke() appends
    // it directly to the one before.
    QStringList parts;
    for (double d : pattern)
        parts.append(px(d * width));
    return QStringLiteral(" stroke-dasharray=\"%1\"").arg(parts.join(u' '));
}

// The pen as SVG attributes: flat ends, as the renderer draws frames and lines.
QString stroke(const FrameStyle &style)
{
    if (style.width <= 0)
        return QStringLiteral(" stroke=\"none\"");
    return QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"%3")
        .arg(HtmlPage::cssColor(style.color), px(style.width), dashes(style.style, style.width));
}

QString svgLine(const QLineF &l)
{
    return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>")
        .arg(px(l.x1()), px(l.y1()), px(l.x2()), px(l.y2()));
}

QString svgPolygon(const QPolygonF &polygon)
{
    QStringList points;
    for (const QPointF &p : polygon)
        points.append(px(p.x()) + u',' + px(p.y()));
    return QStringLiteral("<polygon points=\"%1\"/>").arg(points.join(u' '));
}

// A hatch as the browser draws it: lines of the colour over the paper, 8 pixels apart.
QString hatch(Qt::BrushStyle style, const QString &color)
{
    // The angle is the way the gradient runs and the lines lie across it, so 0 gives horizontal
    // lines and 90 vertical ones. Between them the gradient is transparent, which lets two sets be
    // laid over each other for the crossed patterns.
    auto lines = [&](int degrees) {
        return QStringLiteral("repeating-linear-gradient(%1deg,%2 0 1px,transparent 1px 8px)").arg(degrees).arg(color);
    };
    switch (style) {
    case Qt::HorPattern: return lines(0);
    case Qt::VerPattern: return lines(90);
    case Qt::CrossPattern: return lines(0) + u',' + lines(90);
    case Qt::BDiagPattern: return lines(45);
    case Qt::FDiagPattern: return lines(-45);
    case Qt::DiagCrossPattern: return lines(45) + u',' + lines(-45);
    default: return {};
    }
}

} // namespace

QString HtmlPage::escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString HtmlPage::cssColor(const QColor &color)
{
    const QColor c = color.toRgb();
    // The hex form leaves the alpha out, so it serves opaque colours only. Others are written as
    // rgba with the alpha from 0 to 1: 128 of 255 becomes 0.5.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(px(c.alphaF()));
}

QString HtmlPage::cssFont(const QFont &font)
{
    // The template's family first (a Windows reader has it), then what stands in for it here,
    // and last the face drawn here in the end (fontconfig's choice for Tahoma and the like).
    QStringList families{font.family()};
    families += QFont::substitutes(font.family());
    const QString drawn = QFontInfo(font).family();
    if (!families.contains(drawn))
        families.append(drawn);
    for (QString &f : families)
        f = u'\'' + QString(f).replace(u'\'', QStringLiteral("\\'")) + u'\'';
    // A font set in points has a pixel size of -1. Its points are converted at 96 pixels to 72
    // points, so 9 pt gives 12px.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    // The CSS shorthand wants this order: style and weight before the size, the families last. It
    // also resets line-height, so a line height has to be set after it or on an element inside.
    QString css = QStringLiteral("font:%1%2%3px %4,sans-serif")
                      .arg(font.italic() ? QStringLiteral("italic ") : QString(),
                           font.bold() ? QStringLiteral("bold ") : QString(), px(size), families.join(u','));
    // A face without a bold gets the renderer's made-up bold, not the browser's own or none.
    if (font.bold() && madeUpBold(font))
        css += QStringLiteral(";font-synthesis:style;-webkit-text-stroke:%1px").arg(px(size * MadeUpBoldStrength));
    if (font.underline() || font.strikeOut())
        css += QStringLiteral(";text-decoration:%1%2")
                   .arg(font.underline() ? QStringLiteral("underline ") : QString(),
                        font.strikeOut() ? QStringLiteral("line-through") : QString());
    return css;
}

QString HtmlPage::place(const QRectF &rect) const
{
    // In a clipping box that starts at (40,100), an item at (50,120) gets left:10px;top:20px.
    const QRectF r = rect.translated(-m_origin);
    return QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px")
        .arg(px(r.left()), px(r.top()), px(r.width()), px(r.height()));
}

QString HtmlPage::write(const PreparedPage &page, const QString &paperClass)
{
    // The object can write one page after another; the text of the last one must not run into this
    // one.
    m_out.clear();
    const QRectF paper(QPointF(0, 0), page.sizePx());
    const QString classes = paperClass.isEmpty() ? QStringLiteral("page") : QStringLiteral("page ") + paperClass;
    m_out += QStringLiteral("<div class=\"%1\" style=\"width:%2px;height:%3px\">\n")
                 .arg(classes, px(paper.width()), px(paper.height()));
    // The background comes before the items, so that they lie over it.
    if (!page.background.isNull())
        picture(page.background, paper, paper);
    for (const PreparedItem &it : page.items) {
        // An item needs a box only if it has a valid clip that cuts into its rect.
        if (!it.clip.isValid() || it.clip.contains(it.rect)) {
            item(it);
            continue;
        }
        // A band cut over pages: the item inside a box of the part that shows, which hides the rest.
        const QRectF shown = it.clip & paper;
        if (shown.isEmpty())
            continue;
        // The box itself is placed from the page's corner, so place(shown) has to run before
        // m_origin moves to the box. The item is then placed from the box, and the reset makes the
        // next item count from the page again.
        m_out += QStringLiteral("<div class=\"c\" style=\"%1\">").arg(place(shown));
        m_origin = shown.topLeft();
        item(it);
        m_origin = {};
        m_out += QStringLiteral("</div>\n");
    }
    m_out += QStringLiteral("</div>\n");
    return m_out;
}

void HtmlPage::item(const PreparedItem &it)
{
    // Lines and shapes return early because they draw their own pen and fill. The other types go
    // through three layers: ground, content, frame. A gradient has no content of its own, as
    // fill() has drawn all of it.
    switch (it.type) {
    case PreparedItem::Type::Line:
        if (it.frame.width > 0)
            line(it.line, it.frame);
        return;
    case PreparedItem::Type::Shape: shape(it); return;
    default: break;
    }
    fill(it);
    if (it.type == PreparedItem::Type::Text)
        text(it);
    else if (it.type == PreparedItem::Type::Rich)
        rich(it);
    else if (it.type == PreparedItem::Type::Picture && !it.picture.isNull())
        picture(PictureFiles::finestImage(it.picture, pictureTarget(it).size()), pictureTarget(it), it.rect);
    else if (it.type == PreparedItem::Type::Barcode && it.barcode)
        picture(barcodePicture(it), it.rect, it.rect);
    if (it.frame.lines && it.frame.width > 0)
        frame(it.rect, it.frame);
}

void HtmlPage::line(const QLineF &l, const FrameStyle &style)
{
    const double w = style.width;
    // The box is widened by the pen's width, as a level or upright line has bounds without height
    // or width and an SVG that small shows nothing. A line from (10,50) to (110,50) of width 1
    // gets a box of 102 by 2 at (9,49).
    svg(QRectF(l.p1(), l.p2()).normalized().adjusted(-w, -w, w, w),
        QStringLiteral("<g fill=\"none\"%1>%2</g>").arg(stroke(style), svgLine(l)));
}

void HtmlPage::fill(const PreparedItem &it)
{
    const FrameStyle &f = it.frame;
    if (f.shadowWidth > 0 && f.shadowColor.isValid()) {
        // Two strips outside the rect, moved down and right by the shadow's width. For 100 by 20
        // at (0,0) and a shadow of 4, one is 4 by 20 at (100,4), the other 100 by 4 at (4,20).
        const QRectF r = it.rect;
        for (const QRectF &s : {QRectF(r.right(), r.top() + f.shadowWidth, f.shadowWidth, r.height()),
                                QRectF(r.left() + f.shadowWidth, r.bottom(), r.width(), f.shadowWidth)})
            m_out += QStringLiteral("<div style=\"%1;background:%2\"></div>\n").arg(place(s), cssColor(f.shadowColor));
    }
    // A gradient goes before the brush. A solid brush without a valid colour leaves the text
    // empty, and then no ground is written.
    QString background;
    if (it.type == PreparedItem::Type::Gradient)
        background = QStringLiteral("linear-gradient(to %1,%2,%3)")
                         .arg(it.horizontalGradient ? QStringLiteral("right") : QStringLiteral("bottom"),
                              cssColor(it.beginColor), cssColor(it.endColor));
    else if (it.brush == Qt::SolidPattern && it.fill.isValid())
        background = cssColor(it.fill);
    else if (it.brush != Qt::NoBrush && it.brush != Qt::SolidPattern) // a hatch without a colour draws black
        background = hatch(it.brush, cssColor(it.fill.isValid() ? it.fill : QColor(Qt::black)));
    if (!background.isEmpty())
        m_out += QStringLiteral("<div style=\"%1;background:%2\"></div>\n").arg(place(it.rect), background);
}

void HtmlPage::text(const PreparedItem &it)
{
    if (it.lines.isEmpty())
        return;
    // The lines where the renderer puts them, in the box before turning, about the same centre.
    const bool clip = it.clipped && !textFitsInside(it, QFontMetricsF(it.font));
    // A clipped text shows the lines the renderer shows, each whole.
    const QRectF box = unturnedRect(it);
    // Turned text keeps its whole box: CSS cuts the overflow in the box before turning it, and the
    // box's centre is the point it turns about.
    const QRectF rect = clip && !it.rotation ? textClip(it) : box;
    // CSS turns clockwise for a positive angle, the item the other way, hence the sign: 90 becomes
    // rotate(-90deg) and the text reads upwards.
    const QString turn = it.rotation ? QStringLiteral(";transform:rotate(%1deg)").arg(-it.rotation) : QString();
    // The first line's top is counted from the box, the padding from the element. If the element
    // starts 2 below the box, a top of 5 becomes a padding of 3. CSS takes no negative padding, so
    // the value is held at 0 below.
    const double top = firstLineTop(it) + box.top() - rect.top();
    m_out += QStringLiteral("<div class=\"t\" style=\"%1;padding:%2px %3px 0;%4;color:%5;text-align:%6%7%8\">")
                 .arg(place(rect), px(std::max(0.0, top)), px(it.gapX), cssFont(it.font), cssColor(it.color),
                      it.hAlign == HAlign::Center      ? QStringLiteral("center")
                          : it.hAlign == HAlign::Right ? QStringLiteral("right")
                                                       : QStringLiteral("left"),
                      turn, clip ? QStringLiteral(";overflow:hidden") : QString());
    // The style attribute is left open here. A plain line closes it at once, while styledLine()
    // first adds its own declarations and then closes it. Height and line height are set on each
    // paragraph because the font shorthand of the div has reset them.
    const QString lineStyle = QStringLiteral("<p style=\"height:%1px;line-height:%1px").arg(px(it.lineHeight));
    const bool plain = it.styled.isEmpty() && it.scaleX == 1;
    for (qsizetype i = 0; i < it.lines.size(); ++i) {
        if (plain)
            m_out += lineStyle + QStringLiteral("\">") + escaped(it.lines[i]) + QStringLiteral("</p>");
        else
            m_out += lineStyle + styledLine(it, i) + QStringLiteral("</p>");
    }
    m_out += QStringLiteral("</div>\n");
}

QString HtmlPage::styledLine(const PreparedItem &it, qsizetype line)
{
    // The rest of the line's style, then its runs, each in its format.
    QString out;
    // The list of styled lines may be shorter than the lines, so the index is checked first. Each
    // paragraph holds one line, which is therefore its last, and CSS justifies a last line only
    // when text-align-last says so.
    if (line < it.styled.size() && it.styled[line].justified)
        out += QStringLiteral(";white-space:pre-wrap;text-align:justify;text-align-last:justify");
    if (it.scaleX != 1) {
        const QString origin = it.hAlign == HAlign::Center ? QStringLiteral("center")
            : it.hAlign == HAlign::Right                   ? QStringLiteral("right")
                                                           : QStringLiteral("left");
        out += QStringLiteral(";transform:scaleX(%1);transform-origin:%2;width:%3%")
                   .arg(px(it.scaleX), origin, px(100 / it.scaleX));
    }
    out += QStringLiteral("\">");
    // A run without a colour of its own takes the item's. The font is written out for each run,
    // since it may differ from the one on the surrounding div.
    for (const TextRun &run : lineRuns(it, line)) {
        QString style = cssFont(run.font) + QStringLiteral(";color:")
            + cssColor(run.color.isValid() ? run.color : it.color);
        // A positive shift raises the run above the baseline.
        if (run.shift != 0)
            style += QStringLiteral(";vertical-align:%1px").arg(px(run.shift));
        // Style and text go in with one arg() call, which fills both places in a single pass. With
        // chained calls, a "%1" in the report's text could be taken for a place to fill.
        out += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped(run.text));
    }
    return out;
}

void HtmlPage::rich(const PreparedItem &it)
{
    const QRectF inner = it.rect.adjusted(it.gapX, 0, -it.gapX, 0);
    // Shades are written before the text and rules after the pictures, so a cell's colour lies
    // under its content and its borders on top.
    const RichTableDrawing tables = visibleRichTables(it, it.rect);
    for (const auto &[rect, color] : tables.shades)
        m_out += QStringLiteral("<div style=\"%1;background:%2\"></div>\n").arg(place(rect), cssColor(color));
    for (const RichLine &line : visibleRichLines(it, it.rect)) {
        // A line from where it starts to the right edge, or the whole width for a centred or
        // right-aligned one: it keeps its place however wide the browser's font sets it.
        const bool fromLeft = !(line.alignment & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignTrailing));
        // With a rect from 10 to 210 and a gap of 2, the inner edges are 12 and 208. A
        // left-aligned line starting at 30 gets a width of 178, a centred one the full 196 from
        // 12.
        const QRectF rect(fromLeft ? line.rect.left() : inner.left(), line.rect.top(),
                          inner.right() - (fromLeft ? line.rect.left() : inner.left()), line.rect.height());
        m_out += QStringLiteral("<div class=\"t\" style=\"%1;line-height:%2px;text-align:%3\">")
                     .arg(place(rect), px(line.rect.height()), alignment(line.alignment));
        for (const RichFragment &fragment : line.fragments) {
            // A fragment without a foreground has no brush and is set in black, not in the item's
            // colour as a run in styledLine() is.
            const QBrush brush = fragment.format.foreground();
            m_out += QStringLiteral("<span style=\"%1;color:%2\">%3</span>")
                         .arg(cssFont(fragment.format.font()),
                              cssColor(brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color()),
                              escaped(fragment.text));
        }
        m_out += QStringLiteral("</div>\n");
    }
    // The loop variable hides the method of the same name, hence this->. The item's rect is passed
    // as the part to show, so a picture reaching beyond it is cut.
    for (const RichPicture &picture : visibleRichPictures(it, it.rect))
        this->picture(picture.image, picture.rect, it.rect);
    for (const auto &[rule, style] : tables.rules)
        line(rule, style);
}

void HtmlPage::picture(const QImage &image, const QRectF &target, const QRectF &shownIn)
{
    // Tested before the link is asked for. It also stops the null image that barcodePicture()
    // returns for a barcode with an empty rect.
    if (target.isEmpty())
        return;
    const QString link = m_pictureLink(image, target.size());
    if (link.isEmpty())
        return;
    const QString img = QStringLiteral("<img src=\"%1\" alt=\"\" style=\"%2\">").arg(escaped(link), place(target));
    // Up to half a pixel may stick out on each side without a clipping box: a target from 0 to
    // 100.4 still counts as inside 0 to 100.
    if (shownIn.contains(target.adjusted(0.5, 0.5, -0.5, -0.5))) {
        m_out += img + u'\n';
        return;
    }
    // The item's rect shows the part of the picture that falls in it.
    const QPointF origin = m_origin;
    // The method may already be inside a box of write(), so this box is placed by the outer origin
    // before m_origin changes, and that origin, not zero, is put back afterwards.
    m_out += QStringLiteral("<div class=\"c\" style=\"%1\">").arg(place(shownIn));
    m_origin = shownIn.topLeft();
    // Built anew because place() now counts from the inner box: a picture at x 30 in a box that
    // starts at 50 gets left:-20px.
    m_out += QStringLiteral("<img src=\"%1\" alt=\"\" style=\"%2\">").arg(escaped(link), place(target));
    m_origin = origin;
    m_out += QStringLiteral("</div>\n");
}

void HtmlPage::shape(const PreparedItem &it)
{
    const QRectF r = it.rect;
    QString element;
    switch (it.shape) {
    case ShapeKind::Rectangle:
        element = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                      .arg(px(r.left()), px(r.top()), px(r.width()), px(r.height()));
        break;
    case ShapeKind::RoundRectangle:
        // SVG takes a missing ry from rx, so the corners are round: a curve of 2 gives a radius of
        // 8.
        element = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"/>")
                      .arg(px(r.left()), px(r.top()), px(r.width()), px(r.height()), px(it.curve * 4));
        break;
    case ShapeKind::Ellipse:
        element = QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"/>")
                      .arg(px(r.center().x()), px(r.center().y()), px(r.width() / 2), px(r.height() / 2));
        break;
    case ShapeKind::Triangle:
        element = svgPolygon({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()});
        break;
    case ShapeKind::Diamond:
        element = svgPolygon({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                              QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())});
        break;
    case ShapeKind::Diagonal1: element = svgLine(QLineF(r.bottomLeft(), r.topRight())); break;
    case ShapeKind::Diagonal2: element = svgLine(QLineF(r.topLeft(), r.bottomRight())); break;
    }
    QString fillColor = QStringLiteral("none");
    if (it.fill.isValid() && it.brush != Qt::NoBrush)
        fillColor = cssColor(it.fill); // a hatched shape shows its colour
    // A negative width must not shrink the bounds; stroke() writes no pen for it either.
    const double w = std::max(0.0, it.frame.width);
    svg(r.adjusted(-w, -w, w, w), QStringLiteral("<g fill=\"%1\"%2>%3</g>").arg(fillColor, stroke(it.frame), element));
}

void HtmlPage::frame(const QRectF &r, const FrameStyle &f)
{
    QString lines;
    // Each call draws one side if its bit is set. The last argument points into the box and moves
    // the second line of a double frame: with a width of 1 it lies 2 further in, which leaves a
    // gap of 1 between the two.
    auto edge = [&](int bit, QPointF a, QPointF b, QPointF inward) {
        if (!(f.lines & bit))
            return;
        lines += svgLine(QLineF(a, b));
        if (f.doubleLine) // a second line inside, two widths away
            lines += svgLine(QLineF(a + inward * 2 * f.width, b + inward * 2 * f.width));
    };
    edge(FrameStyle::Left, r.topLeft(), r.bottomLeft(), {1, 0});
    edge(FrameStyle::Right, r.topRight(), r.bottomRight(), {-1, 0});
    edge(FrameStyle::Top, r.topLeft(), r.topRight(), {0, 1});
    edge(FrameStyle::Bottom, r.bottomLeft(), r.bottomRight(), {0, -1});
    // The caller has only checked that some bit is set, not that it is one of these four.
    if (lines.isEmpty())
        return;
    const double w = f.width;
    svg(r.adjusted(-w, -w, w, w), QStringLiteral("<g fill=\"none\"%1>%2</g>").arg(stroke(f), lines));
}

// Callers pass bounds and content in page coordinates, also inside a clipping box, where only the
// element's place changes. Element and view box have the same size, so one SVG unit is one pixel
// and pen widths need no conversion.
void HtmlPage::svg(const QRectF &bounds, const QString &content)
{
    // The drawing in page coordinates: the view box is the part of the page the element covers.
    m_out += QStringLiteral("<svg style=\"%1\" viewBox=\"%2 %3 %4 %5\">%6</svg>\n")
                 .arg(place(bounds), px(bounds.left()), px(bounds.top()), px(bounds.width()), px(bounds.height()),
                      content);
}

} // namespace zedirezov::report
