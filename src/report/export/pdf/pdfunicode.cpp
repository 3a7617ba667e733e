#include "report/export/pdf/pdfpainter.h"

#include <QFont>
#include <QHash>
#include <QRawFont>

#include <mutex>

namespace zedirezov::report {

namespace {

bool isRadical(char32_t c)
{
    return c >= 0x2E80 && c <= 0x2FDF; // CJK Radicals Supplement, Kangxi Radicals
}

// The ideograph each radical stands for where a Chinese face draws the two with one glyph
// (⼀ and 一, ⺠ and 民), from that face's own character map; Kangxi radicals a face does
// not share fall back to their compatibility decomposition.
QHash<char32_t, char32_t> radicalIdeographs()
{
    QHash<char32_t, char32_t> out;
    const QRawFont face = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    if (face.isValid() && face.familyName() == u"Noto Sans CJK SC") {
        QString ideographs;
        for (char32_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs += QChar(char16_t(c));
        QString radicals;
        for (char32_t c = 0x2E80; c <= 0x2FDF; ++c)
            radicals += QChar(char16_t(c));
        const QList<quint32> ideographGlyphs = face.glyphIndexesForString(ideographs);
        const QList<quint32> radicalGlyphs = face.glyphIndexesForString(radicals);
        QHash<quint32, char32_t> byGlyph;
        for (qsizetype i = ideographGlyphs.size() - 1; i >= 0; --i) {
            if (ideographGlyphs[i])
                byGlyph.insert(ideographGlyphs[i], char32_t(0x4E00 + i));
        }
        for (qsizetype i = 0; i < radicalGlyphs.size(); ++i) {
            if (const char32_t c = byGlyph.value(radicalGlyphs[i]))
                out.insert(char32_t(0x2E80 + i), c);
        }
    }
    for (char32_t c = 0x2F00; c <= 0x2FD5; ++c) {
        const QString folded = QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_KC);
        if (!out.contains(c) && folded.size() == 1 && !isRadical(folded[0].unicode()))
            out.insert(c, folded[0].unicode());
    }
    return out;
}

const QHash<char32_t, char32_t> &ideographOfRadical()
{
    static QHash<char32_t, char32_t> map;
    static std::once_flag once;
    std::call_once(once, [] { map = radicalIdeographs(); });
    return map;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Rewrites a destination <XXXX> at `at` (the '<') when it holds a radical: four digits for four.
void mendToken(QByteArray &pdf, qsizetype at)
{
    if (at + 5 >= pdf.size() || pdf[at + 5] != '>')
        return;
    char32_t c = 0;
    for (int i = 1; i <= 4; ++i) {
        const int d = hexDigit(pdf[at + i]);
        if (d < 0)
            return;
        c = c * 16 + char32_t(d);
    }
    const char32_t ideograph = isRadical(c) ? ideographOfRadical().value(c) : 0;
    if (ideograph)
        pdf.replace(at + 1, 4, QByteArray::number(uint(ideograph), 16).toUpper().rightJustified(4, '0'));
}

// The destinations of one bfchar or bfrange section from `from` to `to`: in a bfchar section
// every second code, in a bfrange section every third or all those inside brackets.
void mendSection(QByteArray &pdf, qsizetype from, qsizetype to, bool ranges)
{
    int position = 0; // of the code in its entry
    bool inArray = false;
    for (qsizetype i = from; i < to; ++i) {
        if (pdf[i] == '[') {
            inArray = true;
        } else if (pdf[i] == ']') {
            inArray = false;
            position = 0;
        } else if (pdf[i] == '<') {
            if (inArray || position == (ranges ? 2 : 1))
                mendToken(pdf, i);
            if (!inArray)
                position = (position + 1) % (ranges ? 3 : 2);
        }
    }
}

void mendMap(QByteArray &pdf, qsizetype start, qsizetype end)
{
    for (const bool ranges : {false, true}) {
        const QByteArray begin = ranges ? "beginbfrange" : "beginbfchar";
        const QByteArray finish = ranges ? "endbfrange" : "endbfchar";
        for (qsizetype at = pdf.indexOf(begin, start); at >= 0 && at < end; at = pdf.indexOf(begin, at + 1)) {
            const qsizetype stop = pdf.indexOf(finish, at);
            if (stop < 0 || stop > end)
                break;
            mendSection(pdf, at + begin.size(), stop, ranges);
        }
    }
}

} // namespace

void mendUnicodeMaps(QByteArray &pdf)
{
    for (qsizetype at = pdf.indexOf("/CMapName /Adobe-Identity-UCS"); at >= 0;
         at = pdf.indexOf("/CMapName /Adobe-Identity-UCS", at + 1)) {
        const qsizetype end = pdf.indexOf("endcmap", at);
        if (end < 0)
            return;
        mendMap(pdf, at, end);
    }
}

} // namespace zedirezov::report
