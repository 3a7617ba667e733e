/*
 * Builds an RTF document in memory as byte strings. Each page is a section opened by startPage,
 * and shapes go straight into the body while pictures wait in a buffer that endPage empties when
 * the next page starts or the document is finished. The font and colour tables grow as
 * fontControls and colorIndex are asked for entries. They stand ahead of the body in the output,
 * so document() has to be called after all pages are written, and the first startPage must be
 * marked as first to record the document's paper.
 */
#include "rtfdocument_p.h"

#include <QFont>
#include <QMarginsF>
#include <QSizeF>

namespace zedirezov::report {

namespace {

int twipsOfMm(double mm)
{
    // A twip is 1/1440 inch: 210 mm gives 11906.
    return qRound(mm * 1440 / 25.4);
}

QByteArray number(int value)
{
    return QByteArray::number(value);
}

} // namespace

QByteArray RtfDocument::escaped(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            // The space ends the control word and is swallowed by the reader; without it,
            // following letters would join the word.
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x20) {
            // \u takes a signed 16-bit number; "?" is what a reader without Unicode shows.
            out += "\\u" + number(u < 0x8000 ? int(u) : int(u) - 0x10000) + '?';
        }
    }
    return out;
}

QByteArray RtfDocument::shapeColor(const QColor &color)
{
    const QColor c = color.toRgb();
    // Red 255, green 128, blue 0 gives 255 + 32768 = 33023.
    return number(c.red() + 256 * c.green() + 65536 * c.blue());
}

QByteArray RtfDocument::emu(double px)
{
    return number(qRound(px * 9525));
}

QByteArray RtfDocument::fontControls(const QFont &font)
{
    // The position in the list is the font's number in the file. Families are only appended, so
    // numbers already written into the body stay right.
    qsizetype index = m_fonts.indexOf(font.family());
    if (index < 0) {
        index = m_fonts.size();
        m_fonts.append(font.family());
    }
    // pixelSize() is -1 for a font set in points. At 96 dpi a pixel is 0.75 point, so 16 pixels
    // are 12 points and give \fs24.
    const double points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : font.pointSizeF();
    QByteArray out = "\\f" + number(int(index)) + "\\fs" + number(qMax(2, qRound(points * 2)));
    if (font.bold())
        out += "\\b";
    if (font.italic())
        out += "\\i";
    if (font.underline())
        out += "\\ul";
    if (font.strikeOut())
        out += "\\strike";
    return out;
}

int RtfDocument::colorIndex(const QColor &color)
{
    // Converted before the search, because QColor also compares the colour model: the same red
    // given as HSV would otherwise get a second entry.
    const QColor rgb = color.toRgb();
    qsizetype index = m_colors.indexOf(rgb);
    if (index < 0) {
        index = m_colors.size();
        m_colors.append(rgb);
    }
    // Shifted by one for the empty entry that opens the colour table.
    return int(index) + 1;
}

void RtfDocument::startPage(const QSizeF &paperMm, const QMarginsF &marginsMm, bool first)
{
    // The same paper and margins for the document (the first page) and for the page's section.
    auto format = [&](const char *paperW, const char *paperH, const char *suffix) {
        QByteArray out;
        const std::pair<QByteArray, double> values[] = {
            {paperW, paperMm.width()},        {paperH, paperMm.height()},     {"\\margl", marginsMm.left()},
            {"\\margr", marginsMm.right()}, {"\\margt", marginsMm.top()}, {"\\margb", marginsMm.bottom()}};
        // Paper controls come complete, while margin controls get the suffix: \margl with "sxn"
        // becomes \marglsxn for the section.
        for (const auto &[control, mm] : values)
            out += control + (control.startsWith("\\marg") ? QByteArray(suffix) : QByteArray()) + number(twipsOfMm(mm));
        return out;
    };
    // Must come before \sect, so that the waiting pictures still fall in the section of the page
    // they belong to.
    endPage();
    if (first)
        m_documentFormat = format("\\paperw", "\\paperh", "") + '\n';
    else
        m_body += "\\sect";
    // \sectd resets the section's properties, so each page states its own paper and margins even
    // when they match the page before.
    m_body += "\\sectd\\sbkpage" + format("\\pgwsxn", "\\pghsxn", "sxn");
    if (paperMm.width() > paperMm.height())
        m_body += "\\lndscpsxn";
    // The page's one paragraph, which its shapes are anchored to: small, so that it never
    // runs onto another page whatever the margins.
    m_body += "\n\\pard\\plain\\sl20\\slmult0\\fs2 ";
}

void RtfDocument::addShape(const QRectF &px, const Properties &properties, const QByteArray &text)
{
    m_body += shape(px, properties, text);
}

void RtfDocument::addPicture(const QRectF &px, const Properties &properties)
{
    // shape() numbers the picture now, so its stacking follows the order of the calls although its
    // bytes are written later.
    m_pictures += shape(px, properties, {});
}

void RtfDocument::endPage()
{
    // LibreOffice puts every shape that follows a picture frame into the next paragraph, that
    // is onto the next page: a page's pictures come last, their \shpz keeping their stacking.
    m_body += m_pictures;
    // Emptied so that the next call does not write the same pictures again.
    m_pictures.clear();
}

QByteArray RtfDocument::shape(const QRectF &px, const Properties &properties, const QByteArray &text)
{
    // Counts on across pages, so each shape's \shplid is different: the first is 1025, with
    // \shpz1.
    ++m_shapes;
    // Each side is rounded from its own position, so shapes that share an edge get the same twips
    // there and no gap opens.
    QByteArray shape = "{\\shp{\\*\\shpinst\\shpleft" + number(twips(px.left())) + "\\shptop" + number(twips(px.top()))
                       + "\\shpright" + number(twips(px.right())) + "\\shpbottom" + number(twips(px.bottom()))
                       // placed on the page, in front of the text, which does not flow around it
                       + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz"
                       + number(m_shapes) + "\\shplid" + number(1024 + m_shapes);
    // Values go in as they are, since "pib" holds a whole \pict group; the caller must pass valid
    // RTF with balanced braces. The same holds for the text.
    for (const auto &[name, value] : properties)
        shape += "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
    if (!text.isEmpty())
        shape += "{\\shptxt " + text + "}";
    shape += "}}\n";
    return shape;
}

QByteArray RtfDocument::document(const QString &title, const QString &author)
{
    // No further startPage follows the last page, so its pictures are written here.
    endPage();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\\deflang2052\\deflangfe2052\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i)
        out += "{\\f" + number(int(i)) + "\\fnil\\fcharset134 " + escaped(m_fonts[i]) + ";}";
    // \deff0 names font 0, so the table needs an entry even when no text asked for a font.
    if (m_fonts.isEmpty())
        out += "{\\f0\\fnil\\fcharset134 " + escaped(u"宋体") + ";}";
    // The bare semicolon is entry 0, the automatic colour.
    out += "}\n{\\colortbl;";
    for (const QColor &c : m_colors)
        out += "\\red" + number(c.red()) + "\\green" + number(c.green()) + "\\blue" + number(c.blue()) + ';';
    out += "}\n{\\*\\generator zedirezov;}{\\info{\\title " + escaped(title) + "}{\\author " + escaped(author)
           + "}{\\doccomm zedirezov}}\n";
    // The closing \par ends the last page's paragraph, and the brace closes the group opened by
    // \rtf1.
    return out + m_documentFormat + m_body + "\\par}\n";
}

} // namespace zedirezov::report
