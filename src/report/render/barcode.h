#pragma once

#include "report/template/reporttemplate.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace zedirezov::report {

struct PreparedItem;

/// A barcode encoded into its bars: rectangles in module units, x across the
/// symbol's width in modules and y down its height in row units.
struct BarcodeSymbol
{
    double width = 0;
    double height = 0;
    QList<QRectF> bars;
    QString text; ///< the human-readable text under the bars; empty for none
};

/// Encodes data as the view's type draws it (with a check digit where it asks for
/// one); nothing and the encoder's reason in *error when the data does not fit the type.
std::optional<BarcodeSymbol> encodeBarcode(const BarcodeStyle &style, const QString &data, QString *error);

/// Paints a barcode item: the bars fill its box above the text, turned by its rotation.
void paintBarcode(QPainter &p, const PreparedItem &item);

} // namespace zedirezov::report
