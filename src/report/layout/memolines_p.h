#pragma once

#include "htmltext_p.h"

namespace zedirezov::report {

struct PreparedItem;

/// How a memo's lines are broken.
struct MemoBreaking
{
    bool wordWrap = true;
    bool mayGrow = false;   // the box grows with its lines (it stretches)
    double lineSpacing = 2; // between lines, for taller fonts its tags set
};

/// Breaks a memo's text into the item's lines (with their formats and, for a justified
/// memo, which are justified) at the width of its box, in the faces drawn here. A text
/// whose own lines fit the box but that wrapping would push out of it (the faces here
/// being a little wider than the designer's) keeps its own lines, squeezed across to the
/// box's width (by at most a tenth: a few pixels in a one-line box, a face a little wider).
void breakMemoLines(const MemoText &text, PreparedItem &item, const MemoBreaking &how);

} // namespace zedirezov::report
