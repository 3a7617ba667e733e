#pragma once

#include <QImage>

namespace zedirezov::report {

struct PreparedItem;

/// A barcode item drawn as a picture of its box for the formats that place pictures (HTML,
/// RTF): at 300 dpi, bars and text on a transparent ground, turned as the page shows it.
/// Null for an item without a barcode.
QImage barcodePicture(const PreparedItem &item);

} // namespace zedirezov::report
