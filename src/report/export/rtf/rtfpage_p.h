#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QImage;
class QLineF;

namespace zedirezov::report {

class PictureFiles;
class RtfDocument;
struct FrameStyle;
struct PreparedItem;
struct PreparedPage;

/// Writes the items of one prepared page: texts as paragraphs in frames placed where the
/// page has them (rich texts a frame a line, where the layout put the line), so that a reader
/// that follows the text flow reads them too; behind them shapes: rectangles for fills, lines
/// for frames and lines, picture frames with the picture embedded (pictures inside rich text,
/// barcodes, hatches and turned texts, drawn as pictures, too).
class RtfPage
{
public:
    RtfPage(RtfDocument &document, PictureFiles &pictures) : m_doc(document), m_pictures(pictures) {}

    void write(const PreparedPage &page);

private:
    void item(const PreparedItem &item, const QRectF &visible);
    void fill(const PreparedItem &item, const QRectF &visible);
    void gradientStripes(const PreparedItem &item, const QRectF &visible);
    void text(const PreparedItem &item, const QRectF &visible);
    void hatch(const QPainterPath &area, const QColor &color, Qt::BrushStyle style, const QRectF &visible);
    QByteArray runs(const PreparedItem &item, qsizetype line); ///< a memo line's runs, each in its format
    void rich(const PreparedItem &item, const QRectF &visible);
    void picture(const QImage &image, const QRectF &target, const QRectF &visible, bool behind = true);
    void shape(const PreparedItem &item);
    void frame(const QRectF &rect, const FrameStyle &frame);
    void line(const QLineF &line, const FrameStyle &style);

    void addFill(const QRectF &rect, const QColor &color, const QPainterPath &shape = {});
    QColor fillUnder(const QRectF &frame) const; ///< the colour of the last fill under the frame's middle, or none

    RtfDocument &m_doc;
    PictureFiles &m_pictures;
    struct Fill
    {
        QRectF bounds;
        QPainterPath shape; // empty: all of bounds
        QColor color;
    };
    QList<Fill> m_fills; // the page's filled areas so far
};

} // namespace zedirezov::report
