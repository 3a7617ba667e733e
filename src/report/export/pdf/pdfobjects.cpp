/*
 * Splits a PDF into its numbered objects by its cross-reference table and writes it out again with
 * some of them replaced. read() keeps the file's bytes and stores views into them; replace() lays
 * new bodies over these, and body() gives the new one where there is one. writeTo() puts the
 * objects out in their old order, notes where each begins and builds a new table from that. The
 * free functions at the end pick values out of an object's text without a full parser.
 */
#include "pdfobjects_p.h"

#include <QIODevice>
#include <QtEndian>
#include <QMap>

#include <algorithm>

namespace zedirezov::report {

namespace {

// The slash counts too, so that in "/FlateDecode/Length" the name ends where the next key begins.
bool isDelimiter(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']'
        || c == '(' || c == ')';
}

// The offsets of the objects in use, from the table that "startxref" names.
QMap<qsizetype, int> tableOffsets(const QByteArray &pdf, qsizetype *tableStart, QByteArrayView *trailer)
{
    // Keyed by offset, so that going through the map follows the file; read() finds each object's
    // end that way.
    QMap<qsizetype, int> offsets;
    // The last one, as the word may also turn up in a stream's bytes.
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return offsets;
    *tableStart = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
    // A number that cannot be read becomes 0 and is refused here too.
    if (*tableStart <= 0 || *tableStart >= start || !pdf.mid(*tableStart, 4).startsWith("xref"))
        return {};
    const qsizetype trailerAt = pdf.indexOf("trailer", *tableStart);
    if (trailerAt < 0 || trailerAt > start)
        return {};
    *trailer = QByteArrayView(pdf).sliced(trailerAt, start - trailerAt);
    const QList<QByteArray> lines = pdf.mid(*tableStart, trailerAt - *tableStart).split('\n');
    int number = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].trimmed().split(' ');
        if (parts.size() == 2) { // a section: first number and count
            number = parts[0].toInt();
        } else if (parts.size() == 3) {
            if (parts[2] == "n")
                offsets.insert(parts[0].toLongLong(), number);
            // Free entries count as well, or the numbers after them would be off.
            ++number;
        }
    }
    return offsets;
}

// "12 0 R" gives 12; an empty value gives 0, which stands for none.
int reference(QByteArrayView value)
{
    const qsizetype blank = value.indexOf(' ');
    return value.first(blank < 0 ? value.size() : blank).toInt();
}

} // namespace

// Meant for a fresh object, as bodies and order are added to and not cleared. After false, some
// objects may already be in.
bool PdfObjects::read(const QByteArray &pdf)
{
    // The header and the bodies are views into these bytes, so m_pdf must stay unchanged as long
    // as they are used.
    m_pdf = pdf;
    qsizetype tableStart = 0;
    QByteArrayView trailer;
    const QMap<qsizetype, int> offsets = tableOffsets(m_pdf, &tableStart, &trailer);
    if (offsets.isEmpty())
        return false;
    const QByteArrayView all(m_pdf);
    m_header = all.first(offsets.firstKey());
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        // An object reaches to the next one's offset, the last one to the table.
        const qsizetype end = std::next(it) == offsets.cend() ? tableStart : std::next(it).key();
        const QByteArrayView object = all.sliced(it.key(), end - it.key());
        const QByteArray head = QByteArray::number(it.value()) + " 0 obj";
        // The last "endobj", since a stream may hold the same letters.
        const qsizetype close = object.lastIndexOf("endobj");
        if (!object.startsWith(head) || close < 0)
            return false;
        m_bodies.insert(it.value(), object.sliced(head.size(), close - head.size()));
        m_order.append(it.value());
        m_size = std::max(m_size, it.value() + 1);
    }
    m_root = reference(pdfDictionaryValue(trailer, "/Root"));
    m_info = reference(pdfDictionaryValue(trailer, "/Info"));
    return m_root > 0;
}

// A view of a replaced body holds until the same number is replaced again.
QByteArrayView PdfObjects::body(int number) const
{
    auto replaced = m_replaced.constFind(number);
    return replaced != m_replaced.constEnd() ? QByteArrayView(*replaced) : m_bodies.value(number);
}

void PdfObjects::replace(int number, const QByteArray &body)
{
    // An object already known keeps its place in the order; a new one is appended once, however
    // often it is replaced.
    if (!m_bodies.contains(number) && !m_replaced.contains(number))
        m_order.append(number);
    m_replaced.insert(number, body);
    m_size = std::max(m_size, number + 1);
}

bool PdfObjects::writeTo(QIODevice *device) const
{
    qint64 written = 0;
    bool whole = true;
    auto put = [&](QByteArrayView bytes) {
        // After the first short write nothing more is sent, while the count goes on.
        whole = whole && device->write(bytes.data(), bytes.size()) == bytes.size();
        written += bytes.size();
    };
    put(m_header);
    // -1 marks numbers that no object has; the table lists them as free.
    QList<qint64> offsets(m_size, -1);
    for (int number : m_order) {
        offsets[number] = written;
        const QByteArrayView b = body(number);
        put(QByteArray::number(number) + " 0 obj");
        put(b);
        put(b.endsWith('\n') ? QByteArrayView("endobj\n") : QByteArrayView("\nendobj\n"));
    }
    const qint64 table = written;
    QByteArray out = "xref\n0 " + QByteArray::number(m_size) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, the blank before the line break included, because
    // readers work out an entry's place from its number.
    for (int number = 1; number < m_size; ++number) {
        if (offsets[number] >= 0)
            out += QByteArray::number(offsets[number]).rightJustified(10, '0') + " 00000 n \n";
        else
            out += "0000000000 00000 f \n";
    }
    // Only /Size, /Info and /Root are written; other entries of the old trailer are not carried
    // over.
    out += "trailer\n<<\n/Size " + QByteArray::number(m_size) + "\n";
    if (m_info > 0)
        out += "/Info " + QByteArray::number(m_info) + " 0 R\n";
    out += "/Root " + QByteArray::number(m_root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    put(out);
    return whole;
}

// Hex needs no escaping of brackets or backslashes: "A" gives <FEFF0041>.
QByteArray pdfTextString(const QString &text)
{
    QByteArray utf16("\xfe\xff", 2);
    for (QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xff);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArrayView pdfDictionary(QByteArrayView body)
{
    const qsizetype stream = body.indexOf("stream");
    return stream < 0 ? body : body.first(stream);
}

// Looking for /Length in "/Length1 20 /Length 30", the first hit is followed by "1" and passed
// over, and the second gives "30". A value that is an array, a string or a dictionary comes back
// empty. The result is a view into `dictionary`.
QByteArrayView pdfDictionaryValue(QByteArrayView dictionary, QByteArrayView key)
{
    for (qsizetype at = dictionary.indexOf(key); at >= 0; at = dictionary.indexOf(key, at + 1)) {
        qsizetype i = at + key.size();
        if (i < dictionary.size() && !isDelimiter(dictionary[i]))
            continue; // a longer key that starts the same
        while (i < dictionary.size() && (dictionary[i] == ' ' || dictionary[i] == '\n' || dictionary[i] == '\r'))
            ++i;
        // A name's own slash is a delimiter, so it is stepped over before the end is looked for.
        qsizetype end = i + (i < dictionary.size() && dictionary[i] == '/' ? 1 : 0);
        while (end < dictionary.size() && !isDelimiter(dictionary[end]))
            ++end;
        // A reference: "N G R".
        const QByteArrayView rest = dictionary.sliced(end);
        qsizetype r = 0;
        while (r < rest.size() && rest[r] == ' ')
            ++r;
        qsizetype g = r;
        while (g < rest.size() && rest[g] >= '0' && rest[g] <= '9')
            ++g;
        // For "1 0 R" the end is so far after the "1"; the digits and " R" behind it take it to
        // the whole reference.
        if (g > r && rest.sliced(g).startsWith(" R"))
            end += g + 2;
        return dictionary.sliced(i, end - i);
    }
    return {};
}

QList<QRgb> pdfImagePixels(QByteArrayView body, int width, int height)
{
    const qsizetype stream = body.indexOf("stream");
    if (stream < 0 || stream > 512) // an image's dictionary is short; the painted pages' streams are long
        return {};
    const QByteArrayView dictionary = body.first(stream);
    if (pdfDictionaryValue(dictionary, "/Subtype") != "/Image"
        || pdfDictionaryValue(dictionary, "/Width") != QByteArray::number(width)
        || pdfDictionaryValue(dictionary, "/Height") != QByteArray::number(height))
        return {};
    qsizetype start = stream + 6;
    // The line break after "stream" is not part of the data.
    start += body.sliced(start).startsWith("\r\n") ? 2 : body.sliced(start).startsWith("\n") ? 1 : 0;
    const qsizetype end = body.lastIndexOf("endstream");
    if (end < start)
        return {};
    QByteArray data = body.sliced(start, end - start).toByteArray();
    // Widened before multiplying, so that a large image does not overflow an int.
    const qsizetype size = qsizetype(width) * height * 3;
    const QByteArrayView filter = pdfDictionaryValue(dictionary, "/Filter");
    if (filter == "/FlateDecode") {
        char expected[4];
        qToBigEndian<quint32>(quint32(size), expected);
        data = qUncompress(QByteArray(expected, 4) + data);
    } else if (!filter.isEmpty()) {
        return {};
    }
    // More bytes than needed are accepted: raw data still has the line break before "endstream".
    if (data.size() < size)
        return {};
    QList<QRgb> pixels(qsizetype(width) * height);
    // The casts keep bytes above 127 from turning negative; the mask removes the alpha that qRgb()
    // sets.
    for (qsizetype i = 0; i < pixels.size(); ++i)
        pixels[i] = qRgb(uchar(data[i * 3]), uchar(data[i * 3 + 1]), uchar(data[i * 3 + 2])) & 0xffffff;
    return pixels;
}

} // namespace zedirezov::report
