#include "report/render/syntheticbold.h"

#include "report/render/glyphsink.h"

#include <QGlyphRun>
#include <QHash>
#include <QThreadStorage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>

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

// Whether the face says it is bold (OS/2 fsSelection bit 5, or the head table's macStyle bit 0),
// as FreeType reads it: Qt takes a face that does not for one to make bold up from, even a
// bold one (NanumMyeongjoBold says nothing).
bool flaggedBold(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() >= 64)
        return qFromBigEndian<quint16>(os2.constData() + 62) & 0x20;
    const QByteArray head = font.fontTable("head");
    return head.size() >= 46 && (qFromBigEndian<quint16>(head.constData() + 44) & 1);
}

// Qt makes bold up from such a face (asked from 700 on), in a PDF by drawing its glyphs twice.
bool madeUpByQt(const QRawFont &font, int asked)
{
    return asked >= QFont::Bold && !flaggedBold(font);
}

// A face from 600 on counts as bold.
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

// Whether Qt itself makes the bold of such a face up once in pixels, as FreeType's
// emboldening of each glyph (cached with it), by the same MadeUpBoldStrength as the
// stroke of drawTextOnce(): for a face that lacks a bold, below 64 pixels, not of fixed
// pitch (the post table's isFixedPitch).
bool emboldenedByQt(const QRawFont &face)
{
    if (face.pixelSize() >= 64)
        return false;
    const QByteArray post = face.fontTable("post");
    return post.size() >= 16 && qFromBigEndian<quint32>(post.constData() + 12) == 0;
}

// The face a bold run was drawn from, asked for just below bold, so that Qt draws it once:
// the same face (fontconfig's nearest to 600 is still the boldest of a regular and a bold),
// or none where another comes.
QRawFont findSameFaceBelowBold(const QRawFont &bold)
{
    QFont font(bold.familyName());
    font.setStyle(bold.style());
    font.setWeight(QFont::DemiBold);
    font.setStyleStrategy(QFont::NoFontMerging);
    QRawFont face = QRawFont::fromFont(font);
    if (!face.isValid() || face.familyName().compare(bold.familyName(), Qt::CaseInsensitive) != 0
        || faceWeight(face) != faceWeight(bold) || face.fontTable("head") != bold.fontTable("head"))
        return {};
    face.setPixelSize(bold.pixelSize());
    return face;
}

// The face below bold of a bold run, and whether Qt makes its bold up in pixels.
struct BelowBold
{
    QRawFont face;
    bool emboldenedByQt = false;
};

// Kept for each face and size met on this thread: a face found anew is a font engine made
// anew, whose glyphs are loaded and rasterized again at every text drawn. Qt lets the faces
// go with the thread, or the main thread's with the application, while fonts still work.
const BelowBold &belowBold(const QRawFont &bold)
{
    static QThreadStorage<QHash<QString, BelowBold>> storage;
    QHash<QString, BelowBold> &found = storage.localData();
    const QString key = bold.familyName() + u'\n' + bold.styleName() + u'\n' + QString::number(int(bold.style()))
        + u'\n' + QString::number(bold.pixelSize(), 'g', 6);
    auto it = found.constFind(key);
    if (it != found.constEnd())
        return *it;
    if (found.size() >= 64)
        found.clear();
    BelowBold below{findSameFaceBelowBold(bold)};
    below.emboldenedByQt = below.face.isValid() && emboldenedByQt(below.face);
    return *found.insert(key, below);
}

QRawFont sameFaceBelowBold(const QRawFont &bold)
{
    return belowBold(bold).face;
}

// Whether the face says it is italic (OS/2 fsSelection bit 0, or the head table's macStyle bit 1):
// an italic asked of one that does not is slanted by Qt.
bool flaggedItalic(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() >= 64)
        return qFromBigEndian<quint16>(os2.constData() + 62) & 0x01;
    const QByteArray head = font.fontTable("head");
    return head.size() >= 46 && (qFromBigEndian<quint16>(head.constData() + 44) & 2);
}

// Hands the text to the thread's glyph sink, each face's glyphs once as drawTextOnce() draws
// them; false where there is no sink or it does not take the text, and where Qt would make
// something up that the glyphs do not hold (lines under or through).
bool drawnBySink(QPainter &p, const QPointF &baseline, const QString &text)
{
    GlyphSink *sink = glyphSink();
    const QFont font = p.font();
    if (!sink || text.isEmpty() || font.underline() || font.strikeOut() || font.overline())
        return false;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(p.layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<SinkRun> runs;
    if (!line.isValid() || !sinkRuns(line.glyphRuns(), font, &runs) || !sink->takes(p, runs))
        return false;
    sink->draw(p, QPointF(baseline.x(), baseline.y() - line.ascent()), text, runs);
    return true;
}

} // namespace

bool sinkRuns(const QList<QGlyphRun> &runs, const QFont &font, QList<SinkRun> *out)
{
    if (font.stretch() != 0 && font.stretch() != 100)
        return false;
    for (const QGlyphRun &run : runs) {
        SinkRun once{run, 0};
        if (font.style() != QFont::StyleNormal && !flaggedItalic(run.rawFont()))
            return false;
        if (madeUpByQt(run.rawFont(), font.weight())) {
            const QRawFont face = sameFaceBelowBold(run.rawFont());
            if (!face.isValid())
                return false;
            once.glyphs.setRawFont(face);
            if (lacksBold(face, font.weight()))
                once.strokeWidth = face.pixelSize() * MadeUpBoldStrength;
        }
        out->append(once);
    }
    return true;
}

bool madeUpBold(const QFont &font)
{
    return lacksBold(QRawFont::fromFont(font), font.weight());
}

void drawTextOnce(QPainter &p, const QPointF &baseline, const QString &text)
{
    if (drawnBySink(p, baseline, text))
        return;
    const QFont font = p.font();
    if (font.weight() < QFont::Bold || text.isEmpty()) {
        p.drawText(baseline, text);
        return;
    }
    // Laid out in the bold font, as it was measured; each face's glyphs drawn by themselves.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    const auto madeUp = [&](const QGlyphRun &r) { return madeUpByQt(r.rawFont(), font.weight()); };
    if (std::none_of(runs.cbegin(), runs.cend(), madeUp)) {
        p.drawText(baseline, text);
        return;
    }
    const QPointF origin(baseline.x(), baseline.y() - line.ascent());
    // In pixels no copy can be told from the glyph: Qt's own made-up bold does there what the
    // stroke does, from its glyph cache, without stroking each outline anew.
    const bool pixels = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    for (const QGlyphRun &run : runs) {
        const BelowBold below = madeUp(run) ? belowBold(run.rawFont()) : BelowBold();
        const QRawFont &face = below.face;
        if (!face.isValid() || (pixels && below.emboldenedByQt && lacksBold(face, font.weight()))) {
            p.drawGlyphRun(origin, run);
            continue;
        }
        QGlyphRun drawn = run;
        drawn.setRawFont(face);
        p.drawGlyphRun(origin, drawn);
        if (!lacksBold(face, font.weight()))
            continue;
        QPen pen(p.pen().brush(), face.pixelSize() * MadeUpBoldStrength);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(glyphOutlines(drawn, origin), pen);
    }
}

} // namespace zedirezov::report
