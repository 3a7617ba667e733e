#include "truetypesubset_p.h"

#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zedirezov::report {

namespace {

quint16 u16(const QByteArray &table, int at)
{
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}

qint16 s16(const QByteArray &table, int at)
{
    return qint16(u16(table, at));
}

void put16(QByteArray &out, int value)
{
    out += char((value >> 8) & 0xff);
    out += char(value & 0xff);
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, int(value >> 16));
    put16(out, int(value & 0xffff));
}

// One of the face's names (1 family, 2 style, 6 PostScript) from its 'name' table, Windows'
// UTF-16 or Macintosh's Latin-1.
QString nameOf(const QByteArray &name, int id)
{
    const int count = u16(name, 2);
    const int strings = u16(name, 4);
    for (int i = 0; i < count; ++i) {
        const int record = 6 + i * 12;
        const int platform = u16(name, record);
        const int length = u16(name, record + 8);
        const int at = strings + u16(name, record + 10);
        if (u16(name, record + 6) != id || at + length > name.size())
            continue;
        if (platform == 3 || platform == 0) {
            QString out;
            for (int k = 0; k + 1 < length; k += 2)
                out += QChar(u16(name, at + k));
            return out;
        }
        if (platform == 1)
            return QString::fromLatin1(name.constData() + at, length);
    }
    return {};
}

// A 'name' table of the family, style, full and PostScript names only, in Windows' UTF-16:
// the face's own holds its licence, often tens of kilobytes, in every file again.
QByteArray shortNameTable(const QString &family, const QString &style, const QString &postscript)
{
    const QList<std::pair<int, QString>> names{{1, family}, {2, style}, {4, family + u' ' + style}, {6, postscript}};
    QByteArray records, strings;
    for (const auto &[id, text] : names) {
        for (int v : {3, 1, 0x409, id})
            put16(records, v);
        put16(records, int(text.size() * 2));
        put16(records, int(strings.size()));
        for (QChar c : text)
            put16(strings, c.unicode());
    }
    QByteArray table;
    put16(table, 0);
    put16(table, int(names.size()));
    put16(table, 6 + int(records.size()));
    return table + records + strings;
}

// A PDF name may hold no blank, delimiter or character beyond ASCII.
QString cleanName(const QString &name)
{
    QString out;
    for (QChar c : name) {
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && !QStringLiteral("()<>[]{}/%#").contains(c))
            out += c;
    }
    return out;
}

struct Point
{
    int x;
    int y;
    bool on;
};

// The face's units are pixels of the font at its units per em; TrueType's y goes up.
Point point(const QPointF &p, bool on)
{
    return {int(std::lround(p.x())), int(std::lround(-p.y())), on};
}

// A cubic segment from p0 as quadratic ones: one where the cubic is a raised quadratic (as
// Qt gives TrueType outlines), else the halves of the cubic in turn.
void addCubic(QList<Point> &contour, QPointF p0, QPointF c1, QPointF c2, QPointF p3, int depth)
{
    const QPointF q1 = p0 + 1.5 * (c1 - p0);
    const QPointF q2 = p3 + 1.5 * (c2 - p3);
    if (depth >= 5 || QLineF(q1, q2).length() <= 2.0) {
        contour.append(point((q1 + q2) / 2, false));
        contour.append(point(p3, true));
        return;
    }
    const QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
    const QPointF ab = (a + b) / 2, bc = (b + c) / 2, mid = (ab + bc) / 2;
    addCubic(contour, p0, a, ab, mid, depth + 1);
    addCubic(contour, mid, bc, c, p3, depth + 1);
}

QList<QList<Point>> contoursOf(const QPainterPath &path)
{
    QList<QList<Point>> contours;
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            contours.append({point(e, true)});
        } else if (e.isLineTo() && !contours.isEmpty()) {
            contours.last().append(point(e, true));
        } else if (e.isCurveTo() && !contours.isEmpty() && i + 2 < path.elementCount()) {
            addCubic(contours.last(), last, e, path.elementAt(i + 1), path.elementAt(i + 2), 0);
            i += 2;
        }
        last = path.elementAt(i);
    }
    for (QList<Point> &contour : contours) { // closed back to its start, which TrueType implies
        while (contour.size() > 1 && contour.last().on && contour.last().x == contour.first().x
               && contour.last().y == contour.first().y)
            contour.removeLast();
    }
    contours.removeIf([](const QList<Point> &contour) { return contour.size() < 2; });
    return contours;
}

// One coordinate's flags and bytes: short with its sign in the flag, the same as before, or long.
void encode(int delta, int shortBit, int sameBit, quint8 *flag, QByteArray &bytes)
{
    if (delta == 0) {
        *flag |= sameBit;
    } else if (delta > -256 && delta < 256) {
        *flag |= shortBit | (delta > 0 ? sameBit : 0);
        bytes += char(std::abs(delta));
    } else {
        put16(bytes, delta);
    }
}

QByteArray simpleGlyph(const QList<QList<Point>> &contours, int *left)
{
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    for (const QList<Point> &contour : contours) {
        for (const Point &p : contour) {
            xMin = std::min(xMin, p.x), yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x), yMax = std::max(yMax, p.y);
        }
    }
    QByteArray out;
    put16(out, int(contours.size()));
    for (int v : {xMin, yMin, xMax, yMax})
        put16(out, v);
    int end = -1;
    for (const QList<Point> &contour : contours)
        put16(out, end += int(contour.size()));
    put16(out, 0); // no instructions
    QByteArray flags, xs, ys;
    int x = 0, y = 0;
    for (const QList<Point> &contour : contours) {
        for (const Point &p : contour) {
            quint8 flag = p.on ? 1 : 0;
            encode(p.x - x, 0x02, 0x10, &flag, xs);
            encode(p.y - y, 0x04, 0x20, &flag, ys);
            flags += char(flag);
            x = p.x, y = p.y;
        }
    }
    out += flags + xs + ys;
    while (out.size() % 4)
        out += '\0';
    *left = xMin;
    return out;
}

quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? uchar(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

QByteArray headTable(const TrueTypeFace &face)
{
    QByteArray head;
    put32(head, 0x00010000); // version
    put32(head, 0x00010000); // font revision
    put32(head, 0);          // checksum adjustment, set when the file is whole
    put32(head, 0x5F0F3CF5);
    put16(head, 0x0003); // baseline at 0, left side bearing at x 0
    put16(head, face.unitsPerEm());
    head += QByteArray(16, '\0'); // created, modified: none, so that the file is the same every time
    for (int v : {face.box().left(), face.box().top(), face.box().right(), face.box().bottom()})
        put16(head, v);
    put16(head, 0); // mac style
    put16(head, 8); // lowest readable size
    put16(head, 2); // direction hint
    put16(head, 1); // long offsets in loca
    put16(head, 0);
    return head;
}

QByteArray hheaTable(const TrueTypeFace &face, const QList<TrueTypeGlyph> &glyphs)
{
    int widest = 0;
    for (const TrueTypeGlyph &g : glyphs)
        widest = std::max(widest, g.advance);
    QByteArray hhea;
    put32(hhea, 0x00010000);
    put16(hhea, face.ascent());
    put16(hhea, face.descent());
    put16(hhea, 0); // line gap
    put16(hhea, widest);
    put16(hhea, face.box().left()); // least left side bearing
    put16(hhea, 0);
    put16(hhea, face.box().right());
    put16(hhea, 1); // caret upright
    put16(hhea, 0);
    hhea += QByteArray(12, '\0'); // caret offset, reserved, metric data format
    put16(hhea, int(glyphs.size()));
    return hhea;
}

QByteArray maxpTable(const QList<TrueTypeGlyph> &glyphs)
{
    int points = 0, contours = 0;
    for (const TrueTypeGlyph &g : glyphs) {
        const int n = s16(g.outline, 0);
        if (n > 0) {
            contours = std::max(contours, n);
            points = std::max(points, int(u16(g.outline, 10 + 2 * (n - 1))) + 1);
        }
    }
    QByteArray maxp;
    put32(maxp, 0x00010000);
    put16(maxp, int(glyphs.size()));
    put16(maxp, points);
    put16(maxp, contours);
    put16(maxp, 0);
    put16(maxp, 0);
    put16(maxp, 2); // zones
    maxp += QByteArray(16, '\0');
    return maxp;
}

QByteArray postTable(const TrueTypeFace &face)
{
    QByteArray post;
    put32(post, 0x00030000); // no glyph names
    put32(post, quint32(qint32(std::lround(face.italicAngle() * 65536))));
    put16(post, -face.unitsPerEm() / 10);
    put16(post, face.unitsPerEm() / 20);
    post += QByteArray(20, '\0');
    return post;
}

// The tables in the order of their tags, behind the directory that names them.
QByteArray sfnt(const QList<std::pair<QByteArray, QByteArray>> &tables)
{
    const int count = int(tables.size());
    int power = 1, log = 0;
    while (power * 2 <= count)
        power *= 2, ++log;
    QByteArray file;
    put32(file, 0x00010000);
    put16(file, count);
    put16(file, power * 16);
    put16(file, log);
    put16(file, count * 16 - power * 16);
    quint32 offset = quint32(12 + 16 * count);
    QByteArray data;
    for (const auto &[tag, table] : tables) {
        file += tag;
        put32(file, checksum(table));
        put32(file, offset + quint32(data.size()));
        put32(file, quint32(table.size()));
        data += table;
        while (data.size() % 4)
            data += '\0';
    }
    file += data;
    return file;
}

} // namespace

std::shared_ptr<TrueTypeFace> TrueTypeFace::of(const QRawFont &font)
{
    static std::mutex mutex;
    static QHash<QByteArray, std::shared_ptr<TrueTypeFace>> faces; // looked up, never listed
    const QByteArray head = font.fontTable("head");
    if (head.size() < 54)
        return nullptr;
    // The face itself, whatever family or weight was asked of it: its names and headers.
    const QByteArray key = font.fontTable("name") + head + font.fontTable("OS/2") + font.fontTable("hhea")
        + font.fontTable("maxp");
    std::lock_guard lock(mutex);
    auto found = faces.constFind(key);
    if (found != faces.constEnd())
        return *found;
    auto face = std::make_shared<TrueTypeFace>();
    if (!face->read(font))
        face.reset();
    faces.insert(key, face);
    return face;
}

bool TrueTypeFace::read(const QRawFont &font)
{
    const QByteArray head = font.fontTable("head");
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() >= 10 && (u16(os2, 8) & 0x020f) == 0x0002) // restricted licence: may not be embedded
        return false;
    m_unitsPerEm = u16(head, 18);
    if (m_unitsPerEm < 16)
        return false;
    m_box = QRect(QPoint(s16(head, 36), s16(head, 38)), QPoint(s16(head, 40), s16(head, 42)));
    // The face's own metrics in its units, not those of a size, which FreeType rounds to pixels.
    const QByteArray hhea = font.fontTable("hhea");
    const double scale = m_unitsPerEm / font.pixelSize();
    m_ascent = hhea.size() >= 8 ? s16(hhea, 4) : int(std::lround(font.ascent() * scale));
    m_descent = hhea.size() >= 8 ? s16(hhea, 6) : -int(std::lround(font.descent() * scale));
    const QByteArray post = font.fontTable("post");
    if (post.size() >= 8)
        m_italicAngle = qint32(qFromBigEndian<quint32>(post.constData() + 4)) / 65536.0;
    const QByteArray name = font.fontTable("name");
    m_postscriptName = cleanName(nameOf(name, 6));
    if (m_postscriptName.isEmpty())
        m_postscriptName = cleanName(font.familyName() + font.styleName());
    const QString family = nameOf(name, 1);
    const QString style = nameOf(name, 2);
    m_name = shortNameTable(family.isEmpty() ? font.familyName() : family,
                            style.isEmpty() ? QStringLiteral("Regular") : style, m_postscriptName);
    m_os2 = os2;
    return !m_postscriptName.isEmpty();
}

TrueTypeGlyph TrueTypeFace::glyph(const QRawFont &unitFont, quint32 index)
{
    {
        std::lock_guard lock(m_mutex);
        auto found = m_glyphs.constFind(index);
        if (found != m_glyphs.constEnd())
            return *found;
    }
    TrueTypeGlyph out;
    const QList<QList<Point>> contours = contoursOf(unitFont.pathForGlyph(index));
    if (!contours.isEmpty() && contours.size() < 0x7fff)
        out.outline = simpleGlyph(contours, &out.left);
    const QList<QPointF> advances = unitFont.advancesForGlyphIndexes(QList<quint32>{index}, QRawFont::UseDesignMetrics);
    out.advance = advances.isEmpty() ? 0 : int(std::lround(advances.first().x()));
    std::lock_guard lock(m_mutex);
    m_glyphs.insert(index, out);
    return out;
}

QByteArray trueTypeFile(const TrueTypeFace &face, const QList<TrueTypeGlyph> &glyphs)
{
    QByteArray glyf, loca, hmtx;
    for (const TrueTypeGlyph &g : glyphs) {
        put32(loca, quint32(glyf.size()));
        glyf += g.outline;
        put16(hmtx, g.advance);
        put16(hmtx, g.outline.isEmpty() ? 0 : g.left);
    }
    put32(loca, quint32(glyf.size()));
    // The tables in the order of their tags (capitals first); the face's own names and
    // metrics as QPdfWriter carried them too.
    QList<std::pair<QByteArray, QByteArray>> tables;
    if (!face.os2Table().isEmpty())
        tables.append({"OS/2", face.os2Table()});
    tables += {{"glyf", glyf}, {"head", headTable(face)},  {"hhea", hheaTable(face, glyphs)}, {"hmtx", hmtx},
               {"loca", loca}, {"maxp", maxpTable(glyphs)}};
    if (!face.nameTable().isEmpty())
        tables.append({"name", face.nameTable()});
    tables.append({"post", postTable(face)});
    QByteArray file = sfnt(tables);
    // The head table's checksum adjustment makes the whole file's sum 0xB1B0AFBA.
    const int headEntry = face.os2Table().isEmpty() ? 1 : 2;
    const qsizetype headAt = qFromBigEndian<quint32>(file.constData() + 12 + 16 * headEntry + 8);
    qToBigEndian<quint32>(0xB1B0AFBA - checksum(file), file.data() + headAt + 8);
    return file;
}

} // namespace zedirezov::report
