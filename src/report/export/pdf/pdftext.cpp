#include "pdftext_p.h"

#include "pdfobjects_p.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zedirezov::report {

namespace {

// A placeholder is an image of 4 x 2 pixels, a mark round its number above a second mark,
// which neither a picture of a report nor the pictures' placeholders look like. It is drawn
// over Placed, so that the forms that take their place all scale by exactly 1: readers that
// join glyphs into words only join those of one size.
constexpr QRgb LineMark = 0xC35AA5;
constexpr QRgb UnderMark = 0x5AC3A5;
constexpr int MaxLines = 0xffffff;
const QRectF Placed(0, 0, 4, 2);

QImage placeholder(int index)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(UnderMark);
    image.setPixel(0, 0, LineMark);
    image.setPixel(1, 0, qRgb(index >> 16, (index >> 8) & 0xff, index & 0xff));
    image.setPixel(2, 0, LineMark);
    image.setPixel(3, 0, LineMark);
    return image;
}

// The line a placeholder's image object stands for, or -1 when it is none.
int placeholderIndex(QByteArrayView body)
{
    const QList<QRgb> rgb = pdfImagePixels(body, 4, 2);
    if (rgb.isEmpty() || rgb[0] != LineMark || rgb[2] != LineMark || rgb[3] != LineMark)
        return -1;
    for (int i = 4; i < 8; ++i) {
        if (rgb[i] != UnderMark)
            return -1;
    }
    return (qRed(rgb[1]) << 16) | (qGreen(rgb[1]) << 8) | qBlue(rgb[1]);
}

QByteArray number(double value, int decimals = 3)
{
    QByteArray out = QByteArray::number(value, 'f', decimals);
    while (out.contains('.') && (out.endsWith('0') || out.endsWith('.')))
        out.chop(1);
    return out == "-0" ? QByteArray("0") : out;
}

QByteArray colour(const QColor &c)
{
    return number(c.redF(), 4) + ' ' + number(c.greenF(), 4) + ' ' + number(c.blueF(), 4);
}

QByteArray hex4(int cid)
{
    return QByteArray::number(cid, 16).toUpper().rightJustified(4, '0');
}

// The glyphs of one run placed one after another: a text matrix where the baseline starts or
// changes, kerning in thousandths of the size between glyphs that do not sit at the advance.
QByteArray runText(const PdfFaces &faces, int face, double size, const QList<int> &cids,
                   const QList<QPointF> &positions, const QStringList &actualTexts)
{
    QByteArray out;
    double x = 0, y = 0;
    bool open = false;
    for (qsizetype i = 0; i < cids.size(); ++i) {
        const QPointF at = positions[i];
        if (!actualTexts[i].isEmpty()) { // a glyph of its own text, in a span that names it
            out += QByteArray(open ? "] TJ\n" : "") + "/Span << /ActualText " + pdfTextString(actualTexts[i])
                + " >> BDC\n1 0 0 -1 " + number(at.x()) + ' ' + number(at.y()) + " Tm\n[<" + hex4(cids[i])
                + ">] TJ\nEMC\n";
            open = false;
            continue;
        }
        if (!open || std::abs(at.y() - y) > 0.001) {
            if (open)
                out += "] TJ\n";
            out += "1 0 0 -1 " + number(at.x()) + ' ' + number(at.y()) + " Tm\n[";
            open = true;
        } else {
            const double kern = std::round((x - at.x()) * 1000 / size * 10) / 10;
            if (kern != 0)
                out += number(kern, 1);
        }
        out += '<' + hex4(cids[i]) + '>';
        x = at.x() + faces.advance(face, cids[i]) * size / 1000;
        y = at.y();
    }
    return open ? out + "] TJ\n" : out;
}

// What each glyph of a run stands for. Where the run is the line's only one and goes left to
// right, the line's characters are followed along the glyphs: one that the face maps to the
// glyph is its text, and a glyph the face maps none to (a ligature) stands for those up to the
// character of the next glyph. Else each glyph stands for a character of the line that the face
// maps to it, empty where there is none.
QStringList glyphTexts(const QList<quint32> &glyphs, const QString &text, const QList<quint32> &mapped, bool follow)
{
    QStringList characters;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        characters.append(text.mid(at, length));
        at += length;
    }
    const qsizetype count = std::min(characters.size(), mapped.size());
    QStringList out(glyphs.size());
    qsizetype at = 0;
    for (qsizetype i = 0; follow && i < glyphs.size() && at < count; ++i) {
        if (mapped[at] == glyphs[i]) {
            out[i] = characters[at++];
            continue;
        }
        qsizetype end = at + 1;
        while (end < count && (i + 1 == glyphs.size() || mapped[end] != glyphs[i + 1]))
            ++end;
        out[i] = QStringList(characters.begin() + at, characters.begin() + end).join(QString());
        at = end;
    }
    if (follow && at == count && !out.contains(QString()))
        return out;
    QHash<quint32, QString> textOf;
    for (qsizetype i = 0; i < count; ++i) {
        if (mapped[i] && !textOf.contains(mapped[i]))
            textOf.insert(mapped[i], characters[i]);
    }
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        out[i] = textOf.value(glyphs[i]);
    return out;
}

} // namespace

void PdfText::addRun(const SinkRun &run, const QPointF &origin, const QString &text, bool alone, Line *line)
{
    const QRawFont font = run.glyphs.rawFont();
    const int face = m_faces.faceOf(font);
    const QList<quint32> glyphs = run.glyphs.glyphIndexes();
    const QList<QPointF> positions = run.glyphs.positions();
    const QStringList stands = glyphTexts(glyphs, text, font.glyphIndexesForString(text),
                                          alone && !run.glyphs.isRightToLeft());
    Run out{face, font.pixelSize(), run.strokeWidth, {}, {}, {}};
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        const int cid = m_faces.cid(face, glyphs[i]);
        QString actual;
        if (stands[i].isEmpty())
            line->actualText = text;
        else if (m_faces.named(face, cid) && m_faces.textOf(face, cid) != stands[i])
            actual = stands[i]; // a glyph that two texts share, named for the other
        else
            m_faces.name(face, cid, stands[i]);
        out.cids.append(cid);
        out.positions.append(origin + positions[i]);
        out.actualTexts.append(actual);
    }
    line->runs.append(out);
}

bool PdfText::takes(QPainter &p, const QList<SinkRun> &runs)
{
    // Only the PDF's own painter: a picture painted meanwhile keeps its text.
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Pdf)
        return false;
    if (p.pen().style() == Qt::NoPen || p.pen().brush().style() != Qt::SolidPattern || m_lines.size() >= MaxLines)
        return false;
    return std::all_of(runs.cbegin(), runs.cend(),
                       [this](const SinkRun &run) { return m_faces.embeds(run.glyphs.rawFont()); });
}

void PdfText::draw(QPainter &p, const QPointF &origin, const QString &text, const QList<SinkRun> &runs)
{
    Line line{{}, p.pen().color(), {}, {}};
    for (const SinkRun &run : runs)
        addRun(run, origin, text, runs.size() == 1, &line);
    // The form's box: round the glyphs' origins by their size.
    QRectF box(origin, QSizeF(1, 1));
    for (const Run &run : std::as_const(line.runs)) {
        for (const QPointF &at : run.positions)
            box |= QRectF(at.x(), at.y() - run.size, run.size, run.size * 1.5);
    }
    line.rect = box;
    const bool lossless = p.testRenderHint(QPainter::LosslessImageRendering);
    if (!lossless)
        p.setRenderHint(QPainter::LosslessImageRendering, true); // its pixels stay readable
    p.drawImage(Placed, placeholder(int(m_lines.size())));
    if (!lossless)
        p.setRenderHint(QPainter::LosslessImageRendering, false);
    m_lines.append(line);
}

QByteArray PdfText::content(const Line &line) const
{
    QByteArray out;
    if (!line.actualText.isEmpty())
        out += "/Span << /ActualText " + pdfTextString(line.actualText) + " >> BDC\n";
    if (line.color.alpha() < 255)
        out += "/A gs\n";
    out += colour(line.color) + " rg\n";
    const bool stroked = std::any_of(line.runs.cbegin(), line.runs.cend(),
                                     [](const Run &r) { return r.strokeWidth > 0; });
    if (stroked)
        out += colour(line.color) + " RG 1 j\n";
    out += "BT\n";
    for (const Run &run : line.runs) {
        out += "/F" + QByteArray::number(run.face) + ' ' + number(run.size) + " Tf\n";
        if (stroked)
            out += run.strokeWidth > 0 ? "2 Tr " + number(run.strokeWidth) + " w\n" : QByteArray("0 Tr\n");
        out += runText(m_faces, run.face, run.size, run.cids, run.positions, run.actualTexts);
    }
    out += "ET\n";
    return line.actualText.isEmpty() ? out : out + "EMC\n";
}

QByteArray PdfText::formObject(const Line &line, int firstFont) const
{
    // The form's space is the painter's, in which the placeholder's image filled Placed.
    const QRectF r = line.rect;
    const double margin = r.height() * 2;
    QByteArray object = "\n<<\n/Type /XObject\n/Subtype /Form\n/BBox [" + number(r.left() - margin) + ' '
        + number(r.top() - margin) + ' ' + number(r.right() + margin) + ' ' + number(r.bottom() + margin)
        + "]\n/Matrix [" + number(1 / Placed.width()) + " 0 0 " + number(-1 / Placed.height()) + " 0 1]\n"
        + "/Resources << /Font << ";
    QList<int> used;
    for (const Run &run : line.runs) {
        if (used.contains(run.face))
            continue;
        used.append(run.face);
        object += "/F" + QByteArray::number(run.face) + ' '
            + QByteArray::number(PdfFaces::fontNumber(firstFont, run.face)) + " 0 R ";
    }
    object += ">>";
    if (line.color.alpha() < 255)
        object += " /ExtGState << /A << /ca " + number(line.color.alphaF(), 4) + " /CA "
            + number(line.color.alphaF(), 4) + " >> >>";
    object += " >>\n";
    const QByteArray text = content(line);
    // A line's few glyphs are not worth the deflater's start.
    if (text.size() < 400)
        return object + "/Length " + QByteArray::number(text.size()) + "\n>>\nstream\n" + text + "endstream\n";
    const QByteArray deflated = qCompress(text).sliced(4);
    return object + "/Length " + QByteArray::number(deflated.size()) + "\n/Filter /FlateDecode\n>>\nstream\n" + deflated
        + "\nendstream\n";
}

void PdfText::replaceIn(PdfObjects &objects) const
{
    if (m_lines.isEmpty())
        return;
    const QList<int> numbers = objects.numbers();
    const int first = *std::max_element(numbers.cbegin(), numbers.cend()) + 1;
    for (int number : numbers) {
        const int index = placeholderIndex(objects.body(number));
        if (index >= 0 && index < m_lines.size())
            objects.replace(number, formObject(m_lines[index], first));
    }
    m_faces.writeTo(objects, first);
}

} // namespace zedirezov::report
