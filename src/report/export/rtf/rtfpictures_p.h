#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainterPath;

namespace zedirezov::report {

struct PreparedItem;

// What the RTF export draws as pictures because no reader draws it from RTF's own controls.

/// The inside of a closed shape item, as the renderer fills it.
QPainterPath shapeArea(const PreparedItem &item);
/// A turned text item as the renderer draws it, on a transparent picture of its rect.
QImage turnedTextPicture(const PreparedItem &item);
/// Qt's hatch `style` in `color` over `area` (page pixels), on a transparent picture of `shown`.
QImage hatchPicture(const QPainterPath &area, const QColor &color, Qt::BrushStyle style, const QRectF &shown);

} // namespace zedirezov::report
