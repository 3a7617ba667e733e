/*
 * Turns the bytes of an RTF or plain text into a QTextDocument. read() looks at the opening bytes:
 * plain text is decoded and set as it is, while RTF is walked byte by byte by Parser, which hands
 * text and properties to a Builder. run() sorts braces, backslashes and text; a backslash goes
 * through controlSymbol() and controlWord() to apply(), which offers each word to the picture and
 * border handlers before the general table. Properties live in the Builder's stack of group
 * states, so a closing brace brings the outer ones back, while the count of fallback characters to
 * skip is the Parser's own. finish() has to come before breakEndlessWords(), because text still
 * pending is not in the document yet.
 */
#include "report/rtf/rtfreader.h"
#include "rtfbuilder_p.h"

#include "common/textcodec.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

using rtf::Builder;
using rtf::Destination;

namespace {

// Destinations whose text is not part of the document. \listtext and \pntext
// stay: they hold the numbers of list paragraphs for readers without lists.
bool isSkippedDestination(const QByteArray &word)
{
    // Groups marked with \* are skipped without being listed, unless their word sets another
    // destination. This list catches the ones written without the mark: a word in neither this
    // list nor words() is ignored, and the text of its group would then show in the document.
    static const QList<QByteArray> skipped = {
        "stylesheet",
        "info",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "annotation",
        "fldinst",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "xmlnstbl",
        "mmathPr",
        "pgdsctbl",
        "filetbl",
        "revtbl",
        "nonshppict",
        "shp",
        "shpinst",
        "sp",
        "bkmkstart",
        "bkmkend",
        "xe",
        "tc",
        "template",
        "docvar",
        "pn",
        "pnseclvl",
        "atnid",
        "atnauthor",
        "private",
        "objdata",
        "blipuid",
        "userprops",
        "operator",
        "title",
        "subject",
        "author",
        "keywords",
        "comment",
        "company",
        "falt",
        "panose",
        "fontemb",
        "fontfile",
        "pntxta",
        "pntxtb",
        "wgrffmtfilter",
        "ftnsep",
        "ftnsepc",
        "ftncn",
        "aftnsep",
        "aftnsepc",
        "aftncn",
        "protusertbl",
        "mhtmltag",
        "htmltag",
        "picprop",
    };
    return skipped.contains(word);
}

// What a control word means to the parser. Several words may share one kind, and a kind that no
// handler takes does nothing.
enum class Word {
    Unknown,
    Par,
    Line,
    Tab,
    Plain,
    Pard,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    FontSize,
    Font,
    Color,
    Background,
    Super,
    Sub,
    NoSuperSub,
    Left,
    Center,
    Right,
    Justify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    LineMultiple,
    Unicode,
    UnicodeSkip,
    AnsiCodePage,
    DefaultFont,
    FontTable,
    ColorTable,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    RowDefinition,
    CellBoundary,
    Cell,
    Row,
    InTable,
    RowGap,
    RowHeight,
    Binary,
    Text,
};

const QHash<QByteArray, Word> &words()
{
    // Words that differ only in what this reader does not draw share a kind: \sect and \page just
    // end the paragraph, and the underline variants all give the same line. The lookup is by the
    // whole, case-sensitive word. A new kind also needs a case in apply() or in one of the three
    // functions it ends with.
    static const QHash<QByteArray, Word> table = {
        {"par", Word::Par},
        {"sect", Word::Par},
        {"page", Word::Par},
        {"line", Word::Line},
        {"tab", Word::Tab},
        {"plain", Word::Plain},
        {"pard", Word::Pard},
        {"b", Word::Bold},
        {"i", Word::Italic},
        {"ul", Word::Underline},
        {"uld", Word::Underline},
        {"uldb", Word::Underline},
        {"ulw", Word::Underline},
        {"ulth", Word::Underline},
        {"uldash", Word::Underline},
        {"ulwave", Word::Underline},
        {"ulnone", Word::UnderlineNone},
        {"strike", Word::Strike},
        {"v", Word::Hidden},
        {"fs", Word::FontSize},
        {"f", Word::Font},
        {"cf", Word::Color},
        {"cb", Word::Background},
        {"highlight", Word::Background},
        {"chcbpat", Word::Background},
        {"super", Word::Super},
        {"sub", Word::Sub},
        {"nosupersub", Word::NoSuperSub},
        {"ql", Word::Left},
        {"qc", Word::Center},
        {"qr", Word::Right},
        {"qj", Word::Justify},
        {"qd", Word::Justify},
        {"li", Word::LeftIndent},
        {"lin", Word::LeftIndent},
        {"ri", Word::RightIndent},
        {"rin", Word::RightIndent},
        {"fi", Word::FirstIndent},
        {"sb", Word::SpaceBefore},
        {"sa", Word::SpaceAfter},
        {"sl", Word::LineSpacing},
        {"slmult", Word::LineMultiple},
        {"u", Word::Unicode},
        {"uc", Word::UnicodeSkip},
        {"ansicpg", Word::AnsiCodePage},
        {"deff", Word::DefaultFont},
        {"fonttbl", Word::FontTable},
        {"colortbl", Word::ColorTable},
        {"fcharset", Word::FontCharset},
        {"cpg", Word::FontCodePage},
        {"red", Word::Red},
        {"green", Word::Green},
        {"blue", Word::Blue},
        {"trowd", Word::RowDefinition},
        {"cellx", Word::CellBoundary},
        {"cell", Word::Cell},
        {"row", Word::Row},
        {"intbl", Word::InTable},
        {"trgaph", Word::RowGap},
        {"trrh", Word::RowHeight},
        {"bin", Word::Binary},
        {"emdash", Word::Text},
        {"endash", Word::Text},
        {"bullet", Word::Text},
        {"lquote", Word::Text},
        {"rquote", Word::Text},
        {"ldblquote", Word::Text},
        {"rdblquote", Word::Text},
        {"emspace", Word::Text},
        {"enspace", Word::Text},
        {"qmspace", Word::Text},
    };
    return table;
}

// The character that a word of kind Word::Text stands for.
QString specialText(const QByteArray &word)
{
    if (word == "emdash")
        return QString(QChar(0x2014));
    if (word == "endash")
        return QString(QChar(0x2013));
    if (word == "bullet")
        return QString(QChar(0x2022));
    if (word == "lquote")
        return QString(QChar(0x2018));
    if (word == "rquote")
        return QString(QChar(0x2019));
    if (word == "ldblquote")
        return QString(QChar(0x201C));
    if (word == "rdblquote")
        return QString(QChar(0x201D));
    if (word == "emspace")
        return QString(QChar(0x2003));
    if (word == "enspace")
        return QString(QChar(0x2002));
    // \qmspace, the one such word without a test above. Another word mapped to Word::Text must get
    // its own test, or it would come out as this space.
    return QString(QChar(0x2005));
}

// The value of a hex digit in either case, or -1, which callers test for before they combine two
// digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Walks the bytes of one RTF document and drives the builder.
class Parser
{
public:
    Parser(const QByteArray &data, Builder &builder, QStringList &warnings)
        : m_data(data), m_builder(builder), m_warnings(warnings)
    {}

    // Call it once: it starts from m_pos and runs to the end of the document's group or of the
    // data.
    bool run();

private:
    void controlWord();
    void controlSymbol();
    void apply(const QByteArray &word, bool hasParameter, int parameter);
    void applyCharacter(Word kind, bool hasParameter, int parameter);
    void applyParagraph(Word kind, int parameter);
    void applyTable(Word kind, int parameter);
    bool applyPicture(const QByteArray &word, int parameter);
    bool applyBorder(const QByteArray &word, int parameter);
    void warnOnce(const QString &text)
    {
        if (!m_warnings.contains(text))
            m_warnings.append(text);
    }

    // The parser keeps references only, so the data, the builder and the warning list must outlive
    // it. Each handler leaves m_pos just behind what it has consumed.
    const QByteArray &m_data;
    Builder &m_builder;
    QStringList &m_warnings;
    qsizetype m_pos = 0;
    int m_skip = 0;     // fallback characters after \u still to skip
    int m_overflow = 0; // groups opened beyond the depth limit
    // Once set it stays set: reading goes on for what can still be saved, but run() returns false.
    bool m_damaged = false;
};

// True only when the document's own group was closed and nothing damaged was met on the way. On
// false the builder still holds what was read so far.
bool Parser::run()
{
    while (m_pos < m_data.size()) {
        const char c = m_data.at(m_pos);
        if (c == '{') {
            ++m_pos;
            m_skip = 0;
            // Once one group is refused, the groups inside it are only counted and not offered to
            // the builder, so that opening and closing braces still pair up. No state is pushed
            // for them: Skip is set on the deepest group that was accepted and holds for the rest
            // of it.
            if (m_overflow > 0 || !m_builder.pushGroup()) {
                ++m_overflow;
                m_builder.state().destination = Destination::Skip;
                warnOnce(u"RTF 的组嵌套太深"_s);
                m_damaged = true;
            }
            continue;
        }
        if (c == '}') {
            ++m_pos;
            m_skip = 0;
            // This brace closes a group that has no state on the stack; popping here would drop
            // the state of a group that is still open.
            if (m_overflow > 0) {
                --m_overflow;
                continue;
            }
            if (m_builder.depth() <= 2) { // the document's own group closes: the rest is not RTF
                m_builder.popGroup();
                return !m_damaged;
            }
            m_builder.popGroup();
            continue;
        }
        if (c == '\\') {
            ++m_pos;
            controlSymbol();
            continue;
        }
        ++m_pos;
        // Bare line breaks only wrap the source, as paragraphs come from \par. They are passed
        // over before the skip test, so they do not count as fallback characters.
        if (c == '\r' || c == '\n' || c == '\0')
            continue;
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        m_builder.addByte(c);
    }
    warnOnce(u"RTF 不完整：缺少结尾的“}”"_s);
    return false;
}

void Parser::controlSymbol()
{
    // A backslash as the last byte has nothing to escape; run() then reports the missing brace.
    if (m_pos >= m_data.size())
        return;
    const char c = m_data.at(m_pos);
    // m_pos stays on the first letter, where controlWord() starts to read.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        controlWord();
        return;
    }
    ++m_pos;
    if (c == '\'') {
        // Both digits are checked against the end of the data, so an escape that is cut off counts
        // as a wrong one.
        const int high = m_pos < m_data.size() ? hexValue(m_data.at(m_pos)) : -1;
        const int low = m_pos + 1 < m_data.size() ? hexValue(m_data.at(m_pos + 1)) : -1;
        // Only the \' has been consumed at this point, so what follows it is read again as
        // ordinary input.
        if (high < 0 || low < 0) {
            warnOnce(u"RTF 中有错误的 \\' 转义"_s);
            m_damaged = true;
            return;
        }
        m_pos += 2;
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        // Passed on as a byte and not as a character, because a GBK character takes two escapes:
        // \'d6\'d0 gives the bytes 214 and 208, which mean something only when decoded together.
        m_builder.addByte(char(high * 16 + low));
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    // Skips the group until its word is known. A word that the reader handles as a destination,
    // such as \fonttbl or \shppict, sets the destination anew right after this; with an unknown
    // word the group stays skipped.
    case '*': m_builder.state().destination = Destination::Skip; break;
    case '\\':
    case '{':
    case '}': m_builder.addByte(c); break;
    case '~': m_builder.addText(QString(QChar(0x00A0))); break;
    case '_': m_builder.addText(QString(QChar(0x2011))); break;
    // A backslash before a line break means \par, unlike the bare line breaks that run() drops.
    case '\r':
    case '\n': m_builder.paragraph(); break;
    default: break; // \- optional hyphen, \| \: formula and index marks
    }
}

void Parser::controlWord()
{
    const qsizetype start = m_pos;
    // A word is cut after 32 letters; letters beyond that are read as text.
    while (m_pos < m_data.size() && m_pos - start < 32) {
        const char c = m_data.at(m_pos);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            break;
        ++m_pos;
    }
    const QByteArray word = m_data.mid(start, m_pos - start);
    bool hasParameter = false;
    bool negative = false;
    qint64 parameter = 0;
    if (m_pos < m_data.size() && m_data.at(m_pos) == '-') {
        negative = true;
        ++m_pos;
    }
    const qsizetype digits = m_pos;
    while (m_pos < m_data.size() && m_data.at(m_pos) >= '0' && m_data.at(m_pos) <= '9') {
        // The cap keeps a long row of digits from overflowing: the value never passes 2^40, so
        // times ten plus a digit still fits 64 bits easily. The digits are consumed to the last
        // one all the same.
        parameter = qMin<qint64>(parameter * 10 + (m_data.at(m_pos) - '0'), qint64(1) << 40);
        ++m_pos;
    }
    hasParameter = m_pos > digits;
    // One blank after a word belongs to the word; a second one is text.
    if (m_pos < m_data.size() && m_data.at(m_pos) == ' ')
        ++m_pos;
    // Brings the number into int range, the same on both sides of zero.
    const int value = int(qBound(qint64(-2147483647), negative ? -parameter : parameter, qint64(2147483647)));
    // Handled before the skip test and whatever the destination, because the raw bytes may contain
    // braces and backslashes that must not be read as RTF.
    if (word == "bin" && hasParameter) {
        // A negative length counts as 0, and one beyond the end of the data is cut to what is
        // left, so m_pos never passes the end.
        const qsizetype length = qMin<qsizetype>(m_data.size() - m_pos, qMax(0, value));
        if (m_builder.state().destination == Destination::Picture)
            m_builder.addPictureBytes(m_data.mid(m_pos, length));
        m_pos += length;
        return;
    }
    // A whole control word, with its number and blank, counts as one fallback character.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    apply(word, hasParameter, value);
}

void Parser::apply(const QByteArray &word, bool hasParameter, int parameter)
{
    // These come first because inside a picture nearly every word is consumed there and must not
    // reach the text properties.
    if (applyPicture(word, parameter) || applyBorder(word, parameter))
        return;
    if (isSkippedDestination(word)) {
        // The text before the word is written out before the group turns to Skip.
        m_builder.flushText();
        m_builder.state().destination = Destination::Skip;
        return;
    }
    const Word kind = words().value(word, Word::Unknown);
    rtf::State &state = m_builder.state();
    switch (kind) {
    case Word::Unknown: return;
    case Word::Par: m_builder.paragraph(); return;
    case Word::Line: m_builder.lineBreak(); return;
    case Word::Tab: m_builder.tab(); return;
    case Word::Text: m_builder.addText(specialText(word)); return;
    case Word::Unicode:
        m_builder.addUnicode(parameter >= -32768 && parameter <= 0x10FFFF
                                 ? char32_t(parameter < 0 ? parameter + 65536 : parameter)
                                 : char32_t(0xFFFD));
        m_skip = state.unicodeSkip;
        return;
    case Word::UnicodeSkip: state.unicodeSkip = qBound(0, parameter, 16); return;
    case Word::AnsiCodePage: m_builder.setDocumentCodePage(parameter); return;
    case Word::DefaultFont: m_builder.setDefaultFontIndex(parameter); return;
    case Word::FontTable: state.destination = Destination::FontTable; return;
    case Word::ColorTable: state.destination = Destination::ColorTable; return;
    case Word::Red: m_builder.colorComponent('r', parameter); return;
    case Word::Green: m_builder.colorComponent('g', parameter); return;
    case Word::Blue: m_builder.colorComponent('b', parameter); return;
    case Word::FontCharset: m_builder.fontTableCharset(parameter); return;
    case Word::FontCodePage: m_builder.fontTableCodePage(parameter); return;
    case Word::Font:
        // The same word names the entry being defined inside the font table and picks a font
        // everywhere else.
        if (state.destination == Destination::FontTable)
            m_builder.fontTableNumber(parameter);
        else
            m_builder.selectFont(parameter);
        return;
    default: break;
    }
    // Each kind belongs to at most one of the three, and the other two return without doing
    // anything, so their order does not matter.
    applyCharacter(kind, hasParameter, parameter);
    applyParagraph(kind, parameter);
    applyTable(kind, parameter);
}

// The changes made here flush the pending run first, so that text before the word and text after
// it do not share a run.
void Parser::applyCharacter(Word kind, bool hasParameter, int parameter)
{
    // A switch without a number is on: \b and \b1 turn bold on, \b0 turns it off.
    const bool on = !hasParameter || parameter != 0;
    switch (kind) {
    case Word::Plain: m_builder.resetCharacter(); return;
    case Word::Bold:
        m_builder.flushText();
        m_builder.state().bold = on;
        return;
    case Word::Italic:
        m_builder.flushText();
        m_builder.state().italic = on;
        return;
    case Word::Underline:
        m_builder.flushText();
        m_builder.state().underline = on;
        return;
    case Word::UnderlineNone:
        m_builder.flushText();
        m_builder.state().underline = false;
        return;
    case Word::Strike:
        m_builder.flushText();
        m_builder.state().strike = on;
        return;
    case Word::Hidden:
        m_builder.flushText();
        m_builder.state().hidden = on;
        return;
    case Word::FontSize:
        m_builder.flushText();
        // \fs counts half points. Without a number it means 24, that is 12 points; 0 stands for
        // the default font's size.
        m_builder.state().halfPoints = qBound(0, hasParameter ? parameter : 24, 3276);
        return;
    case Word::Color:
        m_builder.flushText();
        m_builder.state().color = parameter;
        return;
    case Word::Background:
        m_builder.flushText();
        // \cb, \highlight and \chcbpat all end up here, so the last of them wins.
        m_builder.state().background = parameter;
        return;
    case Word::Super:
        m_builder.flushText();
        m_builder.state().vertical = 1;
        return;
    case Word::Sub:
        m_builder.flushText();
        m_builder.state().vertical = -1;
        return;
    case Word::NoSuperSub:
        m_builder.flushText();
        m_builder.state().vertical = 0;
        return;
    default: return;
    }
}

void Parser::applyParagraph(Word kind, int parameter)
{
    // Indents and spacings stop at 22 inches, the largest page: a damaged document's
    // larger ones overflow the text layout's fixed-point lengths and stall it.
    constexpr int kLargestLength = 31680; // twips
    // Bounded on both sides, because indents may be negative and a negative \sl means an exact
    // line height; the sign must survive. \li100000 becomes 31680, which is 22 times 1440.
    parameter = qBound(-kLargestLength, parameter, kLargestLength);
    rtf::State &state = m_builder.state();
    switch (kind) {
    case Word::Pard: m_builder.resetParagraph(); return;
    case Word::Left: state.alignment = Qt::AlignLeft; return;
    case Word::Center: state.alignment = Qt::AlignHCenter; return;
    case Word::Right: state.alignment = Qt::AlignRight; return;
    case Word::Justify: state.alignment = Qt::AlignJustify; return;
    case Word::LeftIndent: state.leftIndent = parameter; return;
    case Word::RightIndent: state.rightIndent = parameter; return;
    case Word::FirstIndent: state.firstIndent = parameter; return;
    case Word::SpaceBefore: state.spaceBefore = parameter; return;
    case Word::SpaceAfter: state.spaceAfter = parameter; return;
    case Word::LineSpacing: state.lineSpacing = parameter; return;
    case Word::LineMultiple: state.lineMultiple = parameter != 0; return;
    default: return;
    }
}

void Parser::applyTable(Word kind, int parameter)
{
    switch (kind) {
    case Word::RowDefinition: m_builder.rowDefinition(); return;
    case Word::CellBoundary: m_builder.cellBoundary(parameter); return;
    case Word::RowGap: m_builder.cellGap(parameter); return;
    case Word::RowHeight: m_builder.rowHeight(parameter); return;
    case Word::InTable:
        // What was collected before \intbl is written while the state still says it stands outside
        // the table.
        m_builder.flushText();
        m_builder.state().inTable = true;
        return;
    case Word::Cell: m_builder.endCell(); return;
    case Word::Row: m_builder.endRow(); return;
    default: return;
    }
}

// A picture's own words, and the groups that hold pictures. A \shppict group is marked
// ignorable for readers without pictures; its \nonshppict twin (skipped) holds the same
// picture for them.
bool Parser::applyPicture(const QByteArray &word, int parameter)
{
    rtf::State &state = m_builder.state();
    if (word == "pict") {
        m_builder.startPicture();
        return true;
    }
    if (word == "shppict") {
        // In {\*\shppict ...} the \* has just set Skip, so the destination of the surrounding
        // group is taken back. If that group is skipped itself, the picture stays skipped too.
        state.destination = m_builder.parentDestination();
        return true;
    }
    // Groups nested in a picture inherit its destination. Returning false for a skipped word lets
    // apply() turn such a group to Skip; otherwise the hex digits of a \blipuid would be added to
    // the picture's data.
    if (state.destination != Destination::Picture || isSkippedDestination(word))
        return false;
    rtf::PictureData &p = m_builder.picture();
    static const QHash<QByteArray, rtf::PictureKind> kinds = {
        {"pngblip", rtf::PictureKind::Png},
        {"jpegblip", rtf::PictureKind::Jpeg},
        {"dibitmap", rtf::PictureKind::DeviceIndependent},
        {"wbitmap", rtf::PictureKind::DeviceDependent},
        {"wmetafile", rtf::PictureKind::Metafile},
        {"emfblip", rtf::PictureKind::EnhancedMetafile},
    };
    // The word alone decides the kind; a number behind it, as in \wmetafile8, is not used.
    const auto kind = kinds.constFind(word);
    if (kind != kinds.constEnd())
        p.kind = *kind;
    else if (word == "picw")
        p.width = parameter;
    else if (word == "pich")
        p.height = parameter;
    else if (word == "picwgoal")
        p.goalWidth = parameter;
    else if (word == "pichgoal")
        p.goalHeight = parameter;
    else if (word == "picscalex")
        p.scaleX = parameter;
    else if (word == "picscaley")
        p.scaleY = parameter;
    else if (word == "wbmbitspixel")
        p.bitsPerPixel = parameter;
    else if (word == "wbmwidthbytes")
        p.widthBytes = parameter;
    // Words not known here are consumed as well, so that nothing inside a picture changes the text
    // around it.
    return true;
}

// The lines of table cells: \clbrdrX (a cell's side) or \trbrdrX (the row's) and then the
// line's style, width and colour. A paragraph's own border words end what they describe.
bool Parser::applyBorder(const QByteArray &word, int parameter)
{
    using rtf::BorderTarget;
    using Style = QTextFrameFormat::BorderStyle;
    // The words mapped to None are those of a paragraph's border: after \brdrb, a \brdrw must not
    // change the cell line that was selected before.
    static const QHash<QByteArray, BorderTarget> targets = {
        {"clbrdrt", BorderTarget::CellTop},
        {"clbrdrl", BorderTarget::CellLeft},
        {"clbrdrb", BorderTarget::CellBottom},
        {"clbrdrr", BorderTarget::CellRight},
        {"trbrdrt", BorderTarget::RowTop},
        {"trbrdrl", BorderTarget::RowLeft},
        {"trbrdrb", BorderTarget::RowBottom},
        {"trbrdrr", BorderTarget::RowRight},
        {"trbrdrh", BorderTarget::RowInnerHorizontal},
        {"trbrdrv", BorderTarget::RowInnerVertical},
        {"brdrt", BorderTarget::None},
        {"brdrb", BorderTarget::None},
        {"brdrl", BorderTarget::None},
        {"brdrr", BorderTarget::None},
        {"box", BorderTarget::None},
        {"brdrbtw", BorderTarget::None},
        {"brdrbar", BorderTarget::None},
    };
    static const QHash<QByteArray, Style> styles = {
        {"brdrnone", Style::BorderStyle_None},         {"brdrnil", Style::BorderStyle_None},
        {"brdrtbl", Style::BorderStyle_None},          {"brdrdb", Style::BorderStyle_Double},
        {"brdrdot", Style::BorderStyle_Dotted},        {"brdrdash", Style::BorderStyle_Dashed},
        {"brdrdashsm", Style::BorderStyle_Dashed},     {"brdrdashd", Style::BorderStyle_DotDash},
        {"brdrdashdd", Style::BorderStyle_DotDotDash}, {"brdrinset", Style::BorderStyle_Inset},
        {"brdroutset", Style::BorderStyle_Outset},     {"brdrengrave", Style::BorderStyle_Groove},
        {"brdremboss", Style::BorderStyle_Ridge},
    };
    // This lookup must come before the test for "brdr" below: \brdrt, \brdrb and the like start
    // with it too and would otherwise be taken for a plain line style.
    if (const auto target = targets.constFind(word); target != targets.constEnd()) {
        m_builder.selectBorder(*target);
        return true;
    }
    if (word == "clcbpat") {
        m_builder.cellBackground(parameter);
        return true;
    }
    if (!word.startsWith("brdr"))
        return false;
    // Caught here because the last branch below takes any unknown \brdr word for a solid line, and
    // the spacing word would then overwrite a style already set.
    if (word == "brdrsp" || word == "brdrframe" || word == "brdrart")
        return true; // the space beside the line, frames of pictures
    if (word == "brdrw")
        m_builder.borderWidth(parameter);
    else if (word == "brdrcf")
        m_builder.borderColor(parameter);
    else if (const auto style = styles.constFind(word); style != styles.constEnd())
        m_builder.borderStyle(*style);
    else // single, thick, hairline, shadowed and the many-lined kinds: a plain line
        m_builder.borderStyle(Style::BorderStyle_Solid);
    return true;
}

// Qt lays out each line of a word longer than the line by looking at the rest of the
// word first, so a document of one endless word (a damaged one) would cost the square of
// its length. Such a word gets a zero-width space, where a line may break, every this many
// characters: wider than any page (300 of the narrowest glyphs pass the width of A4
// landscape), so that a word the page could hold is never touched.
constexpr int EndlessWord = 300;

void breakEndlessWords(QTextDocument *document)
{
    // The count includes the end of the last paragraph, so at 300 there are at most 299 characters
    // of text.
    if (document->characterCount() <= EndlessWord)
        return;    // too short to hold one (nearly every document)
    QList<int> at; // document positions, in order
    // A run is counted within one block, since the end of a paragraph ends a word too.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        int run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Spaces end a word, and Chinese characters break lines between them.
            run = c.isSpace() || c.unicode() >= 0x2E80 ? 0 : run + 1;
            // The break goes in front of the character that completes the run, and counting starts
            // again after it. A word of 700 characters is broken at 299 and 599, into pieces of
            // 299, 300 and 101. Surrogates lie above 0x2E80 and reset the run, so a break never
            // splits a pair.
            if (run == EndlessWord) {
                at.append(block.position() + int(i));
                run = 0;
            }
        }
    }
    if (at.isEmpty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock(); // the document laid out again once, not after each break
    // From the last position to the first: each insertion moves only the text behind it, so the
    // positions still to come stay right.
    for (qsizetype i = at.size(); i-- > 0;) {
        cursor.setPosition(at.at(i));
        cursor.insertText(QString(QChar(0x200B)));
    }
    cursor.endEditBlock();
}

} // namespace

RtfReader::RtfReader() = default;
RtfReader::~RtfReader() = default;

void RtfReader::setDefaultFont(const QFont &font)
{
    m_defaultFont = font;
}

QStringList RtfReader::warnings() const
{
    return m_warnings;
}

// Only blanks and line breaks may stand before the opening "{\rtf"; the version number after it is
// not looked at.
bool RtfReader::isRtf(const QByteArray &data)
{
    qsizetype i = 0;
    while (i < data.size() && (data.at(i) == ' ' || data.at(i) == '\r' || data.at(i) == '\n' || data.at(i) == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// False means that the RTF was damaged or incomplete; the document then still holds what could be
// read. Plain text returns true.
bool RtfReader::read(const QByteArray &data, QTextDocument *document)
{
    m_warnings.clear();
    // Whatever the document held is dropped first, also when the reading fails later.
    document->clear();
    document->setDefaultFont(m_defaultFont);
    if (!isRtf(data)) {
        QByteArray text = data;
        // Zero bytes at the end are padding of the stored text and would otherwise become
        // characters of the document.
        while (text.endsWith('\0'))
            text.chop(1);
        // The workstation's texts end their lines with CR LF; a lone CR would show as a glyph.
        QString plain = decodeUtf8OrGbk(text);
        // The pairs go first; with the lone CR replaced first, each CR LF would become two line
        // breaks.
        plain.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        document->setPlainText(plain);
        breakEndlessWords(document);
        return true;
    }
    Builder builder(document, m_defaultFont);
    const bool ok = Parser(data, builder, m_warnings).run();
    // Called after a failed run as well, so that the text still pending in the builder is not
    // lost.
    builder.finish();
    breakEndlessWords(document);
    // The builder gathers its own warnings, such as pictures it could not show. They join the
    // parser's without duplicates and do not change the result.
    for (const QString &warning : builder.takeWarnings()) {
        if (!m_warnings.contains(warning))
            m_warnings.append(warning);
    }
    return ok;
}

// For callers that only want the document: the result of read() and its warnings are not passed
// on, and damaged RTF yields the part that could be read.
std::unique_ptr<QTextDocument> RtfReader::toDocument(const QByteArray &data, const QFont &defaultFont)
{
    auto document = std::make_unique<QTextDocument>();
    RtfReader reader;
    reader.setDefaultFont(defaultFont);
    reader.read(data, document.get());
    return document;
}

} // namespace zedirezov::report
