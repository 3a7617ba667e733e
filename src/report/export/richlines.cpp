/*
 * Turns a laid-out rich-text document into page-placed pieces for export: text lines, pictures,
 * and table shading and borders. The three collectors share one mapping, documentOrigin(), so what
 * they return lines up on the page; each returns an empty result for an item without a document.
 * Text and pictures are gathered by walking the blocks and their layout lines, while table edges
 * are worked out from the boxes of the text in the cells. Pictures are left out of the text lines
 * and collected separately, so a caller needs both to have the whole line. The last two functions
 * do the placing for items whose text is held as plain lines.
 */
#include "richlines_p.h"

#include "report/render/preparedreport.h"
#include "report/rtf/richpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

namespace zedirezov::report {

namespace {

// The text of a block between two positions (in the document), in its character formats.
QList<RichFragment> fragmentsOf(const QTextBlock &block, int start, int end)
{
    // Positions are document-wide, and each fragment is cut to the part that overlaps the range.
    // For a fragment at 10 with length 8 and the range 14 to 30, from is 14 and to is 18, so
    // mid(4, 4) is taken.
    QList<RichFragment> out;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(start, fragment.position());
        const int to = std::min(end, fragment.position() + fragment.length());
        if (from >= to || richpicture::isPicture(fragment.charFormat()))
            continue;
        QString text = fragment.text().mid(from - fragment.position(), to - from);
        // Separators and object placeholders take up a position but are not text. They go only
        // after the cut, since removing them earlier would shift the offsets.
        text.remove(QChar::LineSeparator).remove(QChar::ParagraphSeparator).remove(QChar::ObjectReplacementCharacter);
        if (!text.isEmpty())
            out.append({text, fragment.charFormat()});
    }
    return out;
}

// Where pictures stand in a line (document positions, in order); none in most lines.
QList<int> picturesIn(const QTextBlock &block, int start, int end)
{
    QList<int> at;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!richpicture::isPicture(fragment.charFormat()))
            continue;
        // Neighbouring pictures in the same format can share one fragment, so each position in it
        // counts as a picture of its own. The result is ascending, which addPieces() relies on.
        for (int p = std::max(start, fragment.position()); p < std::min(end, fragment.position() + fragment.length());
             ++p)
            at.append(p);
    }
    return at;
}

// A line with pictures: the text between them in pieces placed where the layout set them,
// on the line's baseline (the pictures make the line taller above it).
void addPieces(const QTextBlock &block, const QTextLine &line, const QList<int> &pictures, const QPointF &shift,
               const QPaintDevice *device, QList<RichLine> &lines)
{
    int from = block.position() + line.textStart();
    const int end = from + line.textLength();
    // N pictures give N + 1 pieces, some of them empty. In a line from 10 to 20 with pictures at
    // 13 and 14 the pieces are 10 to 13, 14 to 14 (nothing, skipped) and 15 to 20.
    for (qsizetype i = 0; i <= pictures.size(); ++i) {
        const int to = i < pictures.size() ? pictures[i] : end;
        const QList<RichFragment> fragments = fragmentsOf(block, from, to);
        if (!fragments.isEmpty()) {
            // The piece takes its height from its own fonts, measured for the layout's device,
            // because the line's height includes the pictures.
            double ascent = 0, descent = 0;
            for (const RichFragment &f : fragments) {
                const QFontMetricsF fm(f.format.font(), device);
                ascent = std::max(ascent, fm.ascent());
                descent = std::max(descent, fm.descent());
            }
            // cursorToX() wants positions relative to the block, while from and to count from the
            // start of the document.
            const double left = line.cursorToX(from - block.position()), right = line.cursorToX(to - block.position());
            // The baseline lies at y + ascent of the line. If a picture raises the line's ascent
            // to 40 and the text's own is 12, the piece starts 28 below the line's top. The width
            // is at least 1, so the box never collapses.
            const QRectF rect(left, line.y() + line.ascent() - ascent, std::max(1.0, right - left), ascent + descent);
            // Left-aligned whatever the block says, as x already comes from the aligned layout.
            lines.append({rect.translated(shift), Qt::AlignLeft, fragments});
        }
        // Steps over the picture's own position.
        from = to + 1;
    }
}

FrameStyle edgeStyle(double width, QTextFrameFormat::BorderStyle style, const QBrush &brush)
{
    FrameStyle f;
    f.width = width;
    // A border without a brush is drawn black.
    f.color = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
    switch (style) {
    case QTextFrameFormat::BorderStyle_Dotted: f.style = Qt::DotLine; break;
    case QTextFrameFormat::BorderStyle_Dashed: f.style = Qt::DashLine; break;
    case QTextFrameFormat::BorderStyle_DotDash: f.style = Qt::DashDotLine; break;
    case QTextFrameFormat::BorderStyle_DotDotDash: f.style = Qt::DashDotDotLine; break;
    // Styles with no pen of their own here, such as double or groove, become solid lines.
    default: f.style = Qt::SolidLine; break;
    }
    return f;
}

double padding(const QTextTableCellFormat &cell, QTextFormat::Property side, double table)
{
    // A padding set on the cell wins even when it is 0, so the test is for the property and not
    // for its value.
    return cell.hasProperty(side) ? cell.doubleProperty(side) : table;
}

// A line kept to the visible part of the page; false when none of it shows.
bool showLine(QLineF &line, const QRectF &visible)
{
    // Only the vertical extent is cut; x stays as it is. A vertical line from 50 to 300 in a
    // visible part from 100 to 250 becomes 100 to 250. For a horizontal line outside the part, top
    // passes bottom and the line is dropped; 0.01 forgives rounding at the edge.
    const double top = std::max(std::min(line.y1(), line.y2()), visible.top());
    const double bottom = std::min(std::max(line.y1(), line.y2()), visible.bottom());
    if (top > bottom + 0.01)
        return false;
    if (line.dy() != 0)
        line = QLineF(line.x1(), top, line.x2(), bottom);
    return true;
}

// Where a table's rows begin as the layout placed them, and where the last ends: each row
// from its cells' first text to the lowest end of their text, their padding around.
QList<double> rowEdges(const QAbstractTextDocumentLayout *layout, QTextTable *table)
{
    const double tablePadding = table->format().cellPadding();
    QList<double> tops(table->rows() + 1, 0.0); // a row ends where the next begins
    for (int r = 0; r < table->rows(); ++r) {
        double top = 1e9, bottom = -1e9;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            top = std::min(top,
                           layout->blockBoundingRect(cell.firstCursorPosition().block()).top()
                               - padding(f, QTextFormat::TableCellTopPadding, tablePadding));
            bottom = std::max(bottom,
                              layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom()
                                  + padding(f, QTextFormat::TableCellBottomPadding, tablePadding));
        }
        // Only the first row's top is used. Later rows start at the bottom of the row before, so
        // neighbouring boxes meet without a gap.
        if (r == 0)
            tops[0] = top;
        tops[r + 1] = bottom;
    }
    return tops;
}

// Where a table's columns begin, from its first row's cells, and where the last ends.
QList<double> columnEdges(const QAbstractTextDocumentLayout *layout, QTextTable *table)
{
    const double tablePadding = table->format().cellPadding();
    QList<double> lefts;
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(0, c);
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        const QRectF block = layout->blockBoundingRect(cell.firstCursorPosition().block());
        lefts.append(block.left() - padding(f, QTextFormat::TableCellLeftPadding, tablePadding));
        // The last column also adds the right end, giving one more edge than columns. Two columns
        // with text from 4 and from 104 to 196, padding 4, give 0, 100 and 200.
        if (c == table->columns() - 1)
            lefts.append(block.right() + padding(f, QTextFormat::TableCellRightPadding, tablePadding));
    }
    return lefts;
}

// Each cell's shading and the lines of its frame, in the box the layout gave it. A line two
// cells share is written once, as the page draws it once.
void addTable(const QTextDocument &doc, QTextTable *table, const QPointF &origin, const QRectF &visible,
              RichTableDrawing &out)
{
    const QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QList<double> tops = rowEdges(layout, table);
    const QList<double> lefts = columnEdges(layout, table);
    auto formatOf = [&](int r, int c) { return table->cellAt(r, c).format().toTableCellFormat(); };
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCellFormat f = formatOf(r, c);
            const QRectF box =
                QRectF(QPointF(lefts[c], tops[r]), QPointF(lefts[c + 1], tops[r + 1])).translated(origin);
            if (f.background().style() != Qt::NoBrush && box.intersects(visible))
                out.shades.append({box & visible, f.background().color()});
            // The line is taken by value because showLine() shortens it in place.
            auto edge = [&](double width, QTextFrameFormat::BorderStyle style, const QBrush &brush, QLineF line) {
                if (width > 0 && style != QTextFrameFormat::BorderStyle_None && showLine(line, visible))
                    out.rules.append({line, edgeStyle(width, style, brush)});
            };
            // A top line is left to the cell above when that one has a bottom border, and a left
            // line to the left neighbour's right border. Bottom and right lines are always
            // offered, so each shared line has one writer.
            if (r == 0 || formatOf(r - 1, c).bottomBorder() <= 0)
                edge(f.topBorder(), f.topBorderStyle(), f.topBorderBrush(), QLineF(box.topLeft(), box.topRight()));
            edge(f.bottomBorder(), f.bottomBorderStyle(), f.bottomBorderBrush(),
                 QLineF(box.bottomLeft(), box.bottomRight()));
            if (c == 0 || formatOf(r, c - 1).rightBorder() <= 0)
                edge(f.leftBorder(), f.leftBorderStyle(), f.leftBorderBrush(), QLineF(box.topLeft(), box.bottomLeft()));
            edge(f.rightBorder(), f.rightBorderStyle(), f.rightBorderBrush(),
                 QLineF(box.topRight(), box.bottomRight()));
        }
    }
}

// Document coordinates to the page, as the renderer translates the document.
QPointF documentOrigin(const PreparedItem &item)
{
    // The offset is how far into the document this item's piece begins. With the box at 100, a gap
    // of 2 and an offset of 300, document y 310 lands at 112.
    return item.rect.topLeft() + QPointF(item.gapX, item.gapY - item.documentOffset);
}

// Calls `visit(block, layout, shift)` for each visible, laid-out block of the
// item's document; `shift` takes the block's layout coordinates to the page.
template <typename Visit>
void forEachLaidOutBlock(const PreparedItem &item, Visit visit)
{
    // The document must not be null; callers check this first. The walk also passes through the
    // blocks inside table cells.
    const QTextDocument &doc = *item.document;
    const QPointF origin = documentOrigin(item);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        const QRectF blockRect = doc.documentLayout()->blockBoundingRect(block);
        // Lines are measured in the block layout's own coordinates, so the shift first moves the
        // layout's box onto the block's place in the document, then onto the page.
        visit(block, *layout, blockRect.topLeft() - layout->boundingRect().topLeft() + origin);
    }
}

} // namespace

RichTableDrawing visibleRichTables(const PreparedItem &item, const QRectF &visible)
{
    RichTableDrawing out;
    if (!item.document)
        return out;
    const QPointF origin = documentOrigin(item);
    // Only tables directly under the root frame are visited, not those inside another table's
    // cell.
    for (QTextFrame *frame : item.document->rootFrame()->childFrames()) {
        if (QTextTable *table = qobject_cast<QTextTable *>(frame))
            addTable(*item.document, table, origin, visible, out);
    }
    return out;
}

QList<RichLine> visibleRichLines(const PreparedItem &item, const QRectF &visible)
{
    QList<RichLine> lines;
    if (!item.document)
        return lines;
    const QPaintDevice *device = item.document->documentLayout()->paintDevice();
    forEachLaidOutBlock(item, [&](const QTextBlock &block, const QTextLayout &layout, const QPointF &shift) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const QRectF rect = line.naturalTextRect().translated(shift);
            // The middle decides, so a line cut by the edge is taken or left whole. With visible 0
            // to 100, a line from 92 to 106 (middle 99) shows and one from 95 to 109 (middle 102)
            // does not.
            if (rect.center().y() < visible.top() || rect.center().y() > visible.bottom())
                continue;
            const int start = block.position() + line.textStart(), end = start + line.textLength();
            const QList<int> pictures = picturesIn(block, start, end);
            if (!pictures.isEmpty()) {
                addPieces(block, line, pictures, shift, device, lines);
                continue;
            }
            QList<RichFragment> fragments = fragmentsOf(block, start, end);
            if (!fragments.isEmpty())
                lines.append({rect, block.blockFormat().alignment(), fragments});
        }
    });
    return lines;
}

QList<RichPicture> visibleRichPictures(const PreparedItem &item, const QRectF &visible)
{
    QList<RichPicture> pictures;
    if (!item.document)
        return pictures;
    forEachLaidOutBlock(item, [&](const QTextBlock &block, const QTextLayout &layout, const QPointF &shift) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!richpicture::isPicture(fragment.charFormat()))
                continue;
            const QSizeF size = richpicture::size(fragment.charFormat());
            for (int i = 0; i < fragment.length(); ++i) {
                // An object stands on its line's baseline, as tall as its picture.
                const int at = fragment.position() + i - block.position();
                const QTextLine line = layout.lineForTextPosition(at);
                if (!line.isValid())
                    continue;
                const QPointF topLeft(line.cursorToX(at), line.y() + line.ascent() - size.height());
                const QRectF rect = QRectF(topLeft, size).translated(shift);
                // The picture's own middle is tested, not its line's, so a tall picture and the
                // text beside it can be decided differently.
                if (rect.center().y() >= visible.top() && rect.center().y() <= visible.bottom())
                    pictures.append({richpicture::image(fragment.charFormat()), rect});
            }
        }
    });
    return pictures;
}

QRectF unturnedRect(const PreparedItem &item)
{
    const QRectF &r = item.rect;
    if (item.rotation != 90 && item.rotation != 270)
        return r;
    // Width and height swap about the centre: a box at (10, 20) of 30 x 100 has its centre at (25,
    // 70) and becomes 100 x 30 at (-25, 55).
    return QRectF(r.center() - QPointF(r.height() / 2, r.width() / 2), r.size().transposed());
}

double firstLineTop(const PreparedItem &item)
{
    // The unturned height is used because the lines stack along it. For height 100, gap 2 and
    // three lines of 20, inner is 96 and the text 60: centred text starts at 20, bottom text at
    // 38. Six such lines, centred, start at -10.
    const double inner = unturnedRect(item).height() - 2 * item.gapY;
    const double textHeight = item.lines.size() * item.lineHeight;
    double top = item.gapY;
    if (item.vAlign == VAlign::Center)
        top += (inner - textHeight) / 2;
    else if (item.vAlign == VAlign::Bottom)
        top += inner - textHeight;
    return top;
}

} // namespace zedirezov::report
