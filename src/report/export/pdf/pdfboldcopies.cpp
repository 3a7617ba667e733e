/*
 * Finds page content in which a bold text is drawn twice and rewrites it so that it is drawn once.
 * A stream is inflated, its marked text objects are cut out at their BT and ET lines and rebuilt,
 * and the result is deflated and handed back through PdfObjects::replace(). The search goes by the
 * exact text and line breaks of the stream, not by parsed operators, so a stream of another form
 * stays as it is.
 */
#include "pdfboldcopies_p.h"

#include "pdfobjects_p.h"

#include "report/render/syntheticbold.h"

#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

namespace zedirezov::report {

namespace {

// Matched byte for byte, line break included, so a mark spaced otherwise is not found.
const QByteArray CopyMark = "/Span << /ActualText <> >> BDC\n";

// The stream of a content stream object (a dictionary of /Length and /Filter only), inflated.
QByteArray contentStream(QByteArrayView body, bool *ok)
{
    *ok = false;
    const QByteArrayView dictionary = pdfDictionary(body);
    // These keys rule out images and font files, which are deflated too.
    if (pdfDictionaryValue(dictionary, "/Filter") != "/FlateDecode" || dictionary.contains("/Subtype")
        || dictionary.contains("/Length1") || dictionary.contains("/Type"))
        return {};
    qsizetype start = body.indexOf("stream") + 6;
    start += body.sliced(start).startsWith("\r\n") ? 2 : body.sliced(start).startsWith("\n") ? 1 : 0;
    const qsizetype end = body.lastIndexOf("endstream");
    if (end < start)
        return {};
    // qUncompress() wants the inflated size in four big-endian bytes first, which a PDF stream
    // does not have. Four times the deflated size is only a starting guess: 1000 bytes announce
    // 4000.
    char expected[4];
    qToBigEndian<quint32>(quint32(end - start) * 4, expected);
    const QByteArray inflated = qUncompress(QByteArray(expected, 4) + body.sliced(start, end - start).toByteArray());
    *ok = !inflated.isEmpty();
    return inflated;
}

// Whether each font object's face is bold by its name, by its number.
QHash<int, bool> boldByName(const PdfObjects &objects)
{
    static const QRegularExpression bold(QStringLiteral("/BaseFont /[^ \\n/]*(Bold|Heavy|Black)"));
    QHash<int, bool> out;
    for (int number : objects.numbers()) {
        const QByteArrayView body = objects.body(number);
        // "/Type /Font" also begins "/Type /FontDescriptor", so /BaseFont is asked for as well.
        if (body.size() < 2000 && body.contains("/Type /Font") && body.contains("/BaseFont"))
            out.insert(number, bold.match(QString::fromLatin1(body)).hasMatch());
    }
    return out;
}

// One text object from BT to ET holding a copy: the copy out, the rest stroked as well.
QByteArray merged(QByteArrayView text, QByteArrayView fill, const QHash<int, bool> &bold)
{
    // The number in the font's resource name is looked up as its object number: "/F12 40 Tf" means
    // object 12 at size 40.
    static const QRegularExpression font(QStringLiteral("/F(\\d+) ([0-9.]+) Tf"));
    const qsizetype mark = text.indexOf(CopyMark);
    const qsizetype matrix = text.first(mark).lastIndexOf(" Tm\n");
    const qsizetype lineStart = text.first(matrix).lastIndexOf('\n') + 1;
    const qsizetype copyEnd = text.indexOf("EMC\n", mark);
    if (mark < 0 || matrix < 0 || copyEnd < 0)
        return text.toByteArray();
    // The copy goes from the line of its own text matrix to the end of its EMC line; 4 is the
    // length of "EMC\n".
    QByteArray out = text.first(lineStart).toByteArray() + text.sliced(copyEnd + 4).toByteArray();
    const QRegularExpressionMatch m = font.match(QString::fromLatin1(text));
    if (!m.hasMatch() || bold.value(m.captured(1).toInt()))
        return out;
    const double width = m.captured(2).toDouble() * MadeUpBoldStrength;
    // Mode 2 fills and strokes. The stroke has a colour of its own, so the fill's operators are
    // repeated in capitals, which set the stroke colour.
    QByteArray stroke = "2 Tr " + QByteArray::number(width, 'f', 4) + " w\n";
    if (!fill.isEmpty())
        stroke += fill.toByteArray().replace(" cs ", " CS ").replace(" scn", " SCN") + '\n';
    return "q\n" + out.insert(3, stroke) + "Q\n"; // after "BT\n"; q and Q keep the line width and mode
}

QByteArray mergedStream(const QByteArray &content, const QHash<int, bool> &bold)
{
    QByteArray out;
    qsizetype done = 0;
    for (qsizetype mark = content.indexOf(CopyMark); mark >= 0; mark = content.indexOf(CopyMark, done)) {
        const qsizetype begin = content.lastIndexOf("BT\n", mark);
        const qsizetype end = content.indexOf("ET\n", mark);
        // Also stops when there is no BT at all: begin is then -1 and below done, which starts at
        // 0.
        if (begin < done || end < 0)
            break;
        // The fill colour the text is drawn in, as Qt sets it before the text object.
        const qsizetype fillEnd = content.lastIndexOf(" scn\n", begin);
        const qsizetype fillStart = fillEnd < 0 ? -1 : content.lastIndexOf('\n', fillEnd) + 1;
        const QByteArrayView fill = fillEnd < done ? QByteArrayView()
                                                   : QByteArrayView(content).sliced(fillStart, fillEnd + 4 - fillStart);
        out += QByteArrayView(content).sliced(done, begin - done).toByteArray();
        out += merged(QByteArrayView(content).sliced(begin, end + 3 - begin), fill, bold);
        done = end + 3;
    }
    return out + QByteArrayView(content).sliced(done).toByteArray();
}

} // namespace

void mergeBoldCopies(PdfObjects &objects)
{
    QHash<int, bool> bold;
    bool fontsRead = false;
    for (int number : objects.numbers()) {
        bool ok = false;
        const QByteArray content = contentStream(objects.body(number), &ok);
        if (!ok || !content.contains(CopyMark))
            continue;
        // The fonts are looked through once, at the first stream with a mark, so a PDF without
        // copies is spared it.
        if (!std::exchange(fontsRead, true))
            bold = boldByName(objects);
        // The first four bytes are the size qCompress() puts in front; /FlateDecode wants the bare
        // zlib data.
        const QByteArray deflated = qCompress(mergedStream(content, bold)).sliced(4);
        objects.replace(number,
                        "<<\n/Length " + QByteArray::number(deflated.size()) + "\n/Filter /FlateDecode\n>>\nstream\n"
                            + deflated + "\nendstream\n");
    }
}

} // namespace zedirezov::report
