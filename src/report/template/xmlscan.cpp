/*
 * Builds a tree of elements from the bytes of a template first and decides later how its values
 * are to be read. scanXml runs a Scanner, which moves one byte position forward and keeps the open
 * elements on a stack; values are copied raw. settleEncoding and settleColourForm then walk a
 * finished tree from its root and mark the nodes. decodeAttribute uses the encoding it is handed,
 * so a tree has to be settled before its marks serve for decoding.
 */
#include "xmlscan_p.h"

#include "common/textcodec.h"

#include <QStringDecoder>

#include <cctype>

namespace zedirezov::report {

namespace {

// Deeper nesting than any designer writes: a guard against hostile files.
constexpr int MaxDepth = 200;

bool isNameChar(char c)
{
    // The casts matter where char is signed: isalnum is undefined for negative values. Bytes from
    // 0x80 up count as name characters, so a UTF-8 name is not cut.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == ':'
        || static_cast<unsigned char>(c) >= 0x80;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_text(text) {}

    std::unique_ptr<XmlNode> run(QString *error);

private:
    bool skipMarkup();
    bool openElement();
    bool closeElement();
    bool readAttributes(XmlNode &node, bool *selfClosing);
    QByteArray readName();
    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    bool fail(const char *what)
    {
        m_error = QStringLiteral("%1 (byte %2)").arg(QLatin1StringView(what)).arg(m_pos);
        return false;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    QString m_error;
    std::unique_ptr<XmlNode> m_root;
    std::vector<XmlNode *> m_open; // the elements whose end tag is still to come, innermost last
};

// Skips <?…?>, <!--…-->, <!…> and text between elements; stops at the next element tag.
bool Scanner::skipMarkup()
{
    while (m_pos < m_text.size()) {
        const qsizetype lt = m_text.indexOf('<', m_pos);
        if (lt < 0) {
            m_pos = m_text.size();
            return true;
        }
        m_pos = lt;
        const QByteArrayView rest = m_text.sliced(m_pos);
        const char *end = nullptr;
        if (rest.startsWith("<?"))
            end = "?>";
        else if (rest.startsWith("<!--"))
            end = "-->";
        else if (rest.startsWith("<![CDATA["))
            end = "]]>";
        else if (rest.startsWith("<!"))
            end = ">";
        if (!end)
            return true;
        // Searching two bytes in keeps the '?' of the opening from doubling as the start of the
        // end mark: "<?>" is not complete by itself.
        const qsizetype close = m_text.indexOf(QByteArrayView(end), m_pos + 2);
        if (close < 0)
            return fail("unterminated markup");
        m_pos = close + qstrlen(end);
    }
    return true;
}

QByteArray Scanner::readName()
{
    const qsizetype start = m_pos;
    while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
        ++m_pos;
    return m_text.sliced(start, m_pos - start).toByteArray();
}

bool Scanner::readAttributes(XmlNode &node, bool *selfClosing)
{
    for (;;) {
        skipSpace();
        if (m_pos >= m_text.size())
            return fail("unterminated element");
        const char c = m_text[m_pos];
        if (c == '>') {
            ++m_pos;
            *selfClosing = false;
            return true;
        }
        if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '>') {
            m_pos += 2;
            *selfClosing = true;
            return true;
        }
        QByteArray name = readName();
        if (name.isEmpty())
            return fail("bad attribute");
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '=')
            return fail("attribute without value");
        ++m_pos;
        skipSpace();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
            return fail("unquoted attribute value");
        // Only the same quote ends the value, so '>' and the other quote may stand inside it. GBK
        // cannot confuse the byte search: its second bytes start at 0x40, above both quotes.
        const char quote = m_text[m_pos++];
        const qsizetype close = m_text.indexOf(quote, m_pos);
        if (close < 0)
            return fail("unterminated attribute value");
        node.attributes.append({name, m_text.sliced(m_pos, close - m_pos).toByteArray()});
        m_pos = close + 1;
    }
}

std::unique_ptr<XmlNode> Scanner::run(QString *error)
{
    for (;;) {
        if (!skipMarkup())
            break;
        if (m_pos >= m_text.size()) {
            if (!m_open.empty())
                fail("unterminated element");
            break;
        }
        ++m_pos; // '<'
        const bool more = m_pos < m_text.size() && m_text[m_pos] == '/' ? closeElement() : openElement();
        if (!more)
            break;
    }
    // A stop is no verdict, because both element methods also return false once the root is
    // complete. Success means an empty m_error and a root; otherwise the partial tree goes away
    // with the Scanner.
    if (!m_error.isEmpty() || !m_root) {
        if (error)
            *error = m_error.isEmpty() ? QStringLiteral("no element") : m_error;
        return nullptr;
    }
    return std::move(m_root);
}

// After "</": ends the innermost open element. False when the scan stops there.
bool Scanner::closeElement()
{
    ++m_pos;
    const QByteArray name = readName();
    skipSpace();
    if (m_open.empty() || m_open.back()->name != name || m_pos >= m_text.size() || m_text[m_pos] != '>')
        return fail("mismatched end tag");
    ++m_pos;
    m_open.pop_back();
    return !m_open.empty();
}

// After "<": reads a start tag and hangs the element into the tree. False when the scan stops there.
bool Scanner::openElement()
{
    if (m_root && m_open.empty())
        return fail("text after the root element");
    auto node = std::make_unique<XmlNode>();
    node->name = readName();
    bool selfClosing = false;
    if (node->name.isEmpty())
        return fail("bad element name");
    if (!readAttributes(*node, &selfClosing))
        return false;
    // m_open holds the ancestors, so level 200 passes and level 201 fails. This also bounds the
    // recursive walks below and the nested destruction of nodes.
    if (int(m_open.size()) >= MaxDepth)
        return fail("elements nested too deep");
    // The pointer stays good after the move and when a children vector grows, since the node
    // itself stays in place on the heap.
    XmlNode *raw = node.get();
    if (m_open.empty())
        m_root = std::move(node);
    else
        m_open.back()->children.push_back(std::move(node));
    if (!selfClosing)
        m_open.push_back(raw);
    return !m_open.empty();
}

// Takes the text between '&' and ';'. "#65" and "#x41" both give 'A'; a bare "#" has no digits and
// fails, as do zero and values above 0x10FFFF.
char32_t entityValue(QStringView entity, bool *ok)
{
    *ok = true;
    if (entity.startsWith(u'#')) {
        const bool hex = entity.size() > 1 && (entity[1] == u'x' || entity[1] == u'X');
        const uint code = entity.sliced(hex ? 2 : 1).toUInt(ok, hex ? 16 : 10);
        *ok = *ok && code > 0 && code <= 0x10FFFF;
        return code;
    }
    if (entity == u"amp")
        return u'&';
    if (entity == u"lt")
        return u'<';
    if (entity == u"gt")
        return u'>';
    if (entity == u"quot")
        return u'"';
    if (entity == u"apos")
        return u'\'';
    *ok = false;
    return 0;
}

} // namespace

// With duplicates the first one wins. A null value is returned as an empty non-null array, because
// null is how callers tell that the attribute is absent.
QByteArray XmlNode::raw(QByteArrayView attribute) const
{
    for (const auto &[key, value] : attributes) {
        if (key == attribute)
            return value.isNull() ? QByteArray("") : value;
    }
    return {};
}

bool XmlNode::has(QByteArrayView attribute) const
{
    for (const auto &a : attributes) {
        if (a.first == attribute)
            return true;
    }
    return false;
}

std::unique_ptr<XmlNode> scanXml(const QByteArray &bytes, QString *error)
{
    return Scanner(bytes).run(error);
}

namespace {

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes); // the decoding is done when the result is taken
    return !utf8.hasError();
}

// "3.20" and an empty version count as old; "4.1" does not, nor does "abc", which is no number.
// split returns at least one part, so constFirst is valid.
bool isOldEngineVersion(const QByteArray &version)
{
    const QByteArray major = version.trimmed().split('.').constFirst();
    bool ok = false;
    const int n = major.toInt(&ok);
    return major.isEmpty() || (ok && n < 4);
}

bool holdsInvalidUtf8(const XmlNode &node)
{
    for (const auto &[key, value] : node.attributes) {
        if (!key.endsWith("PropData") && !isValidUtf8(value))
            return true;
    }
    for (const auto &child : node.children) {
        if (holdsInvalidUtf8(*child))
            return true;
    }
    return false;
}

void markEncoding(XmlNode &node, ValueEncoding encoding)
{
    node.encoding = encoding;
    for (const auto &child : node.children)
        markEncoding(*child, encoding);
}

void markAlphaColours(XmlNode &node)
{
    node.alphaColours = true;
    for (const auto &child : node.children)
        markAlphaColours(*child);
}

} // namespace

void settleEncoding(XmlNode &root)
{
    // The bytes C4 A3 show why the whole file is judged: they pass as UTF-8 U+0123, yet are also
    // one GBK character. An invalid value elsewhere in an old file settles them as GBK.
    const bool gbk = isOldEngineVersion(root.raw("Version")) && holdsInvalidUtf8(root);
    markEncoding(root, gbk ? ValueEncoding::Gbk : ValueEncoding::PerValue);
}

void settleColourForm(XmlNode &root)
{
    if (root.raw("ReportOptions.IsFMXReport").trimmed().compare("true", Qt::CaseInsensitive) == 0)
        markAlphaColours(root);
}

QString decodeAttribute(QByteArrayView raw, ValueEncoding encoding)
{
    const QString text = encoding == ValueEncoding::Gbk ? decodeGbk(raw) : decodeUtf8OrGbk(raw);
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += QStringView(text).sliced(i);
            break;
        }
        out += QStringView(text).sliced(i, amp - i);
        const qsizetype semi = text.indexOf(u';', amp);
        bool ok = false;
        // The limit leaves up to nine characters between '&' and ';', enough for "#x10FFFF" with
        // its eight, and keeps a stray '&' from pairing with a distant ';'.
        if (semi > amp && semi - amp <= 10) {
            const char32_t c = entityValue(QStringView(text).sliced(amp + 1, semi - amp - 1), &ok);
            if (ok) {
                out += QString::fromUcs4(&c, 1);
                // Resuming behind the ';' means a result is not resolved again: "&amp;lt;" becomes
                // "&lt;", not "<".
                i = semi + 1;
                continue;
            }
        }
        // Whatever is no known reference stays as written, so "R&D" comes out unchanged; moving
        // one character on keeps the loop advancing.
        out += u'&';
        i = amp + 1;
    }
    return out;
}

QList<QPair<QByteArray, QByteArray>> scanAttributes(QByteArrayView fragment)
{
    // Dressed as a self-closing element, the fragment can go through the Scanner. One that does
    // not parse gives an empty list.
    QByteArray element("<x ");
    element += fragment.toByteArray();
    element += "/>";
    const auto node = scanXml(element, nullptr);
    return node ? node->attributes : QList<QPair<QByteArray, QByteArray>>();
}

} // namespace zedirezov::report
