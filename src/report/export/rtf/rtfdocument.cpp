#include "rtfdocument_p.h"

#include "report/render/preparedreport.h"

#include <QFont>
#include <QFontInfo>
#include <QMarginsF>
#include <QSizeF>

#include <algorithm>

namespace zedirezov::report {

namespace {

// A paragraph of a point: the page's drawing is anchored to such paragraphs.
const QByteArray kDrawingParagraph = QByteArrayLiteral("\\pard\\plain\\sl20\\slmult0\\fs2 ");

int twipsOfMm(double mm)
{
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
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x20) {
            // \u takes a signed 16-bit number; "?" is what a reader without Unicode shows, written
            // \'3f: pandoc and unrtf lose the character after a bare "?" when it is a letter or digit.
            out += "\\u" + number(u < 0x8000 ? int(u) : int(u) - 0x10000) + "\\'3f";
        }
    }
    return out;
}

QByteArray RtfDocument::shapeColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return number(c.red() + 256 * c.green() + 65536 * c.blue());
}

QByteArray RtfDocument::emu(double px)
{
    return number(qRound(px * 9525));
}

QByteArray RtfDocument::fontControls(const QFont &font, double scaleX)
{
    qsizetype index = m_fonts.indexOf(font.family());
    if (index < 0) {
        index = m_fonts.size();
        m_fonts.append(font.family());
        // The face the renderer draws with, so that a reader that has it sets the lines as wide
        // as the page has them (LibreOffice's own stand-in for 宋体 is wider: lines broke anew),
        // and the template's face as the one to use where that face is missing.
        ensureFontSubstitutions();
        QFont plain(font.family());
        const QString face = QFontInfo(plain).family();
        m_faces.append(face.isEmpty() || face == font.family() ? QString() : face);
    }
    const double points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : font.pointSizeF();
    // The face for Chinese text too (\dbch\af): LibreOffice sets it in a face of its own otherwise.
    const int halfPoints = qMax(2, qRound(points * 2));
    QByteArray out = "\\f" + number(int(index)) + "\\dbch\\af" + number(int(index)) + "\\fs" + number(halfPoints);
    // 9.75 pt (13 px) written as 10 pt set lines 2.5 % wider, words up to 4 mm further right.
    const int percent = qRound(scaleX * points * 2 / halfPoints * 100);
    if (percent != 100)
        out += "\\charscalex" + number(percent);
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
    const QColor rgb = color.toRgb();
    qsizetype index = m_colors.indexOf(rgb);
    if (index < 0) {
        index = m_colors.size();
        m_colors.append(rgb);
    }
    return int(index) + 1;
}

void RtfDocument::startPage(const QSizeF &paperMm, const QMarginsF &marginsMm, bool first)
{
    // The same paper and margins for the document (the first page) and for the page's section.
    auto format = [&](const char *paperW, const char *paperH, const char *suffix) {
        QByteArray out;
        const std::pair<QByteArray, double> values[] = {{paperW, paperMm.width()},     {paperH, paperMm.height()},
                                                        {"\\margl", marginsMm.left()}, {"\\margr", marginsMm.right()},
                                                        {"\\margt", marginsMm.top()},  {"\\margb", marginsMm.bottom()}};
        for (const auto &[control, mm] : values)
            out += control + (control.startsWith("\\marg") ? QByteArray(suffix) : QByteArray()) + number(twipsOfMm(mm));
        return out;
    };
    endPage();
    if (first)
        m_documentFormat = format("\\paperw", "\\paperh", "") + '\n';
    else
        m_body += "\\sect";
    m_body += "\\sectd\\sbkpage" + format("\\pgwsxn", "\\pghsxn", "sxn");
    if (paperMm.width() > paperMm.height())
        m_body += "\\lndscpsxn";
    m_body += '\n';
    m_pageOpen = true;
}

void RtfDocument::addFrame(const QRectF &px, const QList<QByteArray> &paragraphs, const QColor &background)
{
    // Placed on the paper, whatever the margins; "at least" that high (a positive \absh).
    const QByteArray place = "\\pard\\plain\\pvpg\\phpg\\posx" + number(std::max(0, twips(px.left()))) + "\\posy"
        + number(std::max(0, twips(px.top()))) + "\\absw" + number(std::max(1, twips(px.width()))) + "\\absh"
        + number(std::max(1, twips(px.height()))) + "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0"
        + (background.isValid() ? "\\cbpat" + number(colorIndex(background)) : QByteArray());
    Frame frame{px, {}};
    for (const QByteArray &paragraph : paragraphs)
        frame.paragraphs += place + paragraph + "\\par\n";
    m_frames.append(frame);
}

void RtfDocument::addShape(const QRectF &px, const Properties &properties, bool behind)
{
    m_drawing += shape(px, properties, behind);
}

void RtfDocument::addPicture(const QRectF &px, const Properties &properties, bool behind)
{
    m_pictures += shape(px, properties, behind) + "\\par" + kDrawingParagraph;
}

void RtfDocument::sortInReadingOrder(QList<Frame> &frames)
{
    // A row after another from the top, each from the left: a box whose top lies less than half
    // a line below the top of a row's first box belongs to that row (a label and its value a
    // pixel apart are read in order).
    std::stable_sort(frames.begin(), frames.end(),
                     [](const Frame &a, const Frame &b) { return a.rect.top() < b.rect.top(); });
    auto row = frames.begin();
    while (row != frames.end()) {
        auto end = row + 1;
        while (end != frames.end()
               && end->rect.top() - row->rect.top() < std::min(row->rect.height(), end->rect.height()) / 2)
            ++end;
        std::stable_sort(row, end, [](const Frame &a, const Frame &b) { return a.rect.left() < b.rect.left(); });
        row = end;
    }
}

void RtfDocument::endPage()
{
    if (!m_pageOpen)
        return;
    m_pageOpen = false;
    sortInReadingOrder(m_frames);
    for (const Frame &frame : std::as_const(m_frames))
        m_body += frame.paragraphs;
    m_frames.clear();
    // The page's last paragraphs, small so that they never run onto another page whatever the
    // margins, hold its drawing. LibreOffice puts every shape that follows a picture frame
    // into the next paragraph, and the next page's texts onto the page after it unless a
    // paragraph ends after each picture: a page's pictures come last, each ending its
    // paragraph, their \shpz keeping their stacking.
    m_body += kDrawingParagraph + m_drawing + m_pictures;
    m_drawing.clear();
    m_pictures.clear();
}

QByteArray RtfDocument::shape(const QRectF &px, const Properties &properties, bool behind)
{
    ++m_shapes;
    QByteArray shape = "{\\shp{\\*\\shpinst\\shpleft" + number(twips(px.left())) + "\\shptop" + number(twips(px.top()))
        + "\\shpright" + number(twips(px.right())) + "\\shpbottom"
        + number(twips(px.bottom()))
        // placed on the page, behind or in front of the texts, which do not flow around it
        + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt"
        + (behind ? '1' : '0') + "\\shpz" + number(m_shapes) + "\\shplid" + number(1024 + m_shapes);
    for (const auto &[name, value] : properties)
        shape += "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
    if (behind)
        shape += "{\\sp{\\sn fBehindDocument}{\\sv 1}}";
    shape += "}}\n";
    return shape;
}

QByteArray RtfDocument::document(const QString &title, const QString &author)
{
    endPage();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\\deflang2052\\deflangfe2052\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i)
        out += "{\\f" + number(int(i)) + "\\fnil\\fcharset134 "
            + (m_faces[i].isEmpty() ? escaped(m_fonts[i])
                                    : escaped(m_faces[i]) + "{\\*\\falt " + escaped(m_fonts[i]) + '}')
            + ";}";
    if (m_fonts.isEmpty())
        out += "{\\f0\\fnil\\fcharset134 " + escaped(u"宋体") + ";}";
    out += "}\n{\\colortbl;";
    for (const QColor &c : m_colors)
        out += "\\red" + number(c.red()) + "\\green" + number(c.green()) + "\\blue" + number(c.blue()) + ';';
    out += "}\n{\\*\\generator zedirezov;}{\\info{\\title " + escaped(title) + "}{\\author " + escaped(author)
        + "}{\\doccomm zedirezov}}\n";
    return out + m_documentFormat + m_body + "\\par}\n";
}

} // namespace zedirezov::report
