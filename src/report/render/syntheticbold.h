#pragma once

class QFont;
class QPainter;
class QPointF;
class QString;

namespace zedirezov::report {

/// What a made-up bold adds to a glyph's width, as a part of its em (as FreeType emboldens).
constexpr double MadeUpBoldStrength = 1.0 / 24;

/// Whether a bold font's own face (the one its Latin letters come from) has no bold, so
/// that its bold is made up.
bool madeUpBold(const QFont &font);

/// Draws a text from the start of its baseline with the painter's font and pen, as
/// QPainter::drawText() does, the glyphs once: those that a bold font takes from a face
/// without a bold of its own are drawn from that face unbolded, filled and stroked round
/// their outline, thickened by MadeUpBoldStrength. Qt's own made-up bold is drawn twice
/// in a PDF, half a line's thickness apart, so that every reader of the file finds the
/// text twice.
void drawTextOnce(QPainter &p, const QPointF &baseline, const QString &text);

} // namespace zedirezov::report
