#pragma once

#include <QGlyphRun>
#include <QList>

class QColor;
class QFont;
class QPainter;
class QPointF;
class QRectF;
class QString;
class QTextDocument;

namespace zedirezov::report {

/// One run of glyphs of one face as drawTextOnce() lays a text out: filled, and where
/// strokeWidth is above 0 stroked round its outline as well (a made-up bold).
struct SinkRun
{
    QGlyphRun glyphs;
    double strokeWidth = 0;
};

/// Takes the text that drawTextOnce() draws, while one is set for the thread, so that a
/// writer can put the glyphs into its file itself (the PDF export embeds its own subsets
/// of the faces).
class GlyphSink
{
public:
    virtual ~GlyphSink() = default;
    /// Whether the sink takes these runs from this painter; if not, the painter draws them.
    virtual bool takes(QPainter &p, const QList<SinkRun> &runs) = 0;
    /// Draws the runs of `text`, which it takes, laid out from `origin` (the top left of their
    /// line, in the painter's coordinates) in the painter's pen.
    virtual void draw(QPainter &p, const QPointF &origin, const QString &text, const QList<SinkRun> &runs) = 0;
};

/// The runs of a text laid out in `font` as drawTextOnce() draws them: a bold that a face
/// lacks from that face unbolded, to be stroked; false where Qt would make up what the glyphs
/// do not hold (a slant, a stretch, a bold without a face to draw once).
bool sinkRuns(const QList<QGlyphRun> &runs, const QFont &font, QList<SinkRun> *out);

/// Hands the document's text to the thread's sink where it is plain (no table, list, picture,
/// background or line under or through), each line that meets `clip` (in the document's
/// coordinates) in its colour or `text`; false, having drawn nothing, otherwise. The painter
/// is in the document's coordinates.
bool sinkDocument(QPainter &p, const QTextDocument &document, const QRectF &clip, const QColor &text);

/// The sink of this thread, none when nullptr.
GlyphSink *glyphSink();

/// Sets the thread's sink for its lifetime, and the one before again afterwards.
class GlyphSinkScope
{
public:
    explicit GlyphSinkScope(GlyphSink *sink);
    ~GlyphSinkScope();
    GlyphSinkScope(const GlyphSinkScope &) = delete;
    GlyphSinkScope &operator=(const GlyphSinkScope &) = delete;

private:
    GlyphSink *m_before;
};

} // namespace zedirezov::report
