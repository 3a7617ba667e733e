/*
 * Turns the text of an expression into a tree of Node objects by recursive descent, reading
 * characters directly without a separate token list. Each precedence level has its own method,
 * which calls the next tighter one for its operands: comparison, addition, multiplication, unary,
 * then operand with indexing. All of them advance the one position m_pos, so each must leave it
 * just behind what it has read. Nothing is evaluated here, and names of fields, functions and
 * variables are stored without a check that they exist. Bad input ends the parse with an
 * ExpressionError that holds the user's text.
 */
#include "expression_p.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::detail {

namespace {

// The forms with "#" are entries of their own; they can match because identifierAt takes a
// trailing "#" into the name.
std::optional<SystemValue> systemValueNamed(QStringView name)
{
    static const struct { const char16_t *name; SystemValue value; } table[] = {
        {u"date", SystemValue::Date},           {u"time", SystemValue::Time},
        {u"now", SystemValue::Now},             {u"page", SystemValue::Page},
        {u"page#", SystemValue::PageHash},      {u"totalpages", SystemValue::TotalPages},
        {u"totalpages#", SystemValue::TotalPagesHash}, {u"line", SystemValue::Line},
        {u"line#", SystemValue::LineHash},
    };
    for (const auto &entry : table)
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    return std::nullopt;
}

// Asked only once a "(" follows the name, so a plain variable called Sum is still a variable.
std::optional<AggregateFunction> aggregateNamed(QStringView name)
{
    static const struct { const char16_t *name; AggregateFunction value; } table[] = {
        {u"sum", AggregateFunction::Sum}, {u"count", AggregateFunction::Count},
        {u"avg", AggregateFunction::Avg}, {u"min", AggregateFunction::Min},
        {u"max", AggregateFunction::Max},
    };
    for (const auto &entry : table)
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    return std::nullopt;
}

bool isIdentifierStart(QChar c)
{
    // The last condition admits other characters beyond ASCII, such as combining marks and the
    // halves of surrogate pairs, so that names in any script stay whole.
    return c.isLetter() || c == u'_' || (c.unicode() > 127 && !c.isSpace() && !c.isPunct() && !c.isSymbol());
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || c.isDigit();
}

std::shared_ptr<Node> newNode(Node::Kind kind)
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    return node;
}

// Serves for one text and one parseAll call, as the position is never reset. The take methods
// return false when nothing matches, but may have skipped blanks by then; expect throws instead.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    NodePtr parseAll()
    {
        skipBlanks();
        if (atEnd())
            fail(u"表达式为空"_s);
        NodePtr node = parseRelational();
        skipBlanks();
        // Whatever the grammar could not use is an error, as in "1 2". The message counts
        // positions from 1 and quotes at most ten characters.
        if (!atEnd())
            fail(u"第 %1 个字符处多余的“%2”"_s.arg(m_pos + 1).arg(m_text.mid(m_pos, 10)));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &reason) const { throw ExpressionError{reason}; }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives a null character past the end, which equals no symbol and is no digit, so callers may
    // look ahead without checking the length.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    bool takeWord(QStringView word);
    bool takeSymbol(QStringView symbol);
    void expect(QChar c);
    QString identifierAt() const;

    NodePtr binary(const QString &op, NodePtr left, NodePtr right);
    NodePtr parseRelational();
    NodePtr parseAdditive();
    NodePtr parseMultiplicative();
    NodePtr parseUnary();
    NodePtr parseOperand();
    NodePtr parsePostfix(NodePtr operand);
    NodePtr parseNumber();
    NodePtr parseString();
    NodePtr parseReference();
    NodePtr parseIdentifier();
    NodePtr parseCall(const QString &name);
    NodePtr parseAggregate(const QString &name, AggregateFunction function);
    std::optional<QString> takeBandName();
    NodePtr nameNode(const QString &name);

    // A reference, not a copy: the text must outlive the parser.
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool Parser::takeWord(QStringView word)
{
    skipBlanks();
    const QStringView rest = QStringView(m_text).mid(m_pos);
    if (!rest.startsWith(word, Qt::CaseInsensitive))
        return false;
    // The word must end here, or a name such as "order" would be read as the operator "or".
    if (rest.size() > word.size() && isIdentifierPart(rest.at(word.size())))
        return false;
    m_pos += word.size();
    return true;
}

// Unlike takeWord it does not look at what follows, so where one symbol begins another the caller
// must try the longer one first.
bool Parser::takeSymbol(QStringView symbol)
{
    skipBlanks();
    if (!QStringView(m_text).mid(m_pos).startsWith(symbol))
        return false;
    m_pos += symbol.size();
    return true;
}

void Parser::expect(QChar c)
{
    skipBlanks();
    if (peek() != c)
        fail(atEnd() ? u"缺少“%1”"_s.arg(c) : u"第 %1 个字符处应为“%2”"_s.arg(m_pos + 1).arg(c));
    ++m_pos;
}

// Leaves the position alone; the caller advances by the length of the result, which is empty when
// no name starts here.
QString Parser::identifierAt() const
{
    qsizetype end = m_pos;
    if (end < m_text.size() && isIdentifierStart(m_text.at(end))) {
        while (end < m_text.size() && isIdentifierPart(m_text.at(end)))
            ++end;
        if (end < m_text.size() && m_text.at(end) == u'#')
            ++end;
    }
    return m_text.mid(m_pos, end - m_pos);
}

// The operator is stored in lower case, as applyBinary expects it; callers pass their own
// spelling, so "AND" in the text arrives as "and".
NodePtr Parser::binary(const QString &op, NodePtr left, NodePtr right)
{
    auto node = newNode(Node::Kind::Binary);
    node->name = op;
    node->children = {std::move(left), std::move(right)};
    return node;
}

// Pascal precedence: comparisons bind loosest, then + - or xor, then * / div mod and.
NodePtr Parser::parseRelational()
{
    NodePtr left = parseAdditive();
    for (;;) {
        QString op;
        // The two-character symbols come first; otherwise "<=" would be taken as "<" with a stray
        // "=" behind it.
        for (const char16_t *symbol : {u"<=", u">=", u"<>", u"<", u">", u"="}) {
            if (takeSymbol(QStringView(symbol))) {
                op = QString::fromUtf16(symbol);
                break;
            }
        }
        if (op.isEmpty())
            return left;
        // As "and" binds tighter than a comparison, "a > 1 and b < 2" is read as (a > (1 and b)) <
        // 2; conditions joined by "and" or "or" need parentheses around each comparison.
        left = binary(op, left, parseAdditive());
    }
}

NodePtr Parser::parseAdditive()
{
    NodePtr left = parseMultiplicative();
    for (;;) {
        QString op;
        if (takeSymbol(u"+")) op = u"+"_s;
        else if (takeSymbol(u"-")) op = u"-"_s;
        else if (takeWord(u"or")) op = u"or"_s;
        else if (takeWord(u"xor")) op = u"xor"_s;
        else return left;
        // The tree so far becomes the left operand, which makes equal operators group from the
        // left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
        left = binary(op, left, parseMultiplicative());
    }
}

NodePtr Parser::parseMultiplicative()
{
    NodePtr left = parseUnary();
    for (;;) {
        QString op;
        if (takeSymbol(u"*")) op = u"*"_s;
        else if (takeSymbol(u"/")) op = u"/"_s;
        else if (takeWord(u"div")) op = u"div"_s;
        else if (takeWord(u"mod")) op = u"mod"_s;
        else if (takeWord(u"and")) op = u"and"_s;
        else if (takeWord(u"shl")) op = u"shl"_s;
        else if (takeWord(u"shr")) op = u"shr"_s;
        else return left;
        // The right operand is read by parseUnary, so a sign may follow an operator directly, as
        // in 2 * -3.
        left = binary(op, left, parseUnary());
    }
}

// A sign or "not" binds tighter than every binary operator: "not a = b" is (not a) = b. It still
// covers the indexing of its operand, so -a[1] negates the element.
NodePtr Parser::parseUnary()
{
    QString op;
    if (takeWord(u"not")) op = u"not"_s;
    else if (takeSymbol(u"-")) op = u"-"_s;
    else if (takeSymbol(u"+")) op = u"+"_s;
    if (op.isEmpty())
        return parsePostfix(parseOperand());
    auto node = newNode(Node::Kind::Unary);
    node->name = op;
    // Calls itself so that operators may be stacked, as in "not not a".
    node->children = {parseUnary()};
    return node;
}

// Indexing of a list or text that the script keeps: Months[Month].
NodePtr Parser::parsePostfix(NodePtr operand)
{
    // Each round wraps the operand so far, so a[1][2] is an Index node whose first child is the
    // node of a[1]. The second child is the index.
    while (peek() == u'[') {
        ++m_pos;
        auto node = newNode(Node::Kind::Index);
        node->children = {operand, parseRelational()};
        expect(u']');
        operand = node;
    }
    return operand;
}

NodePtr Parser::parseOperand()
{
    skipBlanks();
    if (atEnd())
        fail(u"表达式不完整"_s);
    const QChar c = peek();
    if (c == u'(') {
        ++m_pos;
        NodePtr inner = parseRelational();
        expect(u')');
        return inner;
    }
    // A "[" where an operand is due opens a list; one right behind an operand is left to
    // parsePostfix. The list may be empty.
    if (c == u'[') {
        ++m_pos;
        auto list = newNode(Node::Kind::List);
        skipBlanks();
        if (peek() != u']') {
            do
                list->children.push_back(parseRelational());
            while (takeSymbol(u","));
        }
        expect(u']');
        return list;
    }
    if (c == u'\'' || c == u'"' || (c == u'#' && peek(1).isDigit()))
        return parseString();
    if (c.isDigit() || c == u'$' || (c == u'.' && peek(1).isDigit()))
        return parseNumber();
    // The position tells the two meanings of "<" apart: here an operand is due, so it opens a
    // reference, while parseRelational looks for the comparison only after an operand.
    if (c == u'<')
        return parseReference();
    if (isIdentifierStart(c))
        return parseIdentifier();
    // No return is needed after this, since fail never returns.
    fail(u"第 %1 个字符处不应有“%2”"_s.arg(m_pos + 1).arg(c));
}

NodePtr Parser::parseNumber()
{
    auto node = newNode(Node::Kind::Literal);
    const qsizetype start = m_pos;
    if (peek() == u'$') {
        ++m_pos;
        while (!atEnd() && isxdigit(peek().toLatin1()))
            ++m_pos;
        bool ok = false;
        node->literal = QVariant(m_text.mid(start + 1, m_pos - start - 1).toLongLong(&ok, 16));
        // Catches a "$" without digits as well as a value over 63 bits: $FF gives 255, and
        // $7FFFFFFFFFFFFFFF is the largest accepted.
        if (!ok)
            fail(u"错误的十六进制数"_s);
        return node;
    }
    bool real = false;
    while (!atEnd() && peek().isDigit())
        ++m_pos;
    // The point belongs to the number only with a digit behind it. Text such as ".5" also comes
    // through here, with no digits read before.
    if (peek() == u'.' && peek(1).isDigit()) {
        real = true;
        ++m_pos;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
    }
    if ((peek() == u'e' || peek() == u'E')
        && (peek(1).isDigit() || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()))) {
        real = true;
        // Skips the "e" and the character after it, a sign or the first digit, both checked by the
        // condition.
        m_pos += 2;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
    }
    const QString digits = m_text.mid(start, m_pos - start);
    bool ok = false;
    // Whole numbers stay integers. One too large for 64 bits, such as 9223372036854775808, falls
    // through and becomes a double.
    if (!real) {
        const qint64 whole = digits.toLongLong(&ok);
        if (ok) {
            node->literal = QVariant(whole);
            return node;
        }
    }
    // Fails for a number beyond the range of a double, such as 1e999.
    node->literal = QVariant(digits.toDouble(&ok));
    if (!ok)
        fail(u"错误的数字“%1”"_s.arg(digits));
    return node;
}

// 'text' with '' for a quote, #13 character codes, and adjacent pieces joined
// as Pascal does ('a'#13#10'b').
NodePtr Parser::parseString()
{
    QString value;
    // Goes on as long as another piece follows directly; a blank between two pieces ends the
    // string.
    for (;;) {
        const QChar c = peek();
        if (c == u'\'' || c == u'"') {
            ++m_pos;
            for (;;) {
                if (atEnd())
                    fail(u"字符串缺少结尾的引号"_s);
                // Only the quote that opened the piece can end it, and doubled it stands for
                // itself: 'it''s' gives it's, while a double quote inside single ones is plain
                // text.
                if (peek() == c) {
                    if (peek(1) == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += peek();
                ++m_pos;
            }
        } else if (c == u'#' && peek(1).isDigit()) {
            ++m_pos;
            const qsizetype start = m_pos;
            while (!atEnd() && peek().isDigit())
                ++m_pos;
            const uint code = m_text.mid(start, m_pos - start).toUInt();
            // Going through UCS-4 lets a code above 65535 become a surrogate pair. A number past
            // the last Unicode code point adds nothing.
            value += code < 0x110000 ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1) : QString();
        } else {
            break;
        }
    }
    auto node = newNode(Node::Kind::Literal);
    node->literal = QVariant(value);
    return node;
}

// <ds."field">, <ds.field>, <Line#>, <开始日期>: the text up to the ">" that is
// not inside the field's quotes.
NodePtr Parser::parseReference()
{
    const qsizetype start = ++m_pos;
    // Tracks the field's quotes, so that the ">" in <ds."a>b"> does not end the reference.
    bool quoted = false;
    while (!atEnd() && (quoted || peek() != u'>')) {
        if (peek() == u'"')
            quoted = !quoted;
        ++m_pos;
    }
    if (atEnd())
        fail(u"“<”缺少对应的“>”"_s);
    const QString inner = m_text.mid(start, m_pos - start).trimmed();
    ++m_pos;
    const qsizetype quote = inner.indexOf(u".\""_s);
    // The length test makes sure that the closing quote is not the opening one, as it would be in
    // <ds.">.
    if (quote > 0 && inner.endsWith(u'"') && inner.size() > quote + 2) {
        auto node = newNode(Node::Kind::Field);
        node->dataSet = inner.left(quote).trimmed();
        // Drops the point and both quotes: in ds."field" the quote index is 2 and the size 10, so
        // 10 - 2 - 3 = 5 characters are kept from index 4.
        node->name = inner.mid(quote + 2, inner.size() - quote - 3);
        return node;
    }
    const qsizetype dot = inner.indexOf(u'.');
    // The first point separates data set and field, so a.b.c is field b.c of a. With a blank in it
    // the whole text is taken as one name instead.
    if (dot > 0 && dot + 1 < inner.size() && !inner.contains(u' ')) {
        auto node = newNode(Node::Kind::Field);
        node->dataSet = inner.left(dot);
        node->name = inner.mid(dot + 1);
        return node;
    }
    if (inner.isEmpty())
        fail(u"“<>”中没有名称"_s);
    return nameNode(inner);
}

NodePtr Parser::parseIdentifier()
{
    const QString name = identifierAt();
    m_pos += name.size();
    // The quoted field also works without angle brackets. The name runs to the next quote, so it
    // cannot contain one itself.
    if (peek() == u'.' && peek(1) == u'"') {
        m_pos += 2;
        const qsizetype close = m_text.indexOf(u'"', m_pos);
        if (close < 0)
            fail(u"字段名缺少结尾的引号"_s);
        auto node = newNode(Node::Kind::Field);
        node->dataSet = name;
        node->name = m_text.mid(m_pos, close - m_pos);
        m_pos = close + 1;
        return node;
    }
    if (peek() == u'.' && isIdentifierStart(peek(1))) {
        ++m_pos;
        const QString field = identifierAt();
        m_pos += field.size();
        skipBlanks();
        if (peek() == u'(') {  // a method of a script object: kept as an unknown function
            ++m_pos;
            return parseCall(name + u'.' + field);
        }
        auto node = newNode(Node::Kind::Field);
        node->dataSet = name;
        node->name = field;
        return node;
    }
    skipBlanks();
    if (peek() == u'(') {
        ++m_pos;
        // Only a plain name is compared with the aggregates; with an object in front, as in
        // a.Sum(x), it has already become an ordinary call above.
        if (const auto aggregate = aggregateNamed(name))
            return parseAggregate(name, *aggregate);
        return parseCall(name);
    }
    return nameNode(name);
}

// Used for bare names and for those in angle brackets, so Date and <Date> give the same node.
// System values are tried first, then the constants; whatever is left stays a Name to be looked up
// on evaluation.
NodePtr Parser::nameNode(const QString &name)
{
    if (const auto system = systemValueNamed(name)) {
        auto node = newNode(Node::Kind::System);
        node->system = *system;
        node->name = name;
        return node;
    }
    auto node = newNode(Node::Kind::Name);
    node->name = name;
    if (name.compare(u"True", Qt::CaseInsensitive) == 0 || name.compare(u"False", Qt::CaseInsensitive) == 0) {
        node->kind = Node::Kind::Literal;
        node->literal = QVariant(name.compare(u"True", Qt::CaseInsensitive) == 0);
    } else if (name.compare(u"Null", Qt::CaseInsensitive) == 0 || name.compare(u"nil", Qt::CaseInsensitive) == 0) {
        // The literal is left unassigned, which is how null is represented.
        node->kind = Node::Kind::Literal;
    }
    return node;
}

// The "(" is taken already.
NodePtr Parser::parseCall(const QString &name)
{
    // Takes any number of arguments, including none; neither the name nor the count is checked
    // while parsing.
    auto node = newNode(Node::Kind::Call);
    node->name = name;
    skipBlanks();
    if (peek() != u')') {
        do
            node->children.push_back(parseRelational());
        while (takeSymbol(u","));
    }
    expect(u')');
    return node;
}

// A band name argument: a bare identifier followed by "," or ")".
std::optional<QString> Parser::takeBandName()
{
    skipBlanks();
    // Remembered so that a name that only begins an expression, as in "x + 1", can be given back
    // and read again in full.
    const qsizetype saved = m_pos;
    const QString name = identifierAt();
    if (name.isEmpty())
        return std::nullopt;
    m_pos += name.size();
    skipBlanks();
    if (peek() == u',' || peek() == u')')
        return name;
    m_pos = saved;
    return std::nullopt;
}

// SUM(expr[, band[, flags]]), COUNT(band[, flags]); MIN(a, b) and MAX(a, b) of
// two values are the plain functions.
NodePtr Parser::parseAggregate(const QString &name, AggregateFunction function)
{
    auto node = newNode(Node::Kind::Aggregate);
    node->aggregate = function;
    node->name = name;
    // COUNT has no expression to evaluate, so its first argument is already the band.
    if (function == AggregateFunction::Count) {
        const auto band = takeBandName();
        if (!band)
            fail(u"COUNT 应给出数据带的名称"_s);
        node->band = *band;
    } else {
        skipBlanks();
        // The argument is kept as an Expression of its own, together with its stretch of the
        // source; the end is trimmed as the parser may have run over blanks.
        const qsizetype start = m_pos;
        NodePtr argument = parseRelational();
        const QString source = m_text.mid(start, m_pos - start).trimmed();
        node->argument = std::make_shared<const Expression>(makeExpression(source, argument));
        if (takeSymbol(u",")) {
            const auto band = takeBandName();
            // For MIN(1, 2) the 2 is no name, so takeBandName has consumed nothing but blanks. The
            // aggregate node is dropped, and the argument already parsed becomes the first child
            // of a plain call. Exactly two values are accepted, as a ")" must follow.
            if (!band) {
                if (function != AggregateFunction::Min && function != AggregateFunction::Max)
                    fail(u"%1 的第二个参数应为数据带的名称"_s.arg(name));
                auto call = newNode(Node::Kind::Call);
                call->name = name;
                call->children = {argument, parseRelational()};
                expect(u')');
                return call;
            }
            node->band = *band;
        }
    }
    if (takeSymbol(u",")) {
        skipBlanks();
        const qsizetype start = m_pos;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
        // Only digits are read here, and with none the flags become 0.
        node->flags = m_text.mid(start, m_pos - start).toInt();
    }
    expect(u')');
    return node;
}

} // namespace

// Throws ExpressionError for text that does not parse, so a returned tree always covers the whole
// text.
NodePtr parseExpression(const QString &text)
{
    return Parser(text).parseAll();
}

} // namespace zedirezov::report::detail
