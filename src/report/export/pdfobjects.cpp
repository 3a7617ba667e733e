/*
 * Takes a finished PDF apart into object bodies by number and puts it together again, so that a
 * body may change its length without leaving wrong offsets behind. Reading finds the
 * cross-reference table from the end of the file, cuts the file at the sorted offsets and
 * remembers the order of the pieces. Writing follows that order and notes where each object lands,
 * then builds the table from these notes. The header and the root reference it writes come from
 * the reading, which must therefore go first.
 */
#include "pdfobjects_p.h"

#include <QRegularExpression>

#include <algorithm>

namespace zedirezov::report {

namespace {

// The offsets of the objects in use, from the table that "startxref" names.
QMap<qsizetype, int> tableOffsets(const QByteArray &pdf, qsizetype *tableStart)
{
    // Keyed by offset, so that the map sorts the objects by their place in the file and the next
    // key marks where one ends.
    QMap<qsizetype, int> offsets;
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return offsets;
    *tableStart = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
    if (*tableStart <= 0 || *tableStart >= start || !pdf.mid(*tableStart, 4).startsWith("xref"))
        return {};
    static const QRegularExpression section(QStringLiteral("^(\\d+) (\\d+)\\s*$"));
    const QList<QByteArray> lines = pdf.mid(*tableStart, start - *tableStart).split('\n');
    int number = 0;
    for (qsizetype i = 1; i < lines.size() && !lines[i].startsWith("trailer"); ++i) {
        const QByteArray line = lines[i].trimmed();
        const QList<QByteArray> parts = line.split(' ');
        // After the line "0 3" the three entries below it are objects 0, 1 and 2.
        if (parts.size() == 2) { // a section: first number and count
            number = parts[0].toInt();
        } else if (parts.size() == 3) {
            if (parts[2] == "n")
                offsets.insert(parts[0].toLongLong(), number);
            // Free entries count as well, or the objects behind them would get numbers too low.
            ++number;
        }
    }
    return offsets;
}

int trailerReference(const QByteArray &trailer, const QByteArray &key)
{
    return pdfDictionaryValue(trailer, key).split(' ').value(0).toInt();
}

} // namespace

bool PdfObjects::read(const QByteArray &pdf)
{
    qsizetype tableStart = 0;
    const QMap<qsizetype, int> offsets = tableOffsets(pdf, &tableStart);
    if (offsets.isEmpty())
        return false;
    m_header = pdf.left(offsets.firstKey());
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        const qsizetype end = std::next(it) == offsets.cend() ? tableStart : std::next(it).key();
        const QByteArray object = pdf.mid(it.key(), end - it.key());
        const QByteArray head = QByteArray::number(it.value()) + " 0 obj";
        // The last "endobj", since a stream's data may contain the same word.
        const qsizetype close = object.lastIndexOf("endobj");
        if (!object.startsWith(head) || close < 0)
            return false;
        m_bodies.insert(it.value(), object.mid(head.size(), close - head.size()));
        m_order.append(it.value());
    }
    const QByteArray trailer = pdf.mid(pdf.indexOf("trailer", tableStart));
    m_root = trailerReference(trailer, "/Root");
    m_info = trailerReference(trailer, "/Info");
    return m_root > 0;
}

QByteArray PdfObjects::body(int number) const
{
    return m_bodies.value(number);
}

void PdfObjects::replace(int number, const QByteArray &body)
{
    // A known number keeps its place in the order; listing it again would write the object twice.
    if (!m_bodies.contains(number))
        m_order.append(number);
    m_bodies.insert(number, body);
}

int PdfObjects::add(const QByteArray &body)
{
    const int number = m_bodies.isEmpty() ? 1 : m_bodies.lastKey() + 1;
    replace(number, body);
    return number;
}

QByteArray PdfObjects::write() const
{
    QByteArray out = m_header;
    QMap<int, qsizetype> offsets;
    for (int number : m_order) {
        offsets.insert(number, out.size());
        const QByteArray &b = m_bodies[number];
        out += QByteArray::number(number) + " 0 obj" + b;
        if (!b.endsWith('\n'))
            out += '\n';
        out += "endobj\n";
    }
    // One more than the highest number, as object 0 counts too: with objects 1, 2 and 5 the size
    // is 6, and 3 and 4 are written as free entries.
    const int size = m_bodies.isEmpty() ? 1 : m_bodies.lastKey() + 1;
    const qsizetype table = out.size();
    // The blank before the line break brings each entry to the 20 bytes the format demands.
    out += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (int number = 1; number < size; ++number) {
        if (offsets.contains(number))
            out += QByteArray::number(offsets[number]).rightJustified(10, '0') + " 00000 n \n";
        else
            out += "0000000000 00000 f \n";
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(size) + "\n";
    if (m_info > 0)
        out += "/Info " + QByteArray::number(m_info) + " 0 R\n";
    out += "/Root " + QByteArray::number(m_root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

QByteArray pdfTextString(const QString &text)
{
    // "A" becomes <FEFF0041>; in hex no parenthesis or backslash needs escaping.
    QByteArray utf16("\xfe\xff", 2);
    for (QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xff);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray pdfDictionaryValue(const QByteArray &dictionary, const QByteArray &key)
{
    // The lookahead keeps a key from matching the start of a longer one. The reference is tried
    // first, or "12 0 R" would give only "12".
    const QRegularExpression pattern(QRegularExpression::escape(QString::fromLatin1(key))
                                     + QStringLiteral("(?![A-Za-z0-9])\\s*(\\d+ \\d+ R|/?[^\\s/<>\\[\\]()]+)"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(dictionary));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

} // namespace zedirezov::report
