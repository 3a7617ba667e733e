#include "memolines_p.h"

#include "linemetrics_p.h"
#include "report/render/preparedreport.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zedirezov::report {

namespace {

// A designed line is squeezed to at most this much of its width, else wrapped.
constexpr double MinScale = 0.9;

struct Piece
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool endsParagraph = false;
    double width = 0; // as laid out, without trailing blanks
};

QList<QTextLayout::FormatRange> formatsIn(const MemoText &text, qsizetype from, qsizetype length, const QFont &base)
{
    QList<QTextLayout::FormatRange> out;
    for (const FormatSpan &span : text.spans) {
        const qsizetype start = std::max(span.start, from);
        const qsizetype end = std::min(span.start + span.length, from + length);
        if (start >= end)
            continue;
        QTextLayout::FormatRange range;
        range.start = int(start - from);
        range.length = int(end - start);
        range.format.setFont(span.format.font(base));
        out.append(range);
    }
    return out;
}

// The lines of a piece of a paragraph at the width (none: NoWrap), the last one marked
// as the paragraph's end.
QList<Piece> layoutLines(const MemoText &text, qsizetype from, qsizetype length, const QFont &font, double width)
{
    const QString para = text.text.mid(from, length);
    QTextLayout layout(para, font);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    if (!text.spans.isEmpty())
        layout.setFormats(formatsIn(text, from, length, font));
    QList<Piece> out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width > 0 ? width : 1e7);
        qsizetype n = line.textLength();
        while (n > 1 && para[line.textStart() + n - 1].isSpace())
            --n;
        out.append({from + line.textStart(), n, false, line.naturalTextWidth()});
    }
    layout.endLayout();
    if (!out.isEmpty())
        out.last().endsParagraph = true;
    return out;
}

// Qt lays out each line of a word longer than the line by looking at the rest of the
// word first, so a paragraph of one endless word (a damaged template's) would cost the
// square of its length. A long paragraph is laid out in windows of this many characters
// and more; the last lines of each window, which its end may have cut short, are laid
// out again at the start of the next. Lines are broken greedily, each from its own start,
// so the windows give the lines the whole paragraph gives.
constexpr qsizetype WindowChars = 4096;
constexpr qsizetype RedoneLines = 2;

QList<Piece> layoutInWindows(const MemoText &text, qsizetype from, qsizetype length, const QFont &font, double width)
{
    QList<Piece> out;
    const qsizetype end = from + length;
    qsizetype start = from;
    qsizetype window = WindowChars;
    while (end - start > window) {
        QList<Piece> lines = layoutLines(text, start, window, font, width);
        if (lines.size() <= RedoneLines) {
            window *= 2; // lines wider than the window: a wider one
            continue;
        }
        const qsizetype kept = lines.size() - RedoneLines;
        start = lines.at(kept).start;
        lines.resize(kept);
        out += lines;
    }
    out += layoutLines(text, start, end - start, font, width);
    return out;
}

// The lines of one paragraph at the width; for width 0 the paragraph unbroken as it is,
// measured only when asked.
QList<Piece> breakParagraph(const MemoText &text, qsizetype from, qsizetype length, const QFont &font, double width,
                            bool measure)
{
    if (length == 0 || (width <= 0 && !measure))
        return {Piece{from, length, true, 0}};
    if (width > 0 && length > WindowChars)
        return layoutInWindows(text, from, length, font, width);
    return layoutLines(text, from, length, font, width);
}

QList<Piece> breakText(const MemoText &text, const QFont &font, double width, int *paragraphs, bool measure = false)
{
    QList<Piece> out;
    *paragraphs = 0;
    qsizetype from = 0;
    for (;;) {
        qsizetype end = text.text.indexOf(u'\n', from);
        if (end < 0)
            end = text.text.size();
        out += breakParagraph(text, from, end - from, font, width, measure);
        ++*paragraphs;
        if (end >= text.text.size())
            return out;
        from = end + 1;
    }
}

// The lines the box shows: the descent and spacing of its last line may hang below.
int linesInBox(const PreparedItem &item)
{
    const double inner = item.rect.height() - 2 * item.gapY;
    return std::max(1, int(std::floor((inner + item.lineHeight - item.ascent) / item.lineHeight + 0.01)));
}

// The designed lines when wrapping pushes the text out of a box that holds them; sets the squeeze.
std::optional<QList<Piece>> designedLines(const MemoText &text, PreparedItem &item, const MemoBreaking &how,
                                          double width, qsizetype wrapped, int paragraphs)
{
    if (!how.wordWrap || how.mayGrow || item.rotation || wrapped <= paragraphs)
        return std::nullopt;
    const int room = linesInBox(item);
    if (wrapped <= room || paragraphs > room)
        return std::nullopt;
    int count = 0;
    QList<Piece> lines = breakText(text, item.font, 0, &count, true);
    double widest = 0;
    for (const Piece &p : std::as_const(lines))
        widest = std::max(widest, p.width);
    if (width / widest < MinScale)
        return std::nullopt;
    item.scaleX = std::min(1.0, width / widest);
    return lines;
}

QList<TextRun> runsOf(const MemoText &text, const Piece &piece, const PreparedItem &item)
{
    QList<TextRun> out;
    for (const FormatSpan &span : text.spans) {
        const qsizetype start = std::max(span.start, piece.start);
        const qsizetype end = std::min(span.start + span.length, piece.start + piece.length);
        if (start < end)
            out.append({text.text.mid(start, end - start), span.format.font(item.font), span.format.color,
                        span.format.baselineShift(item.font)});
    }
    return out;
}

// Lines as tall as the tallest font the tags set.
void fitLineHeight(const MemoText &text, PreparedItem &item, double lineSpacing)
{
    for (const FormatSpan &span : text.spans) {
        if (span.format.pixelSize <= 0 && span.format.family.isEmpty())
            continue;
        const LineMetrics m = lineMetrics(span.format.font(item.font));
        item.ascent = std::max(item.ascent, m.ascent);
        item.lineHeight = std::max(item.lineHeight, m.ascent + m.descent + lineSpacing);
    }
}

} // namespace

void breakMemoLines(const MemoText &text, PreparedItem &item, const MemoBreaking &how)
{
    fitLineHeight(text, item, how.lineSpacing);
    const bool turned = item.rotation == 90 || item.rotation == 270;
    // One gap, not two: the workstation's designs put texts into boxes that fit them
    // with one gap to spare (a 4-character label of 19 px in a 79 px box).
    const double width = (turned ? item.rect.height() : item.rect.width()) - item.gapX;
    item.lines.clear();
    item.styled.clear();
    item.scaleX = 1;
    int paragraphs = 0;
    QList<Piece> pieces = breakText(text, item.font, how.wordWrap && width > 1 ? width : 0, &paragraphs);
    if (auto designed = designedLines(text, item, how, width, pieces.size(), paragraphs))
        pieces = *designed;
    if (pieces.size() == 1 && pieces.first().length == 0)
        return;
    const bool styled = !text.spans.isEmpty() || item.hAlign == HAlign::Block;
    for (const Piece &piece : std::as_const(pieces)) {
        item.lines.append(text.text.mid(piece.start, piece.length));
        if (styled)
            item.styled.append({runsOf(text, piece, item), !piece.endsParagraph});
    }
}

} // namespace zedirezov::report
