/*
 * Collects the faces and glyphs a PDF's text uses and writes each face as an embedded TrueType
 * subset. While pages are made, faceOf() and cid() hand out numbers by first use and name() notes
 * the text behind a CID; writeTo() then turns what was gathered into font objects. A CID is at
 * once the glyph's place in its face's list, in the width array and in the subset file, so the
 * order of that list must not change once a CID is given out.
 */
#include "pdffaces_p.h"

#include "pdfobjects_p.h"

#include <cmath>

namespace zedirezov::report {

namespace {

// At most three decimals, without trailing zeros: 0.5 gives "0.500" and then "0.5". The loop asks
// for a point first, so that 500 loses ".000" but not its own zeros. A tiny negative value would
// leave "-0", which becomes "0".
QByteArray number(double value)
{
    QByteArray out = QByteArray::number(value, 'f', 3);
    while (out.contains('.') && (out.endsWith('0') || out.endsWith('.')))
        out.chop(1);
    return out == "-0" ? QByteArray("0") : out;
}

QByteArray reference(int number)
{
    return QByteArray::number(number) + " 0 R";
}

// A whole stream object's body. `dictionary` holds further entries, each ending in a line break,
// or nothing; /Length counts the deflated bytes.
QByteArray stream(const QByteArray &dictionary, const QByteArray &data)
{
    const QByteArray deflated = qCompress(data).sliced(4);
    return "\n<<\n" + dictionary + "/Length " + QByteArray::number(deflated.size())
        + "\n/Filter /FlateDecode\n>>\nstream\n" + deflated + "\nendstream\n";
}

// The six capitals before the name of a subset, from the glyphs it holds: the same subset
// is named the same each time.
QByteArray subsetTag(const QString &name, const QList<TrueTypeGlyph> &glyphs)
{
    // A 32-bit FNV-1a hash, whose multiplication is meant to wrap. It depends on the bytes alone
    // and not on a seed of the process, as qHash() may.
    quint32 hash = 2166136261u;
    auto mix = [&](const QByteArray &bytes) {
        for (char c : bytes)
            hash = (hash ^ uchar(c)) * 16777619u;
    };
    mix(name.toLatin1());
    for (const TrueTypeGlyph &g : glyphs)
        mix(g.outline + QByteArray::number(g.advance));
    QByteArray tag;
    // Base 26, lowest digit first: a hash of 27 gives "BBAAAA".
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    return tag + '+';
}

// Four digits for each UTF-16 unit: "A" gives 0041, and a character beyond U+FFFF gives its two
// surrogates, eight digits.
QByteArray utf16Hex(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return out;
}

QByteArray toUnicode(const QMap<int, QString> &text)
{
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // The map is sorted by CID, so the same text gives the same bytes.
    QList<std::pair<int, QString>> entries;
    for (auto it = text.cbegin(); it != text.cend(); ++it)
        entries.append({it.key(), it.value()});
    // A bfchar block may hold 100 entries at most: 250 entries make blocks of 100, 100 and 50.
    for (qsizetype from = 0; from < entries.size(); from += 100) {
        const qsizetype count = std::min<qsizetype>(100, entries.size() - from);
        map += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = from; i < from + count; ++i)
            map += '<' + QByteArray::number(entries[i].first, 16).toUpper().rightJustified(4, '0') + "> <"
                + utf16Hex(entries[i].second) + ">\n";
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace

// Remembers a refusal too. It gives the face no number, so asking does not change the file.
bool PdfFaces::embeds(const QRawFont &font)
{
    auto known = m_embeds.constFind(font);
    if (known != m_embeds.constEnd())
        return *known;
    const bool embeddable = TrueTypeFace::of(font) != nullptr;
    m_embeds.insert(font, embeddable);
    return embeddable;
}

// Looks up the font first, then the TrueTypeFace behind it, so that fonts with the same face share
// one number and one subset. The -1 of a face that cannot be embedded is kept as well.
int PdfFaces::faceOf(const QRawFont &font)
{
    auto known = m_byFont.constFind(font);
    if (known != m_byFont.constEnd())
        return *known;
    const std::shared_ptr<TrueTypeFace> face = TrueTypeFace::of(font);
    int index = -1;
    if (face) {
        auto same = m_byFace.constFind(face.get());
        if (same != m_byFace.constEnd()) {
            index = *same;
        } else {
            Face added{face, font, {}, {}, {}};
            // At this size one pixel is one font unit, so the glyphs are taken in the units that
            // advance() divides by.
            added.unitFont.setPixelSize(face->unitsPerEm());
            index = int(m_faces.size());
            m_faces.append(added);
            // The bare pointer can serve as a key because the Face just added keeps the object
            // alive.
            m_byFace.insert(face.get(), index);
            cid(index, 0); // glyph 0 first, as a TrueType file has it
        }
    }
    m_byFont.insert(font, index);
    return index;
}

// `face` must be a number faceOf() gave, not -1. A new glyph takes the next free place, so the
// CIDs have no gaps.
int PdfFaces::cid(int face, quint32 glyph)
{
    Face &f = m_faces[face];
    auto known = f.cids.constFind(glyph);
    if (known != f.cids.constEnd())
        return *known;
    const int cid = int(f.glyphs.size());
    f.glyphs.append(f.face->glyph(f.unitFont, glyph));
    f.cids.insert(glyph, cid);
    return cid;
}

void PdfFaces::name(int face, int cid, const QString &text)
{
    if (!m_faces[face].text.contains(cid))
        m_faces[face].text.insert(cid, text);
}

// With 2048 units per em, an advance of 1024 gives 500.
double PdfFaces::advance(int face, int cid) const
{
    const Face &f = m_faces[face];
    return f.glyphs[cid].advance * 1000.0 / f.face->unitsPerEm();
}

// To be called when all glyphs have their CIDs, as later ones would be missing from the file. Each
// face takes five numbers in a row: from 20, face 0 has 20 to 24 and face 1 has 25 to 29.
void PdfFaces::writeTo(PdfObjects &objects, int first) const
{
    for (int i = 0; i < m_faces.size(); ++i) {
        const int at = fontNumber(first, i);
        const Face &f = m_faces[i];
        const double scale = 1000.0 / f.face->unitsPerEm();
        const QByteArray name = '/' + subsetTag(f.face->postscriptName(), f.glyphs)
            + f.face->postscriptName().toLatin1();
        // Identity-H reads the text as two-byte codes that are the CIDs themselves.
        objects.replace(at,
                        "\n<<\n/Type /Font\n/Subtype /Type0\n/BaseFont " + name
                            + "\n/Encoding /Identity-H\n/DescendantFonts [" + reference(at + 1) + "]\n/ToUnicode "
                            + reference(at + 4) + "\n>>\n");
        QByteArray widths;
        // One width for each CID from 0 on, which the single /W range below relies on.
        for (int cid = 0; cid < f.glyphs.size(); ++cid)
            widths += (cid ? " " : "") + number(advance(i, cid));
        objects.replace(
            at + 1,
            "\n<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont " + name
                + "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n/FontDescriptor "
                + reference(at + 2) + "\n/CIDToGIDMap /Identity\n/W [0 [" + widths + "]]\n>>\n");
        // The ascent as the capital height too, as QPdfWriter has it, so that readers box the words as before.
        const QRect box = f.face->box();
        objects.replace(
            at + 2,
            "\n<<\n/Type /FontDescriptor\n/FontName " + name + "\n/Flags 4\n/FontBBox [" + number(box.left() * scale)
                + ' ' + number(box.top() * scale) + ' ' + number(box.right() * scale) + ' '
                + number(box.bottom() * scale) + "]\n/ItalicAngle " + number(f.face->italicAngle()) + "\n/Ascent "
                + number(f.face->ascent() * scale) + "\n/Descent " + number(f.face->descent() * scale) + "\n/CapHeight "
                + number(f.face->ascent() * scale) + "\n/StemV 80\n/FontFile2 " + reference(at + 3) + "\n>>\n");
        // The glyphs go in by CID, so /CIDToGIDMap /Identity holds. /Length1 is the font file's
        // size before deflating.
        const QByteArray file = trueTypeFile(*f.face, f.glyphs);
        objects.replace(at + 3, stream("/Length1 " + QByteArray::number(file.size()) + '\n', file));
        objects.replace(at + 4, stream({}, toUnicode(f.text)));
    }
}

} // namespace zedirezov::report
