/*
 * Reads the operands of an expression, such as numbers, texts, names and calls, and turns each
 * into a node. parseOperand picks the method by the first character; the method starts at m_pos
 * and leaves it just past what it took, so parsing goes on from there. A single name ends in
 * nameNode whether bare or in angle brackets, so Date and <Date> give the same node. Calls and
 * aggregates go back to parseRelational for their arguments. Malformed text ends in fail, which
 * throws, so no half-built node is returned.
 */
#include "expressionparser_p.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::detail {

// Whole numbers become 64-bit integers and anything with a fraction or exponent a double, so 12
// and 12.0 get literals of different types.
NodePtr ExpressionParser::parseNumber()
{
    auto node = newNode(Node::Kind::Literal);
    const qsizetype start = m_pos;
    if (peek() == u'$') {
        ++m_pos;
        while (!atEnd() && isxdigit(peek().toLatin1()))
            ++m_pos;
        bool ok = false;
        // start + 1 leaves out the $, so $1F gives 31. A lone $ has no digits and fails, and so
        // does a value above $7FFFFFFFFFFFFFFF: hexadecimal has no fallback to double.
        node->literal = QVariant(m_text.mid(start + 1, m_pos - start - 1).toLongLong(&ok, 16));
        if (!ok)
            fail(u"错误的十六进制数"_s);
        return node;
    }
    bool real = false;
    while (!atEnd() && peek().isDigit())
        ++m_pos;
    // A dot counts only with a digit after it, so "1." stops before the dot. For .5 the loop above
    // takes nothing and the number begins here.
    if (peek() == u'.' && peek(1).isDigit()) {
        real = true;
        ++m_pos;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
    }
    if ((peek() == u'e' || peek() == u'E')
        && (peek(1).isDigit() || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()))) {
        real = true;
        // Passes the e and either the sign or the first digit: in 1e5 nothing is left for the
        // loop, in 1e+5 it takes the 5.
        m_pos += 2;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
    }
    const QString digits = m_text.mid(start, m_pos - start);
    bool ok = false;
    // A whole number too large for 64 bits falls through to the double below: 9223372036854775808
    // becomes about 9.22e18.
    if (!real) {
        const qint64 whole = digits.toLongLong(&ok);
        if (ok) {
            node->literal = QVariant(whole);
            return node;
        }
    }
    node->literal = QVariant(digits.toDouble(&ok));
    if (!ok)
        fail(u"错误的数字“%1”"_s.arg(digits));
    return node;
}

// 'text' with '' for a quote, #13 character codes, and adjacent pieces joined
// as Pascal does ('a'#13#10'b').
NodePtr ExpressionParser::parseString()
{
    QString value;
    // Each turn adds one piece, and the first character that starts neither a quoted text nor a
    // code ends the literal. Blanks are not skipped between pieces, so 'a' #13 ends after 'a'.
    for (;;) {
        const QChar c = peek();
        if (c == u'\'' || c == u'"') {
            ++m_pos;
            for (;;) {
                if (atEnd())
                    fail(u"字符串缺少结尾的引号"_s);
                // Only the quote that opened the piece can close it; the other kind is ordinary
                // text, so "it's" needs no doubling.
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
            // fromUcs4 writes a code above 65535 as a surrogate pair, two QChars. A code read as
            // 0x110000 or more lies beyond Unicode and adds nothing.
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
NodePtr ExpressionParser::parseReference()
{
    const qsizetype start = ++m_pos;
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
    // For ds."Net" the size is 8 and quote is 2, so mid(4, 3) gives Net. The size check keeps one
    // quote from serving as both the opening and the closing one.
    if (quote > 0 && inner.endsWith(u'"') && inner.size() > quote + 2) {
        auto node = newNode(Node::Kind::Field);
        node->dataSet = inner.left(quote).trimmed();
        node->name = inner.mid(quote + 2, inner.size() - quote - 3);
        return node;
    }
    const qsizetype dot = inner.indexOf(u'.');
    // The first dot splits an unquoted reference: a.b.c is data set a, field b.c. Text with a
    // space, or whose first dot stands at either end, is taken whole as a name.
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

// The dot of a field must follow the name at once, while blanks before "(" are allowed. The "(" is
// consumed here because parseCall and parseAggregate start after it.
NodePtr ExpressionParser::parseIdentifier()
{
    const QString name = identifierAt();
    m_pos += name.size();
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
        if (peek() == u'(') { // a method of a script object: kept as an unknown function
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
        // Sum or Count is an aggregate only with "(" after it; otherwise it is an ordinary name.
        // This test comes before parseCall, which would read a band name as a value.
        if (const auto aggregate = aggregateNamed(name))
            return parseAggregate(name, *aggregate);
        return parseCall(name);
    }
    return nameNode(name);
}

// System values are tried first, then the constants, in any letter case. Whatever is left becomes
// a Name node, with no check here that the name exists.
NodePtr ExpressionParser::nameNode(const QString &name)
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
        // No value is assigned: Null and nil keep the literal that newNode started with.
        node->kind = Node::Kind::Literal;
    }
    return node;
}

// The "(" is taken already.
NodePtr ExpressionParser::parseCall(const QString &name)
{
    auto node = newNode(Node::Kind::Call);
    node->name = name;
    skipBlanks();
    // parseRelational needs an operand, so without this check f() would fail instead of giving a
    // call with no children.
    if (peek() != u')') {
        do
            node->children.push_back(parseRelational());
        while (takeSymbol(u","));
    }
    expect(u')');
    return seal(node);
}

// A band name argument: a bare identifier followed by "," or ")".
std::optional<QString> ExpressionParser::takeBandName()
{
    skipBlanks();
    const qsizetype saved = m_pos;
    const QString name = identifierAt();
    if (name.isEmpty())
        return std::nullopt;
    m_pos += name.size();
    skipBlanks();
    if (peek() == u',' || peek() == u')')
        return name;
    // Going back lets the caller read the same text as an expression: in MAX(a, b + 1) the b is
    // followed by +, so it is no band name.
    m_pos = saved;
    return std::nullopt;
}

// SUM(expr[, band[, flags]]), COUNT(band[, flags]); MIN(a, b) and MAX(a, b) of
// two values are the plain functions.
NodePtr ExpressionParser::parseAggregate(const QString &name, AggregateFunction function)
{
    auto node = newNode(Node::Kind::Aggregate);
    node->aggregate = function;
    node->name = name;
    if (function == AggregateFunction::Count) {
        const auto band = takeBandName();
        if (!band)
            fail(u"COUNT 应给出数据带的名称"_s);
        node->band = *band;
    } else {
        skipBlanks();
        const qsizetype start = m_pos;
        NodePtr argument = parseRelational();
        // Parsing the argument may also have passed the blanks after it, hence the trim: SUM( a +
        // b , Band) keeps "a + b" as its source.
        const QString source = m_text.mid(start, m_pos - start).trimmed();
        node->argument = std::make_shared<const Expression>(makeExpression(source, argument));
        // The argument is held outside children, where seal would not see it, so its depth is
        // carried by hand. An argument of depth 3 gives 4 here and 5 once sealed.
        node->depth = argument->depth + 1;
        if (takeSymbol(u",")) {
            const auto band = takeBandName();
            if (!band) {
                // Only MIN and MAX may have a value in second place. The aggregate node is then
                // dropped and its parsed argument reused in a plain call of exactly two values. A
                // bare name there has already been taken as a band.
                if (function != AggregateFunction::Min && function != AggregateFunction::Max)
                    fail(u"%1 的第二个参数应为数据带的名称"_s.arg(name));
                auto call = newNode(Node::Kind::Call);
                call->name = name;
                call->children = {argument, parseRelational()};
                expect(u')');
                return seal(call);
            }
            node->band = *band;
        }
    }
    // Flags can only follow a band and are plain digits; anything else is left for expect to
    // reject.
    if (takeSymbol(u",")) {
        skipBlanks();
        const qsizetype start = m_pos;
        while (!atEnd() && peek().isDigit())
            ++m_pos;
        node->flags = m_text.mid(start, m_pos - start).toInt();
    }
    expect(u')');
    return seal(node, node->depth);
}

} // namespace zedirezov::report::detail
