#pragma once

// Private parts of the template reader: how each kind of object reads its own
// attributes (the common ones are read by the template reader).

#include "attributes_p.h"

namespace zedirezov::report {

/// The kind of object an element name stands for.
ObjectKind objectKind(QByteArrayView className);
/// A BrushStyle identifier (bsSolid, bsClear, bsHorizontal, ...).
Qt::BrushStyle brushStyle(const QString &brush);
/// The attributes of text objects.
void readMemo(const Attributes &a, ReportObject &o);
/// The attributes and the RTF of rich-text objects.
void readRich(const XmlNode &node, const Attributes &a, ReportObject &o);
/// The attributes of barcode views.
void readBarcode(const Attributes &a, ReportObject &o);
/// The attributes of lines, shapes and gradients.
void readShapeLike(const Attributes &a, ReportObject &o);

} // namespace zedirezov::report
