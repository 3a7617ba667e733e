#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QColor;
class QFont;
class QImage;
class QLineF;

namespace zedirezov::report {

struct FrameStyle;
struct PreparedItem;
struct PreparedPage;

/// Writes one prepared page as a fixed-size box of absolutely placed elements, in the
/// order the renderer paints them: divs for fills and texts (a text's lines as the
/// preparation broke them, a rich text's lines where its layout put them), SVG for
/// frames, lines and shapes, <img> for pictures (those inside rich text too) and barcodes.
class HtmlPage
{
public:
    /// Gives the URL of a picture's file (relative to the document) for an image printed at a size.
    using PictureLink = std::function<QString(const QImage &image, const QSizeF &printedPx)>;

    explicit HtmlPage(PictureLink pictureLink) : m_pictureLink(std::move(pictureLink)) {}

    /// The page's box; paperClass names its paper where papers of several sizes mix.
    QString write(const PreparedPage &page, const QString &paperClass = {});

    /// Text for HTML: & < > " escaped.
    static QString escaped(const QString &text);
    /// A CSS colour, with its alpha when it is not opaque.
    static QString cssColor(const QColor &color);
    /// The CSS font properties of a font (family with the fonts that stand in for it here).
    static QString cssFont(const QFont &font);

private:
    void item(const PreparedItem &item);
    void fill(const PreparedItem &item);
    void text(const PreparedItem &item);
    QString styledLine(const PreparedItem &item, qsizetype line);
    void rich(const PreparedItem &item);
    void picture(const QImage &image, const QRectF &target, const QRectF &shownIn);
    void shape(const PreparedItem &item);
    void line(const QLineF &line, const FrameStyle &style);
    void frame(const QRectF &rect, const FrameStyle &frame);
    void svg(const QRectF &bounds, const QString &content);
    /// "left:..;top:..;width:..;height:.." of a rect on the page, in the box being written.
    QString place(const QRectF &rect) const;

    PictureLink m_pictureLink;
    QString m_out;
    QPointF m_origin; // of the box being written, on the page
};

} // namespace zedirezov::report
