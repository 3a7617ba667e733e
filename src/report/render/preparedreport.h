#pragma once

#include "report/render/textlines.h"
#include "report/template/reporttemplate.h"

#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QList>
#include <QSizeF>
#include <QStringList>

#include <memory>

class QFontMetricsF;
class QPainter;
class QPainterPath;
class QTextDocument;

namespace zedirezov::report {

struct BarcodeSymbol;

/// One positioned thing on a prepared page. Coordinates are pixels at 96 dpi
/// from the paper's top-left corner.
struct PreparedItem
{
    enum class Type { Box, Text, Picture, Line, Shape, Gradient, Rich, Barcode };
    Type type = Type::Box;
    QString name; // the template object it comes from
    QRectF rect;
    QRectF clip; // invalid = none; set where a band was cut off, nothing draws outside it
    QColor fill; // invalid = none
    Qt::BrushStyle brush = Qt::SolidPattern;
    FrameStyle frame;
    QString hint; // shown by the preview while the mouse rests on the item

    // text: lines already broken at preparation, so that every device shows the same lines
    QStringList lines;
    QList<StyledLine> styled; // beside lines when they have formats or are justified, else empty
    double scaleX = 1;        // lines squeezed across to keep the designer's lines in a face that is wider
    QFont font;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    double gapX = 2;
    double gapY = 1;
    double lineHeight = 15;
    double ascent = 12; // from the top of a line to its baseline
    int rotation = 0;
    bool clipped = true;

    // picture, with the file it comes from (JPEG ...) when known
    ReportPicture picture;
    bool keepAspectRatio = true;
    bool stretched = true;
    bool center = false;

    // line, shape, gradient
    QLineF line;
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 2;
    QColor beginColor;
    QColor endColor;
    bool horizontalGradient = false;

    // rich text, laid out to rect's width minus the gaps; a piece of a band cut
    // over pages shows the document from documentOffset down (0 = from its start)
    std::shared_ptr<QTextDocument> document;
    double documentOffset = 0;

    // barcode: its bars and text, drawn in rect turned by rotation, in font and color
    std::shared_ptr<const BarcodeSymbol> barcode;
};

struct PreparedPage
{
    double widthMm = 210;
    double heightMm = 297;
    QMarginsF marginsMm{10, 10, 10, 10}; // the template page's margins, for formats that keep them
    QImage background;                   // stretched to the paper
    QList<PreparedItem> items;

    QSizeF sizePx() const; ///< the paper in pixels at 96 dpi
};

/// The result of a preparation: pages of positioned items and the errors met.
/// One renderer paints a page onto any QPainter: preview, PDF, image, printer.
class PreparedReport
{
public:
    QList<PreparedPage> pages;
    QStringList errors;    ///< what went wrong while reading and preparing, each once
    ReportOptions options; ///< the template's preview and print options

    int pageCount() const { return int(pages.size()); }
    /// The paper of a page in pixels at 96 dpi (the units paintPage draws in).
    QSizeF pageSize(int page) const;
    /// Paints a page in 96-dpi pixel units; scale the painter for other resolutions.
    void paintPage(int page, QPainter &p) const;
    /// The page as an image at the given resolution, on white paper.
    QImage renderPage(int page, double dpi = 96) const;
    /// The errors as the engine's box shows them: "发生下列的错误:" and the texts.
    QString errorText() const;
};

/// The outline of a shape item: its rectangle, rounded rectangle, ellipse,
/// triangle or diamond; empty for the diagonals, which are lines.
QPainterPath shapePath(const PreparedItem &item);

/// Where a picture item's image lands on the page (it may reach past the item's
/// rect, which then clips it): the same place for every device and format.
QRectF pictureTarget(const PreparedItem &item);

/// Whether a text item's lines stay inside its box, unturned, so that it needs no
/// clip (clips are slow); fm is of the item's font.
bool textFitsInside(const PreparedItem &item, const QFontMetricsF &fm);

/// Maps the workstation's Windows font names (宋体, 黑体, SimSun …) to the fonts
/// installed here; call before the first font is used. Harmless on Windows.
void installFontSubstitutions();
/// installFontSubstitutions() once per process; the preparation and the PDF writer call it.
void ensureFontSubstitutions();
/// Only the names' table of installFontSubstitutions(), without fontconfig's rule for
/// Hangul: cheap, for a window's own faces before its first paint.
void installFaceSubstitutions();

} // namespace zedirezov::report
