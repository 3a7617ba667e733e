/*
 * Places and paints the lines of a text item, which arrive already broken. paintTextLines() clips
 * if needed, turns the painter for a rotated item and draws line by line: a plain item's lines
 * whole, others as the pieces placeLine() gives. Both ways end in drawTextOnce(). linesTop() gives
 * the first line's top for the painting and for textClip() alike, so that the clip falls between
 * the lines as they are drawn; lineRuns() lets measuring and placing treat a line without formats
 * as a single run.
 */
#include "report/render/textlines.h"

#include "report/render/preparedreport.h"
#include "report/render/syntheticbold.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace zedirezov::report {

namespace {

// The item's box before turning, in its own coordinates when turned.
QRectF unturnedBox(const PreparedItem &item)
{
    const QRectF &r = item.rect;
    // The box lies about the origin, since paintTextLines() has moved that to the rect's centre. A
    // quarter turn swaps the sides: a rect 20 wide and 100 high becomes a box 100 wide and 20 high
    // from (-50, -10).
    if (item.rotation == 90 || item.rotation == 270)
        return QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width());
    if (item.rotation)
        return QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    return r;
}

// The top of the first line in a box: below the gap, or moved down for a centred or bottom text.
double linesTop(const PreparedItem &item, const QRectF &box)
{
    const QRectF inner = box.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY);
    const double textHeight = item.lines.size() * item.lineHeight;
    double y = inner.top();
    // Negative when the text is taller than the box: two lines of 15 in 20 pixels start 5 above
    // the inner top and stick out as far below.
    if (item.vAlign == VAlign::Center)
        y += (inner.height() - textHeight) / 2;
    else if (item.vAlign == VAlign::Bottom)
        y += inner.height() - textHeight;
    return y;
}

bool isJustified(const PreparedItem &item, qsizetype line)
{
    return item.hAlign == HAlign::Block && line < item.styled.size() && item.styled[line].justified;
}

// The words of the runs, spread over the width: the blanks between words (not those a line
// starts with) share what the line lacks of the width.
QList<PlacedRun> spreadWords(const PreparedItem &item, const QList<TextRun> &runs, double left, double width,
                             double natural, double baseline)
{
    int blanks = 0;
    bool started = false;
    for (const TextRun &run : runs) {
        for (const QChar c : run.text) {
            started = started || !c.isSpace();
            blanks += started && c == u' ';
        }
    }
    // extra is in drawn pixels, because natural has scaleX in it already: 200 wide, 170 natural
    // and 3 blanks give 10 each. Without a blank the line stays at the left.
    const double extra = blanks > 0 ? (width - natural) / blanks : 0;
    QList<PlacedRun> out;
    double x = left;
    started = false;
    for (const TextRun &run : runs) {
        const QFontMetricsF fm(run.font);
        const QColor color = run.color.isValid() ? run.color : item.color;
        qsizetype from = 0;
        // One step past the end, so that the run's last word is put out as well; no blank follows
        // it there.
        for (qsizetype i = 0; i <= run.text.size(); ++i) {
            if (i < run.text.size() && run.text[i] != u' ')
                continue;
            const QString word = run.text.mid(from, i - from);
            if (!word.isEmpty()) {
                out.append({word, run.font, color, QPointF(x, baseline - run.shift)});
                x += fm.horizontalAdvance(word) * item.scaleX;
                started = true;
            }
            if (i < run.text.size())
                x += fm.horizontalAdvance(u' ') * item.scaleX + (started ? extra : 0);
            from = i + 1;
        }
    }
    return out;
}

// The lines a box shows: those at least half inside it; when none is, the one its
// alignment holds to the box (the first, the middle or the last).
std::pair<qsizetype, qsizetype> shownLines(const PreparedItem &item, double top)
{
    const qsizetype n = item.lines.size();
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const double middle = top + (i + 0.5) * item.lineHeight;
        if (middle < item.rect.top() - 0.5 || middle > item.rect.bottom() + 0.5)
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        return {first, last};
    // Needs at least one line, or a bottom text would give -1; textClip() returns before that.
    const qsizetype held = item.vAlign == VAlign::Bottom ? n - 1 : item.vAlign == VAlign::Center ? (n - 1) / 2 : 0;
    return {held, held};
}

} // namespace

QList<TextRun> lineRuns(const PreparedItem &item, qsizetype line)
{
    if (line < item.styled.size() && !item.styled[line].runs.isEmpty())
        return item.styled[line].runs;
    return {TextRun{item.lines.value(line), item.font, item.color, 0}};
}

double lineWidth(const PreparedItem &item, qsizetype line)
{
    double width = 0;
    for (const TextRun &run : lineRuns(item, line))
        width += QFontMetricsF(run.font).horizontalAdvance(run.text);
    return width * item.scaleX;
}

QList<PlacedRun> placeLine(const PreparedItem &item, qsizetype line, double left, double width, double baseline)
{
    const QList<TextRun> runs = lineRuns(item, line);
    QList<double> widths;
    double natural = 0;
    for (const TextRun &run : runs) {
        widths.append(QFontMetricsF(run.font).horizontalAdvance(run.text) * item.scaleX);
        natural += widths.last();
    }
    // A justified line already as wide as the box has nothing to share out and is placed from the
    // left.
    if (isJustified(item, line) && natural < width)
        return spreadWords(item, runs, left, width, natural, baseline);
    double x = left;
    if (item.hAlign == HAlign::Center)
        x += (width - natural) / 2;
    else if (item.hAlign == HAlign::Right)
        x += width - natural;
    QList<PlacedRun> out;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const TextRun &run = runs[i];
        out.append(
            {run.text, run.font, run.color.isValid() ? run.color : item.color, QPointF(x, baseline - run.shift)});
        x += widths[i];
    }
    return out;
}

QRectF textClip(const PreparedItem &item)
{
    QRectF clip = item.rect;
    // paintTextLines() sets the clip before it turns the painter, so a turned item's clip is its
    // rect on the page.
    if (item.rotation || item.lines.isEmpty())
        return clip;
    const double top = linesTop(item, item.rect);
    const auto [first, last] = shownLines(item, top);
    // For a rect from 0 to 35 and three lines of 15 starting at 0, the third's middle, 37.5, is
    // past 35.5: last is 1 and the clip ends at 30. With the rect down to 40 the third is shown
    // and the clip reaches 45.
    const double shownTop = top + first * item.lineHeight;
    const double shownBottom = top + (last + 1) * item.lineHeight;
    // Whole lines: reaching out for a line that sticks out, stopping short of one not shown.
    if (first > 0 || shownTop < clip.top())
        clip.setTop(shownTop);
    if (last < item.lines.size() - 1 || shownBottom > clip.bottom())
        clip.setBottom(shownBottom);
    // Never across a line of the frame: there the box itself cuts.
    if (item.frame.lines & FrameStyle::Top)
        clip.setTop(std::max(clip.top(), item.rect.top()));
    if (item.frame.lines & FrameStyle::Bottom)
        clip.setBottom(std::max(clip.top(), std::min(clip.bottom(), item.rect.bottom())));
    return clip;
}

bool textFitsInside(const PreparedItem &item, const QFontMetricsF &fm)
{
    if (item.rotation)
        return false;
    const QRectF inner = item.rect.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY);
    // For a text from the top, the last baseline must lie within the inner height: with a line
    // height of 15 and an ascent of 12, one line needs 12.01 pixels.
    if (item.lines.size() * item.lineHeight > inner.height() + item.lineHeight - item.ascent - 0.01)
        return false;
    const bool plain = item.styled.isEmpty() && item.scaleX == 1;
    for (qsizetype i = 0; i < item.lines.size(); ++i) {
        const double width = plain ? fm.horizontalAdvance(item.lines[i]) : lineWidth(item, i);
        // A left-aligned line may run through the right gap up to the rect's edge.
        if (width > inner.width() + item.gapX)
            return false;
    }
    return true;
}

void paintTextLines(QPainter &p, const PreparedItem &item)
{
    if (item.lines.isEmpty())
        return;
    p.save();
    const QFontMetricsF fm(item.font);
    if (item.clipped && !textFitsInside(item, fm))
        p.setClipRect(textClip(item), Qt::IntersectClip);
    if (item.rotation) {
        // Lay the lines out in the unrotated box, then turn it about the centre.
        p.translate(item.rect.center());
        // QPainter turns clockwise for positive angles, so the item's rotation counts
        // anticlockwise: at 90 the text reads upwards.
        p.rotate(-item.rotation);
    }
    const QRectF box = unturnedBox(item);
    const QRectF inner = box.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY);
    p.setFont(item.font);
    p.setPen(item.color);
    const bool plain = item.styled.isEmpty() && item.scaleX == 1;
    double y = linesTop(item, box);
    for (qsizetype i = 0; i < item.lines.size(); ++i, y += item.lineHeight) {
        if (plain) {
            const QString &line = item.lines[i];
            double x = inner.left();
            if (item.hAlign == HAlign::Center)
                x += (inner.width() - fm.horizontalAdvance(line)) / 2;
            else if (item.hAlign == HAlign::Right)
                x += inner.width() - fm.horizontalAdvance(line);
            drawTextOnce(p, QPointF(x, y + item.ascent), line);
            continue;
        }
        for (const PlacedRun &run : placeLine(item, i, inner.left(), inner.width(), y + item.ascent)) {
            p.save();
            p.setFont(run.font);
            p.setPen(run.color);
            // Moved before scaling: the origin from placeLine() already counts scaleX, which may
            // now only squeeze the glyphs. The inner save and restore keep one piece's move from
            // adding to the next.
            p.translate(run.origin);
            p.scale(item.scaleX, 1);
            drawTextOnce(p, QPointF(0, 0), run.text);
            p.restore();
        }
    }
    p.restore();
}

} // namespace zedirezov::report
