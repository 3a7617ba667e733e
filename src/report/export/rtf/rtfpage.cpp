/*
 * Turns one prepared page into RTF frames, drawing shapes and embedded pictures, handed one by one
 * to the shared RtfDocument. write() cuts an item to the paper and its clip, item() picks the
 * route by type, and box-like items get their fill first, then their content, then their border.
 * Fills are also noted in m_fills, which fillUnder() searches for the colour beneath a text frame,
 * so a fill has to be noted before the text above it is written. Hatches, turned texts and
 * barcodes go through picture(), which embeds a picture and crops it to the visible part.
 */
#include "rtfpage_p.h"

#include "report/export/barcodepicture_p.h"
#include "report/export/picturefiles_p.h"
#include "report/export/richlines_p.h"
#include "rtfdocument_p.h"
#include "rtfframes_p.h"
#include "rtfpictures_p.h"

#include "report/render/preparedreport.h"
#include "report/render/textlines.h"

#include <QImage>
#include <QPainterPath>

namespace zedirezov::report {

namespace {

using Properties = RtfDocument::Properties;

// Nothing of a box shows but what it holds: no line, no fill, no inner margins.
Properties bareBox(int shapeType)
{
    return {{"shapeType", QByteArray::number(shapeType)},
            {"fFilled", "0"},
            {"fLine", "0"},
            {"dxTextLeft", "0"},
            {"dyTextTop", "0"},
            {"dxTextRight", "0"},
            {"dyTextBottom", "0"}};
}

// Replaces the value in place when the name is already there, so a default from bareBox() is
// overridden and not written a second time; a new name goes to the end.
void setProperty(Properties &properties, const QByteArray &name, const QByteArray &value)
{
    for (auto &[n, v] : properties) {
        if (n == name) {
            v = value;
            return;
        }
    }
    properties.append({name, value});
}

// A solid line, and any style without its own case, is written as 0.
QByteArray dashing(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine: return "1";
    case Qt::DotLine: return "2";
    case Qt::DashDotLine: return "3";
    case Qt::DashDotDotLine: return "4";
    default: return "0";
    }
}

// Switches on the line that bareBox() turns off. The width is taken as it is, without a check for
// zero.
void setLine(Properties &properties, const FrameStyle &style)
{
    setProperty(properties, "fLine", "1");
    setProperty(properties, "lineColor", RtfDocument::shapeColor(style.color));
    setProperty(properties, "lineWidth", RtfDocument::emu(style.width));
    setProperty(properties, "lineDashing", dashing(style.style));
}

QByteArray alignment(HAlign align)
{
    return align == HAlign::Center ? "\\qc" : align == HAlign::Right ? "\\qr" : "\\ql";
}

// 16.16 fixed point, as the shape properties give fractions and angles.
QByteArray fixed(double value)
{
    // A quarter becomes 16384 and a whole 65536.
    return QByteArray::number(qRound(value * 65536));
}

} // namespace

void RtfPage::write(const PreparedPage &page)
{
    const QRectF paper(QPointF(0, 0), page.sizePx());
    // Fills of an earlier page must not colour the frames of this one.
    m_fills.clear();
    if (!page.background.isNull())
        picture(page.background, paper, paper);
    // The page's order is kept: later shapes stack over earlier ones, and fillUnder() lets the
    // latest fill win.
    for (const PreparedItem &it : page.items) {
        QRectF visible = it.type == PreparedItem::Type::Line ? paper : it.rect & paper;
        if (it.clip.isValid())
            visible &= it.clip;
        // A Line item passes even when nothing of it is visible, because item() draws it from its
        // own end points and doesn't use the visible part.
        if (it.type == PreparedItem::Type::Line || !visible.isEmpty())
            item(it, visible);
    }
}

void RtfPage::item(const PreparedItem &it, const QRectF &visible)
{
    // Lines and shapes return before fill() and frame(): for them the frame style describes the
    // stroke itself, not a border around a box.
    switch (it.type) {
    case PreparedItem::Type::Line:
        if (it.frame.width > 0)
            line(it.line, it.frame);
        return;
    case PreparedItem::Type::Shape: shape(it); return;
    default: break;
    }
    fill(it, visible);
    if (it.type == PreparedItem::Type::Text)
        text(it, visible);
    else if (it.type == PreparedItem::Type::Rich)
        rich(it, visible);
    else if (it.type == PreparedItem::Type::Picture && !it.picture.isNull())
        picture(PictureFiles::finestImage(it.picture, pictureTarget(it).size()), pictureTarget(it), visible);
    else if (it.type == PreparedItem::Type::Barcode && it.barcode)
        picture(barcodePicture(it), it.rect, visible);
    // The border follows the visible part grown by one line width, so an edge lying just on that
    // boundary is kept. An item from 0 to 300 that is visible up to 200, with a border 2 wide,
    // gets its far edge at 202.
    if (it.frame.lines && it.frame.width > 0)
        frame(it.rect & visible.adjusted(-it.frame.width, -it.frame.width, it.frame.width, it.frame.width), it.frame);
}

void RtfPage::fill(const PreparedItem &it, const QRectF &visible)
{
    const FrameStyle &f = it.frame;
    // The shadow is two strips, one right of the box and one below it, each shifted by the
    // shadow's width. A box of 100 by 50 at the origin with a shadow of 4 gets x 100 to 104, y 4
    // to 54, and x 4 to 104, y 50 to 54.
    if (f.shadowWidth > 0 && f.shadowColor.isValid()) {
        Properties shadow = bareBox(1);
        setProperty(shadow, "fFilled", "1");
        setProperty(shadow, "fillColor", RtfDocument::shapeColor(f.shadowColor));
        const QRectF r = it.rect;
        m_doc.addShape(QRectF(r.right(), r.top() + f.shadowWidth, f.shadowWidth, r.height()), shadow, true);
        m_doc.addShape(QRectF(r.left() + f.shadowWidth, r.bottom(), r.width(), f.shadowWidth), shadow, true);
    }
    Properties box = bareBox(1);
    if (it.type == PreparedItem::Type::Gradient && it.horizontalGradient) {
        gradientStripes(it, visible);
        return;
    }
    if (it.type == PreparedItem::Type::Gradient) {
        setProperty(box, "fFilled", "1");
        setProperty(box, "fillType", "7"); // a shade from fillColor at the top to fillBackColor at the bottom
        setProperty(box, "fillFocus", "100");
        setProperty(box, "fillColor", RtfDocument::shapeColor(it.beginColor));
        setProperty(box, "fillBackColor", RtfDocument::shapeColor(it.endColor));
        const QColor a = it.beginColor.toRgb(), b = it.endColor.toRgb();
        // fillUnder() can give a frame just one colour, so the shade is noted as the mean of its
        // two ends: reds of 0 and 255 are noted as 127.
        addFill(visible, QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2));
    } else if (it.brush == Qt::SolidPattern && it.fill.isValid()) {
        setProperty(box, "fFilled", "1");
        setProperty(box, "fillColor", RtfDocument::shapeColor(it.fill));
        addFill(visible, it.fill);
    } else if (it.brush != Qt::NoBrush && it.brush != Qt::SolidPattern) {
        // A hatch leaves before the box is added and notes no fill, so a text over it takes the
        // colour of whatever fill lies beneath.
        QPainterPath area;
        area.addRect(visible);
        hatch(area, it.fill, it.brush, visible);
        return;
    } else {
        return;
    }
    m_doc.addShape(visible, box, true);
}

void RtfPage::gradientStripes(const PreparedItem &it, const QRectF &visible)
{
    // LibreOffice turns no shade sideways (it reads no fillAngle): a shade from left to right
    // is drawn as narrow stripes of the colours between.
    constexpr int Stripes = 32;
    const QRectF r = it.rect;
    for (int i = 0; i < Stripes; ++i) {
        // The colour is taken at the middle of the stripe: the first lies 1/64 of the way from the
        // begin colour to the end colour, the last 63/64.
        const double t = (i + 0.5) / Stripes;
        const QColor a = it.beginColor.toRgb();
        const QColor b = it.endColor.toRgb();
        const QColor c = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                          a.greenF() + (b.greenF() - a.greenF()) * t,
                                          a.blueF() + (b.blueF() - a.blueF()) * t);
        Properties stripe = bareBox(1);
        setProperty(stripe, "fFilled", "1");
        setProperty(stripe, "fillColor", RtfDocument::shapeColor(c));
        // Noted without the extra pixel the drawn stripe gets, so that neighbours don't overlap in
        // m_fills and the middle of a frame finds the colour of its own stripe.
        addFill(QRectF(r.left() + r.width() * i / Stripes, r.top(), r.width() / Stripes, r.height()), c);
        // each a pixel wider, under the next one, so that no paper shows between them
        const QRectF part = QRectF(r.left() + r.width() * i / Stripes, r.top(), r.width() / Stripes + 1, r.height()) & r
            & visible;
        if (!part.isEmpty())
            m_doc.addShape(part, stripe, true);
    }
}

void RtfPage::text(const PreparedItem &it, const QRectF &visible)
{
    if (it.lines.isEmpty())
        return;
    if (it.rotation) {
        // No reader turns a paragraph frame, and LibreOffice turns no text box: the text as
        // the renderer draws it, in a picture.
        picture(turnedTextPicture(it), it.rect, visible);
        return;
    }
    // The lines the renderer shows: those whose middle lies in the page's piece of the item
    // and, for a clipped text, in the box the renderer clips its lines to.
    QRectF shown(visible.left(), -1e9, visible.width(), 2e9);
    // With neither a clip nor `clipped` set, the range stays open from -1e9 to 1e9 and lines
    // outside the item's box are written too.
    if (it.clip.isValid())
        shown &= it.clip;
    if (it.clipped)
        shown &= textClip(it);
    const double top = it.rect.top() + firstLineTop(it);
    const QByteArray font = m_doc.fontControls(it.font, it.scaleX) + "\\cf"
        + QByteArray::number(m_doc.colorIndex(it.color));
    // A negative \sl sets the line height exactly, where a positive one would let a reader enlarge
    // it for a tall font. That keeps the lines on the renderer's grid: 20 pixels give \sl-300.
    const QByteArray spacing = "\\sl-" + QByteArray::number(RtfDocument::twips(it.lineHeight)) + "\\slmult0";
    QList<QByteArray> paragraphs;
    qsizetype first = -1;
    for (qsizetype i = 0; i <= it.lines.size(); ++i) {
        const double middle = top + (i + 0.5) * it.lineHeight;
        if (i < it.lines.size() && middle >= shown.top() && middle <= shown.bottom()) {
            if (first < 0)
                first = i;
            const QByteArray align = i < it.styled.size() && it.styled[i].justified ? QByteArray("\\qj")
                                                                                    : alignment(it.hAlign);
            paragraphs.append(
                align + spacing
                + (it.styled.isEmpty() ? '{' + font + ' ' + RtfDocument::escaped(it.lines[i]) + '}' : runs(it, i)));
        } else if (first >= 0) {
            // A frame a run of shown lines, from the top of the first to the bottom of the last.
            const QRectF frame(it.rect.left() + it.gapX, top + first * it.lineHeight, it.rect.width() - 2 * it.gapX,
                               paragraphs.size() * it.lineHeight);
            // `i` is the first line after the run, which makes it the exclusive end. The colour is
            // looked up with the frame before widening, since widening to one side moves the
            // middle away from the text's own box.
            m_doc.addFrame(widenedFrame(it, frame, first, i), paragraphs, fillUnder(frame));
            paragraphs.clear();
            first = -1;
        }
    }
}

// Call in drawing order. Without a shape, the whole of `rect` counts as filled.
void RtfPage::addFill(const QRectF &rect, const QColor &color, const QPainterPath &shape)
{
    m_fills.append({rect, shape, color});
}

QColor RtfPage::fillUnder(const QRectF &frame) const
{
    // LibreOffice paints a paragraph frame white: it shows the colour the page has there instead.
    const QPointF middle = frame.center();
    // Searched from the newest fill back, as the newest is the one on top: for a yellow box on a
    // blue one the answer is yellow. The path test keeps a text beside an ellipse, but within its
    // bounds, from taking the ellipse's colour.
    for (auto it = m_fills.crbegin(); it != m_fills.crend(); ++it) {
        if (it->bounds.contains(middle) && (it->shape.isEmpty() || it->shape.contains(middle)))
            return it->color;
    }
    // An invalid colour tells the caller that no noted fill lies there.
    return {};
}

void RtfPage::hatch(const QPainterPath &area, const QColor &color, Qt::BrushStyle style, const QRectF &visible)
{
    // No reader draws the shape properties' patterns as Qt's hatches: the hatch as a picture.
    const QRectF shown = area.boundingRect() & visible;
    // The picture below is made for the shown part alone, which is then both target and visible
    // area, so picture() has nothing to crop.
    if (shown.isEmpty())
        return;
    // In front of the texts, which show between its lines: behind, LibreOffice's white frames would hide it.
    picture(hatchPicture(area, color, style, shown), shown, shown, false);
}

QByteArray RtfPage::runs(const PreparedItem &it, qsizetype line)
{
    // Each run in its font, squeezed as the renderer squeezes it.
    QByteArray out;
    for (const TextRun &run : lineRuns(it, line)) {
        // The run's font is already the smaller one: raised or lowered without shrinking again.
        const int halfPoints = qRound(qAbs(run.shift) * 1.5);
        const QByteArray shift = halfPoints == 0 ? QByteArray()
                                                 : (run.shift > 0 ? "\\up" : "\\dn") + QByteArray::number(halfPoints);
        // The braces keep font, colour and shift from reaching the next run. A run without a valid
        // colour of its own takes the item's.
        out += '{' + m_doc.fontControls(run.font, it.scaleX) + "\\cf"
            + QByteArray::number(m_doc.colorIndex(run.color.isValid() ? run.color : it.color)) + shift + ' '
            + RtfDocument::escaped(run.text) + '}';
    }
    return out;
}

void RtfPage::rich(const PreparedItem &it, const QRectF &visible)
{
    const QRectF inner = it.rect.adjusted(it.gapX, 0, -it.gapX, 0);
    const RichTableDrawing tables = visibleRichTables(it, visible);
    // Shades come first and are noted as fills, so that the line frames written after them find
    // the colour of their table cell.
    for (const auto &[rect, color] : tables.shades) {
        Properties shade = bareBox(1);
        setProperty(shade, "fFilled", "1");
        setProperty(shade, "fillColor", RtfDocument::shapeColor(color));
        m_doc.addShape(rect, shade, true);
        addFill(rect, color);
    }
    for (const RichLine &line : visibleRichLines(it, visible)) {
        QByteArray text;
        for (const RichFragment &fragment : line.fragments) {
            const QBrush brush = fragment.format.foreground();
            // A fragment without a foreground brush is written in black.
            const QColor color = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
            text += '{' + m_doc.fontControls(fragment.format.font()) + "\\cf"
                + QByteArray::number(m_doc.colorIndex(color)) + ' ' + RtfDocument::escaped(fragment.text) + '}';
        }
        // A box from where the line starts to the right edge: the line keeps its place however wide
        // a reader's font sets it. Centred and right-aligned lines keep their alignment in the whole width.
        QRectF box(line.rect.left(), line.rect.top(), inner.right() - line.rect.left(), line.rect.height());
        QByteArray align = "\\ql";
        HAlign side = HAlign::Left;
        if (line.alignment & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignTrailing)) {
            box.setLeft(inner.left());
            side = line.alignment & Qt::AlignHCenter ? HAlign::Center : HAlign::Right;
            align = side == HAlign::Center ? "\\qc" : "\\qr";
        }
        box = widenedFrame(box, line.rect.width(), side);
        m_doc.addFrame(
            box, {align + "\\sl-" + QByteArray::number(RtfDocument::twips(line.rect.height())) + "\\slmult0" + text},
            fillUnder(box));
    }
    for (const RichPicture &picture : visibleRichPictures(it, visible))
        this->picture(picture.image, picture.rect, visible);
    // Rules go last, so that they stack over the shades of the cells they border.
    for (const auto &[rule, style] : tables.rules)
        line(rule, style);
}

void RtfPage::picture(const QImage &image, const QRectF &target, const QRectF &visible, bool behind)
{
    // `target` is where the whole picture would lie, `shown` the part that is drawn. The check for
    // an empty target also keeps the divisions below from dividing by zero.
    const QRectF shown = target & visible;
    if (shown.isEmpty() || target.isEmpty())
        return;
    // Encoded for the size of the whole target, not of the shown part, because the crop fractions
    // below refer to the whole picture.
    const EncodedPicture encoded = m_pictures.encoded(image, target.size());
    // \picw and \pich count the encoded picture's pixels, while the goals give the target's size
    // in twips: 200 page pixels are 3000.
    const QByteArray blip = "{\\pict" + QByteArray(encoded.png ? "\\pngblip" : "\\jpegblip") + "\\picw"
        + QByteArray::number(encoded.size.width()) + "\\pich" + QByteArray::number(encoded.size.height()) + "\\picwgoal"
        + QByteArray::number(RtfDocument::twips(target.width())) + "\\pichgoal"
        + QByteArray::number(RtfDocument::twips(target.height())) + '\n' + encoded.bytes.toHex() + '}';
    // For a target 200 wide from x = 100, visible from x = 150, the left crop is 50 / 200 = 0.25,
    // written as 16384. With nothing clipped, all four crops are 0.
    Properties props = bareBox(75);
    // What the item's rect clips off the picture is cropped, in fractions of the picture.
    setProperty(props, "cropFromLeft", fixed((shown.left() - target.left()) / target.width()));
    setProperty(props, "cropFromTop", fixed((shown.top() - target.top()) / target.height()));
    setProperty(props, "cropFromRight", fixed((target.right() - shown.right()) / target.width()));
    setProperty(props, "cropFromBottom", fixed((target.bottom() - shown.bottom()) / target.height()));
    setProperty(props, "pib", blip);
    m_doc.addPicture(shown, props, behind);
}

void RtfPage::shape(const PreparedItem &it)
{
    const QRectF r = it.rect;
    // A diagonal is a single stroke across the box, so it goes to line() and any fill of the item
    // is left out.
    if (it.shape == ShapeKind::Diagonal1 || it.shape == ShapeKind::Diagonal2) {
        if (it.frame.width > 0)
            line(it.shape == ShapeKind::Diagonal1 ? QLineF(r.bottomLeft(), r.topRight())
                                                  : QLineF(r.topLeft(), r.bottomRight()),
                 it.frame);
        return;
    }
    int type = 1;
    switch (it.shape) {
    case ShapeKind::RoundRectangle: type = 2; break;
    case ShapeKind::Ellipse: type = 3; break;
    case ShapeKind::Diamond: type = 4; break;
    case ShapeKind::Triangle: type = 5; break;
    default: break;
    }
    Properties props = bareBox(type);
    // A curve of 5 on a box of 100 by 200 gives 5 * 4 * 21600 / 100 = 4320. The result is capped
    // at 21600, and a side shorter than one pixel counts as 1, which rules out a division by zero.
    if (it.shape == ShapeKind::RoundRectangle) // the corner's radius in 1/21600 of the shorter side
        setProperty(props, "adjustValue",
                    QByteArray::number(qRound(
                        std::min(21600.0, it.curve * 4 * 21600 / std::max(1.0, std::min(r.width(), r.height()))))));
    if (it.fill.isValid() && it.brush == Qt::SolidPattern) {
        setProperty(props, "fFilled", "1");
        setProperty(props, "fillColor", RtfDocument::shapeColor(it.fill));
        // A rectangle needs no path, as its bounds say it all; for the other kinds the path leaves
        // out the corners that the fill doesn't reach.
        addFill(r, it.fill, it.shape == ShapeKind::Rectangle ? QPainterPath() : shapeArea(it));
    } else if (it.brush != Qt::NoBrush && it.brush != Qt::SolidPattern) {
        // Shapes come without a visible part, so a rectangle far larger than a page stands in for
        // it. The hatch is added before the shape, which then brings the outline.
        hatch(shapeArea(it), it.fill, it.brush, QRectF(QPointF(0, 0), QSizeF(1e6, 1e6)));
    }
    if (it.frame.width > 0)
        setLine(props, it.frame);
    m_doc.addShape(r, props, it.fill.isValid() && it.brush == Qt::SolidPattern);
}

void RtfPage::frame(const QRectF &r, const FrameStyle &f)
{
    const int all = FrameStyle::Left | FrameStyle::Right | FrameStyle::Top | FrameStyle::Bottom;
    // A single line on all four sides can be one rectangle shape; a missing side or a double line
    // has to be drawn edge by edge.
    if ((f.lines & all) == all && !f.doubleLine) {
        Properties props = bareBox(1);
        setLine(props, f);
        m_doc.addShape(r, props, false);
        return;
    }
    // Draws one side if its bit is set. The second line of a double one lies two line widths
    // further in, so a width of 1.5 puts it 3 pixels inside the first and leaves a gap one line
    // wide.
    auto edge = [&](int bit, QPointF a, QPointF b, QPointF inward) {
        if (!(f.lines & bit))
            return;
        line(QLineF(a, b), f);
        if (f.doubleLine)
            line(QLineF(a + inward * 2 * f.width, b + inward * 2 * f.width), f);
    };
    edge(FrameStyle::Left, r.topLeft(), r.bottomLeft(), {1, 0});
    edge(FrameStyle::Right, r.topRight(), r.bottomRight(), {-1, 0});
    edge(FrameStyle::Top, r.topLeft(), r.topRight(), {0, 1});
    edge(FrameStyle::Bottom, r.bottomLeft(), r.bottomRight(), {0, -1});
}

void RtfPage::line(const QLineF &l, const FrameStyle &style)
{
    // A line shape runs from the top-left corner of its box to the bottom-right one, or flipped.
    const QRectF box = QRectF(l.p1(), l.p2()).normalized();
    Properties props = bareBox(20);
    setLine(props, style);
    // normalized() loses the direction, so a line that rises to the right needs the flip: from (0,
    // 10) to (20, 0), dx is positive and dy negative. Level and upright lines look the same either
    // way and get none.
    if ((l.dx() < 0) != (l.dy() < 0) && l.dx() != 0 && l.dy() != 0)
        setProperty(props, "fFlipV", "1");
    m_doc.addShape(box, props, false);
}

} // namespace zedirezov::report
