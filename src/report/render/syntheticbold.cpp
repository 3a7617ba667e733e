#include "report/render/syntheticbold.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

namespace zedirezov::report {

namespace {

// The weight the face itself is drawn in (the OS/2 table's usWeightClass), not the one asked for.
int faceWeight(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() < 6)
        return font.weight();
    return qFromBigEndian<quint16>(os2.constData() + 4);
}

// Qt makes a bold up from a lighter face from this weight on; a face from 600 on counts as bold.
bool lacksBold(const QRawFont &font, int asked)
{
    return asked >= QFont::Bold && faceWeight(font) < QFont::DemiBold;
}

QPainterPath glyphOutlines(const QGlyphRun &run, const QPointF &origin)
{
    QPainterPath path;
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        path.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    return path;
}

} // namespace

bool madeUpBold(const QFont &font)
{
    return lacksBold(QRawFont::fromFont(font), font.weight());
}

void disableQtSyntheticBold()
{
    qputenv("QT_NO_SYNTHESIZED_BOLD", "1");
}

void drawTextOnce(QPainter &p, const QPointF &baseline, const QString &text)
{
    p.drawText(baseline, text);
    const QFont font = p.font();
    if (font.weight() < QFont::Bold || text.isEmpty())
        return;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const QPointF origin(baseline.x(), baseline.y() - line.ascent());
    for (const QGlyphRun &run : line.glyphRuns()) {
        if (!lacksBold(run.rawFont(), font.weight()))
            continue;
        QPen pen(p.pen().brush(), run.rawFont().pixelSize() * MadeUpBoldStrength);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(glyphOutlines(run, origin), pen);
    }
}

} // namespace zedirezov::report
