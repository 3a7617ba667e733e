#include "report/render/glyphsink.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

namespace zedirezov::report {

namespace {

// What the document's layout draws besides glyphs (pictures, the rich text's own objects
// among them), or draws of them what the glyphs do not hold: then the layout draws it all.
bool drawsMore(const QTextCharFormat &format)
{
    return format.isImageFormat() || format.objectType() != QTextFormat::NoObject
        || format.background().style() != Qt::NoBrush || format.fontUnderline() || format.fontStrikeOut()
        || format.fontOverline() || format.textOutline().style() != Qt::NoPen
        || (format.foreground().style() != Qt::NoBrush && format.foreground().style() != Qt::SolidPattern)
        || format.verticalAlignment() != QTextCharFormat::AlignNormal;
}

bool plain(const QTextDocument &document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return false; // tables
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (block.textList() || format.background().style() != Qt::NoBrush
            || format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) || !block.layout())
            return false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (drawsMore(it.fragment().charFormat()))
                return false;
        }
    }
    return true;
}

struct Piece
{
    QColor color;
    QPointF origin;
    QString text;
    QList<SinkRun> runs;
};

// The pieces of one line of a block: each fragment's glyphs in that line, with its colour.
bool linePieces(const QTextDocument &document, const QTextBlock &block, const QTextLine &line, const QColor &text,
                GlyphSink &sink, QPainter &p, QList<Piece> *out)
{
    const int start = block.position() + line.textStart();
    const int end = start + line.textLength();
    const QPointF origin = block.layout()->position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(start, fragment.position());
        const int to = std::min(end, fragment.position() + fragment.length());
        if (from >= to)
            continue;
        const QTextCharFormat format = fragment.charFormat();
        Piece piece{format.foreground().style() == Qt::SolidPattern ? format.foreground().color() : text,
                    origin,
                    fragment.text().mid(from - fragment.position(), to - from),
                    {}};
        p.setPen(piece.color);
        // Counted from the block's start, the glyphs placed from its layout's.
        if (!sinkRuns(fragment.glyphRuns(from - block.position(), to - from),
                      format.font().resolve(document.defaultFont()), &piece.runs)
            || !sink.takes(p, piece.runs))
            return false;
        out->append(piece);
    }
    return true;
}

} // namespace

bool sinkDocument(QPainter &p, const QTextDocument &document, const QRectF &clip, const QColor &text)
{
    GlyphSink *sink = glyphSink();
    if (!sink || !plain(document))
        return false;
    // Every piece first: where one is not taken, the layout draws the whole document.
    QList<Piece> pieces;
    p.save();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = layout->position().y() + line.y();
            if (top > clip.bottom() || top + line.height() < clip.top())
                continue; // as the layout leaves out a line beyond the clip
            if (!linePieces(document, block, line, text, *sink, p, &pieces)) {
                p.restore();
                return false;
            }
        }
    }
    for (const Piece &piece : std::as_const(pieces)) {
        p.setPen(piece.color);
        sink->draw(p, piece.origin, piece.text, piece.runs);
    }
    p.restore();
    return true;
}

} // namespace zedirezov::report
