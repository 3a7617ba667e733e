/*
 * Turns a memo's tagged source into plain text plus spans of equal format, and works out the font
 * and baseline of such a span. The parser gathers raw source until a format tag comes, then
 * expands it and stores it under the format the open tags give at that point. Only after that does
 * the tag change the state, so this order decides which text a tag affects.
 */
#include "htmltext_p.h"

#include <QRegularExpression>

#include <cmath>

namespace zedirezov::report {

namespace {

// A colour as the tags write it: a name ("blue", Delphi's "clBlue") or "#RRGGBB".
QColor tagColor(QString value)
{
    if (value.startsWith(QLatin1StringView("cl"), Qt::CaseInsensitive) && value.size() > 2)
        value = value.mid(2);
    QColor color = QColor::fromString(value);
    // Six digits without the hash, such as FF0000, get a second try.
    if (!color.isValid() && value.size() == 6)
        color = QColor::fromString(u'#' + value);
    return color;
}

// The attributes of a tag: name = value, "value" or 'value'.
QList<std::pair<QString, QString>> tagAttributes(const QString &text)
{
    static const QRegularExpression attribute(QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    QList<std::pair<QString, QString>> out;
    for (const QRegularExpressionMatch &m : attribute.globalMatch(text)) {
        // Only one of the three alternatives matches and the other captures are empty, so joining
        // them gives the value.
        const QString value = m.captured(2) + m.captured(3) + m.captured(4);
        out.append({m.captured(1).toLower(), value});
    }
    return out;
}

// The open tags while the text is read; the format of the text at this point.
class TagState
{
public:
    void apply(const QString &name, bool closing, const QString &attributes);
    TagFormat format() const;

private:
    int m_bold = 0, m_italic = 0, m_underline = 0, m_strike = 0, m_sup = 0, m_sub = 0;
    QList<TagFormat> m_fonts; // each <font> with what it sets
};

void TagState::apply(const QString &name, bool closing, const QString &attributes)
{
    const int step = closing ? -1 : 1;
    // Stops at 0, or a stray closing tag would cancel the next opening one: in "</b><b>x" the x
    // has to be bold.
    auto count = [&](int &n) { n = std::max(0, n + step); };
    if (name == u"b")
        count(m_bold);
    else if (name == u"i")
        count(m_italic);
    else if (name == u"u")
        count(m_underline);
    else if (name == u"s" || name == u"strike")
        count(m_strike);
    else if (name == u"sup")
        count(m_sup);
    else if (name == u"sub")
        count(m_sub);
    else if (name == u"font" && closing) {
        if (!m_fonts.isEmpty())
            m_fonts.removeLast();
    } else if (name == u"font") {
        // Starts from the enclosing font, so the last entry is complete and format() needs no
        // other. Unusable values keep what was inherited; size 12 gives 12 * 96 / 72 = 16 pixels.
        TagFormat f = m_fonts.isEmpty() ? TagFormat() : m_fonts.last();
        for (const auto &[key, value] : tagAttributes(attributes)) {
            if (key == u"color" && tagColor(value).isValid())
                f.color = tagColor(value);
            else if (key == u"size" && value.toDouble() > 0) // in points, as a memo's font
                f.pixelSize = std::max(1, int(std::lround(value.toDouble() * 96 / 72)));
            else if (key == u"face" && !value.trimmed().isEmpty())
                f.family = value.trimmed();
        }
        // Added even when no attribute was usable, so that the closing tag removes its own entry.
        m_fonts.append(f);
    }
}

TagFormat TagState::format() const
{
    TagFormat f = m_fonts.isEmpty() ? TagFormat() : m_fonts.last();
    f.bold = m_bold > 0;
    f.italic = m_italic > 0;
    f.underline = m_underline > 0;
    f.strikeOut = m_strike > 0;
    // Superscript wins while both are open.
    f.shift = m_sup > 0 ? 1 : m_sub > 0 ? -1 : 0;
    return f;
}

bool isFormatTag(const QString &name)
{
    static const QStringList names{QStringLiteral("b"),   QStringLiteral("i"),      QStringLiteral("u"),
                                   QStringLiteral("s"),   QStringLiteral("strike"), QStringLiteral("sub"),
                                   QStringLiteral("sup"), QStringLiteral("font")};
    return names.contains(name);
}

int pixelSizeOf(const QFont &font)
{
    // A font set in points has a pixel size of -1; 10 points become 13 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96 / 72));
}

} // namespace

QFont TagFormat::font(const QFont &base) const
{
    QFont f = base;
    if (!family.isEmpty())
        f.setFamily(family);
    // Flags are only switched on: a memo whose own font is bold stays bold outside the tags.
    if (bold)
        f.setBold(true);
    if (italic)
        f.setItalic(true);
    if (underline)
        f.setUnderline(true);
    if (strikeOut)
        f.setStrikeOut(true);
    const int size = pixelSize > 0 ? pixelSize : pixelSizeOf(base);
    // Raised or lowered text has two thirds of the size: 16 pixels become 11.
    f.setPixelSize(shift ? std::max(1, int(std::lround(size * 2.0 / 3))) : size);
    return f;
}

double TagFormat::baselineShift(const QFont &base) const
{
    const int size = pixelSize > 0 ? pixelSize : pixelSizeOf(base);
    // Measured from the full size, not the reduced one: at 15 pixels, 5 up or 3 down.
    return shift > 0 ? size / 3.0 : shift < 0 ? -size / 5.0 : 0;
}

QString normalLineEnds(QString text)
{
    // The pair goes first, or CR LF would become two breaks.
    return text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")).replace(u'\r', u'\n');
}

MemoText parseHtmlTags(const QString &source, const QList<std::pair<qsizetype, qsizetype>> &expressions,
                       const std::function<QString(const QString &)> &expand)
{
    static const QRegularExpression tag(QStringLiteral(R"re(<(/?)([A-Za-z]+)\b([^<>]*)>)re"));
    MemoText out;
    TagState state;
    QString raw;
    auto flush = [&] {
        const QString text = normalLineEnds(expand(raw));
        raw.clear();
        if (text.isEmpty())
            return;
        const TagFormat format = state.format();
        // Equal neighbours merge, so "a<b></b>c" gives one span. Positions count expanded text,
        // hence the start is taken before the text is appended.
        if (!out.spans.isEmpty() && out.spans.last().format == format)
            out.spans.last().length += text.size();
        else
            out.spans.append({out.text.size(), text.size(), format});
        out.text += text;
    };
    qsizetype next = 0; // the next expression
    for (qsizetype i = 0; i < source.size();) {
        // Needs the ranges in ascending order. Passes over those already copied or lying inside a
        // tag's attributes.
        while (next < expressions.size() && expressions[next].first < i)
            ++next;
        if (next < expressions.size() && expressions[next].first == i) {
            raw += source.mid(i, expressions[next].second);
            // Moves on by at least 1, so an empty range cannot stall the loop.
            i += std::max<qsizetype>(1, expressions[next].second);
            continue;
        }
        // Anchored at i, or a tag further on would match here.
        const QRegularExpressionMatch m = source[i] == u'<'
            ? tag.match(source, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
            : QRegularExpressionMatch();
        const QString name = m.hasMatch() ? m.captured(2).toLower() : QString();
        if (name == u"br") {
            raw += u'\n';
        } else if (!m.hasMatch() || !isFormatTag(name)) {
            // Takes one character, not the whole unknown tag, so that an expression inside it is
            // still found.
            raw += source[i++];
            continue;
        } else {
            // The text so far belongs to the format before this tag.
            flush();
            state.apply(name, !m.captured(1).isEmpty(), m.captured(3));
        }
        i += m.capturedLength(0);
    }
    // Text after the last tag has nothing else to store it.
    flush();
    return out;
}

} // namespace zedirezov::report
