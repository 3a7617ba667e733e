#pragma once

class QPainter;
class QPointF;
class QString;

namespace zedirezov::report {

/// Keeps Qt from making up a bold of its own: its PDF engine draws such glyphs twice, half
/// a line's thickness apart, so that every reader of the file finds the text twice. Called
/// before the first bold font is used (with the font substitutions).
void disableQtSyntheticBold();

/// Draws a text from the start of its baseline with the painter's font and pen, as
/// QPainter::drawText() does, the glyphs once: those that a bold font takes from a face
/// without a bold of its own are filled and stroked round their outline, thickened by a
/// 24th of their em, as FreeType emboldens.
void drawTextOnce(QPainter &p, const QPointF &baseline, const QString &text);

} // namespace zedirezov::report
