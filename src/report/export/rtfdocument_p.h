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
/// colour tables it fills as it goes, text in RTF's escapes, and drawing shapes
/// placed on their page (positions in 96-dpi pixels, as prepared pages hold them).
class RtfDocument
{
public:
    using Properties = QList<std::pair<QByteArray, QByteArray>>;

    /// "\f1\fs20\b..." for the font (family in the font table, size in half points).
    QByteArray fontControls(const QFont &font);
    /// The index of the colour in the colour table (from 1; 0 is "automatic").
    int colorIndex(const QColor &color);

    /// Starts the body of the document; head() is written before it at the end.
    void append(const QByteArray &bytes) { m_body += bytes; }
    /// A section for a page of that paper (millimetres), the first without a break before it.
    void startPage(const QSizeF &paperMm, const QMarginsF &marginsMm, bool first);
    /// A shape placed on the current page, in front of the text; `text` is the shape's
    /// text (RTF paragraphs, each ending in \par) or empty. Shapes stack in the order added.
    void addShape(const QRectF &px, const Properties &properties, const QByteArray &text = {});
    /// A picture frame shape (its picture in the "pib" property), stacked in the same order.
    void addPicture(const QRectF &px, const Properties &properties);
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
    QStringList m_fonts;
    QList<QColor> m_colors;
    QByteArray shape(const QRectF &px, const Properties &properties, const QByteArray &text);
    void endPage();

    QByteArray m_body;
    QByteArray m_pictures; // the current page's, written after its other shapes
    QByteArray m_documentFormat; // the first page's paper and margins
    int m_shapes = 0;
};

} // namespace zedirezov::report
