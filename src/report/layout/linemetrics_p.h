#pragma once

#include <QFont>

namespace zedirezov::report {

/// Ascent and descent of a line of text in pixels.
struct LineMetrics
{
    double ascent = 0;
    double descent = 0;
};

/// The line metrics the workstation's fonts have under Windows, from the em size
/// of the font: the fonts substituted here (WenQuanYi, Nimbus) have taller lines,
/// which would push the templates' tightly drawn rows apart and cut their glyphs.
/// Fonts of other names use the metrics of the font found here.
LineMetrics lineMetrics(const QFont &font);

} // namespace zedirezov::report
