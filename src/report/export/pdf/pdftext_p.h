#pragma once

#include "pdffaces_p.h"

#include "report/render/glyphsink.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>

namespace zedirezov::report {

class PdfObjects;

/// The text of a PDF written by the export itself rather than by QPdfWriter, which builds the
/// subset of every face anew for each file, looking up all 65,536 characters of each to map
/// its glyphs back to text. While QPdfWriter paints, each line of text is a tiny placeholder
/// picture, so that it lands where the line does, under the same clip and transparency; in
/// the written PDF the placeholder's image object is then replaced by a form that shows the
/// line's glyphs in the faces this embeds (PdfFaces), their text mapped from the line itself.
class PdfText : public GlyphSink
{
public:
    bool takes(QPainter &p, const QList<SinkRun> &runs) override;
    void draw(QPainter &p, const QPointF &origin, const QString &text, const QList<SinkRun> &runs) override;

    /// Puts the lines and the faces into the painted PDF in place of their placeholders.
    void replaceIn(PdfObjects &objects) const;

private:
    struct Run
    {
        int face;
        double size;
        double strokeWidth;
        QList<int> cids;
        QList<QPointF> positions; // of each glyph's origin on the baseline
        QStringList actualTexts;  // of each glyph, where it is not the one its CID is named for
    };
    struct Line
    {
        QRectF rect; // round the glyphs
        QColor color;
        QList<Run> runs;
        QString actualText; // the line's text where some glyph stands for none by itself
    };
    void addRun(const SinkRun &run, const QPointF &origin, const QString &text, bool alone, Line *line);
    QByteArray content(const Line &line) const;
    QByteArray formObject(const Line &line, int firstFont) const;

    QList<Line> m_lines;
    PdfFaces m_faces;
};

} // namespace zedirezov::report
