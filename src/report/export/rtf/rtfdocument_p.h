#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>

class QFont;

namespace zedirezov::report {

/// The pieces of an RTF document that the page writer assembles: the font and
/// colour tables it fills as it goes, text in RTF's escapes, the page's texts as
/// positioned paragraphs in the text flow and its drawing as shapes behind them
/// (positions in 96-dpi pixels, as prepared pages hold them).
class RtfDocument
{
public:
    using Properties = QList<std::pair<QByteArray, QByteArray>>;

    /// "\f1\fs20\b..." for the font (family in the font table, size in half points), drawn
    /// `scaleX` as wide; a size between half points is kept as wide by \charscalex.
    QByteArray fontControls(const QFont &font, double scaleX = 1);
    /// The index of the colour in the colour table (from 1; 0 is "automatic").
    int colorIndex(const QColor &color);

    /// A section for a page of that paper (millimetres), the first without a break before it.
    void startPage(const QSizeF &paperMm, const QMarginsF &marginsMm, bool first);
    /// Paragraphs in a frame placed on the current page at `px` (at least that high; a
    /// reader whose face sets the text wider lets the frame grow rather than hide a line).
    /// Each paragraph is its formatting and text without \pard and \par. The page's frames
    /// go into the flow in reading order: from the top, then from the left.
    /// LibreOffice paints such frames white: `background`, when valid, is the colour they show instead
    /// (that of the page under them).
    void addFrame(const QRectF &px, const QList<QByteArray> &paragraphs, const QColor &background = {});
    /// A shape placed on the current page: fills behind the texts, lines in front of them
    /// (LibreOffice's white frames would hide them). Shapes stack in the order added.
    void addShape(const QRectF &px, const Properties &properties, bool behind);
    /// A picture frame shape (its picture in the "pib" property), stacked in the same order.
    void addPicture(const QRectF &px, const Properties &properties, bool behind = true);
    /// The whole document with its tables and information group.
    QByteArray document(const QString &title, const QString &author);

    /// Text in RTF escapes: ASCII as is (\ { } escaped), everything else as \uN?.
    static QByteArray escaped(QStringView text);
    /// A colour as the shape properties want it: red + 256 * green + 65536 * blue.
    static QByteArray shapeColor(const QColor &color);
    /// Pixels at 96 dpi in EMU (914400 a inch), the shape properties' length.
    static QByteArray emu(double px);
    /// Pixels at 96 dpi in twips.
    static int twips(double px) { return qRound(px * 15); }

private:
    struct Frame
    {
        QRectF rect;
        QByteArray paragraphs;
    };

    QByteArray shape(const QRectF &px, const Properties &properties, bool behind);
    static void sortInReadingOrder(QList<Frame> &frames);
    void endPage();

    QStringList m_fonts; // the templates' families
    QStringList m_faces; // beside them the faces drawn, empty where the same
    QList<QColor> m_colors;
    QByteArray m_body;
    QList<Frame> m_frames;       // the current page's texts
    QByteArray m_drawing;        // the current page's shapes
    QByteArray m_pictures;       // the current page's pictures, written after its other shapes
    QByteArray m_documentFormat; // the first page's paper and margins
    bool m_pageOpen = false;
    int m_shapes = 0;
};

} // namespace zedirezov::report
