#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace zedirezov::report {

struct PreparedItem;

/// A piece of a memo's line in one format, from the memo's HTML tags.
struct TextRun
{
    QString text;
    QFont font;
    QColor color;     // invalid: the item's colour
    double shift = 0; // the baseline raised (superscript) or, below 0, lowered (subscript), in pixels
};

/// What a memo line has beyond its text: its runs (none: the item's font and colour)
/// and whether it is justified to the full width (not the last line of a paragraph).
struct StyledLine
{
    QList<TextRun> runs;
    bool justified = false;
};

/// A piece of a line where it is drawn: the start of its baseline in the item's
/// unturned box, drawn scaled across by the item's scaleX.
struct PlacedRun
{
    QString text;
    QFont font;
    QColor color;
    QPointF origin;
};

/// The runs of a line (one run of the item's font when it has no formats).
QList<TextRun> lineRuns(const PreparedItem &item, qsizetype line);
/// The width a line takes when drawn (its runs, scaled across by the item's scaleX).
double lineWidth(const PreparedItem &item, qsizetype line);
/// The pieces of a line placed on a baseline at `baseline` in the inner box from left to
/// left + width: aligned, and for a justified line one piece a word, the words spread
/// so that the last ends at the right edge.
QList<PlacedRun> placeLine(const PreparedItem &item, qsizetype line, double left, double width, double baseline);
/// The box a text item's lines are clipped to: its rect, reaching up and down so far that
/// the lines it shows are whole (those at least half inside, else the one its alignment
/// holds), and ending short of those it does not show, so that a glyph is not cut
/// across; but never past a line of its frame, where the box cuts whatever the alignment.
QRectF textClip(const PreparedItem &item);
/// Paints a text item's lines (fill and frame are the caller's).
void paintTextLines(QPainter &p, const PreparedItem &item);

} // namespace zedirezov::report
