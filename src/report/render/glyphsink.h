#pragma once

#include <QGlyphRun>
#include <QList>

class QPainter;
class QPointF;
class QString;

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
    /// The runs of `text` laid out from `origin`, the top left of its line, in the painter's
    /// coordinates, drawn with its pen; false when the painter is to draw them itself.
    virtual bool draw(QPainter &p, const QPointF &origin, const QString &text, const QList<SinkRun> &runs) = 0;
};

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
