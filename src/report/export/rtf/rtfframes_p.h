#pragma once

#include "report/template/reporttemplate.h"

#include <QRectF>

namespace zedirezov::report {

struct PreparedItem;

/// The paragraph frame of a text item's lines first to end (their box in `frame`), widened
/// where a line needs more room than the box gives so that no reader breaks it anew.
QRectF widenedFrame(const PreparedItem &item, const QRectF &frame, qsizetype first, qsizetype end);
/// A frame widened away from its alignment to hold a line `lineWidth` wide, with room for a
/// reader's rounding.
QRectF widenedFrame(const QRectF &frame, double lineWidth, HAlign align);

} // namespace zedirezov::report
