/*
 * Turns the text of an expression into a tree of nodes, working on the characters directly with
 * m_pos as the only cursor. Each precedence level calls the next tighter one for its operands,
 * from parseRelational down to parseOperand, which returns to parseRelational inside brackets. The
 * levels try their operators one by one with takeSymbol and takeWord, which pass an operator only
 * when it matches. Two limits of kMaxDepth work together: Nesting bounds the parser's own
 * recursion, seal the depth of the tree.
 */
#include "expressionparser_p.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::detail {

// The whole name must match, so Page and Page# are different values and Pages is neither.
std::optional<SystemValue> systemValueNamed(QStringView name)
{
    static const struct
    {
        const char16_t *name;
        SystemValue value;
    } table[] = {
        {u"date", SystemValue::Date},
        {u"time", SystemValue::Time},
        {u"now", SystemValue::Now},
        {u"page", SystemValue::Page},
        {u"page#", SystemValue::PageHash},
        {u"totalpages", SystemValue::TotalPages},
        {u"totalpages#", SystemValue::TotalPagesHash},
        {u"line", SystemValue::Line},
        {u"line#", SystemValue::LineHash},
    };
    for (const auto &entry : table)
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    return std::nullopt;
}

// Min and Max match here even when called with two values; parseAggregate sorts that case out
// after the first argument.
std::optional<AggregateFunction> aggregateNamed(QStringView name)
{
    static const struct
    {
        const char16_t *name;
        AggregateFunction value;
    } table[] = {
        {u"sum", AggregateFunction::Sum}, {u"count", AggregateFunction::Count}, {u"avg", AggregateFunction::Avg},
        {u"min", AggregateFunction::Min}, {u"max", AggregateFunction::Max},
    };
    for (const auto &entry : table)
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.value;
    return std::nullopt;
}

// Beyond ASCII, whatever is not a space, punctuation or symbol is accepted too. That lets in
// surrogate halves, which isLetter rejects when it sees them singly.
bool isIdentifierStart(QChar c)
{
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

// Takes a word operator only as a whole word: "or" matches in "a or b" but not at the start of
// "order". Blanks stay skipped even when nothing matches.
bool ExpressionParser::takeWord(QStringView word)
{
    skipBlanks();
    const QStringView rest = QStringView(m_text).mid(m_pos);
    if (!rest.startsWith(word, Qt::CaseInsensitive))
        return false;
    if (rest.size() > word.size() && isIdentifierPart(rest.at(word.size())))
        return false;
    m_pos += word.size();
    return true;
}

bool ExpressionParser::takeSymbol(QStringView symbol)
{
    skipBlanks();
    if (!QStringView(m_text).mid(m_pos).startsWith(symbol))
        return false;
    m_pos += symbol.size();
    return true;
}

void ExpressionParser::expect(QChar c)
{
    skipBlanks();
    if (peek() != c)
        fail(atEnd() ? u"缺少“%1”"_s.arg(c) : u"第 %1 个字符处应为“%2”"_s.arg(m_pos + 1).arg(c));
    ++m_pos;
}

// Does not move m_pos; the caller adds the size of the result, which is empty when no identifier
// starts here. A single # may end the name, so Page#1 gives Page#.
QString ExpressionParser::identifierAt() const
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

// Children must be complete before this call, since the depth is one more than the deepest child
// or extraDepth. This also bounds long chains, which the parser reads in a loop without nesting: a
// + b + c gains one level per operator.
NodePtr ExpressionParser::seal(std::shared_ptr<Node> node, int extraDepth) const
{
    int depth = extraDepth;
    for (const NodePtr &child : node->children)
        depth = std::max(depth, child->depth);
    node->depth = depth + 1;
    if (node->depth > kMaxDepth)
        fail(QStringLiteral("表达式嵌套太深"));
    return node;
}

NodePtr ExpressionParser::binary(const QString &op, NodePtr left, NodePtr right)
{
    auto node = newNode(Node::Kind::Binary);
    node->name = op;
    node->children = {std::move(left), std::move(right)};
    return seal(node);
}

// Pascal precedence: comparisons bind loosest, then + - or xor, then * / div mod and.
NodePtr ExpressionParser::parseRelational()
{
    // Every bracket, argument and index passes through here, so this counts parentheses as well,
    // which leave no node for seal to measure.
    const Nesting nesting(*this);
    NodePtr left = parseAdditive();
    for (;;) {
        QString op;
        // takeSymbol compares only a prefix, so the longer symbols must come first: with "<" ahead
        // of "<=", the "=" would be left over and fail as an operand.
        for (const char16_t *symbol : {u"<=", u">=", u"<>", u"<", u">", u"="}) {
            if (takeSymbol(QStringView(symbol))) {
                op = QString::fromUtf16(symbol);
                break;
            }
        }
        if (op.isEmpty())
            return left;
        left = binary(op, left, parseAdditive());
    }
}

NodePtr ExpressionParser::parseAdditive()
{
    NodePtr left = parseMultiplicative();
    for (;;) {
        QString op;
        if (takeSymbol(u"+"))
            op = u"+"_s;
        else if (takeSymbol(u"-"))
            op = u"-"_s;
        else if (takeWord(u"or"))
            op = u"or"_s;
        else if (takeWord(u"xor"))
            op = u"xor"_s;
        else
            return left;
        // The result becomes the left side of the next operator, so 10 - 4 - 3 groups as (10 - 4)
        // - 3.
        left = binary(op, left, parseMultiplicative());
    }
}

// "and" binds as tightly as *, so a = 1 and b = 2 groups as (a = (1 and b)) = 2; comparisons
// joined by "and" need parentheses.
NodePtr ExpressionParser::parseMultiplicative()
{
    NodePtr left = parseUnary();
    for (;;) {
        QString op;
        if (takeSymbol(u"*"))
            op = u"*"_s;
        else if (takeSymbol(u"/"))
            op = u"/"_s;
        else if (takeWord(u"div"))
            op = u"div"_s;
        else if (takeWord(u"mod"))
            op = u"mod"_s;
        else if (takeWord(u"and"))
            op = u"and"_s;
        else if (takeWord(u"shl"))
            op = u"shl"_s;
        else if (takeWord(u"shr"))
            op = u"shr"_s;
        else
            return left;
        // Taking the right side from parseUnary allows a sign after an operator, as in 2 * -3.
        left = binary(op, left, parseUnary());
    }
}

// A sign or "not" covers only the operand after it: not a = b groups as (not a) = b. Indexing
// binds tighter still, so -x[1] negates the element.
NodePtr ExpressionParser::parseUnary()
{
    QString op;
    if (takeWord(u"not"))
        op = u"not"_s;
    else if (takeSymbol(u"-"))
        op = u"-"_s;
    else if (takeSymbol(u"+"))
        op = u"+"_s;
    if (op.isEmpty())
        return parsePostfix(parseOperand());
    // Repeated signs such as - - -1 recurse here without passing parseRelational, so they need
    // their own count.
    const Nesting nesting(*this);
    auto node = newNode(Node::Kind::Unary);
    node->name = op;
    node->children = {parseUnary()};
    return seal(node);
}

// Indexing of a list or text that the script keeps: Months[Month].
NodePtr ExpressionParser::parsePostfix(NodePtr operand)
{
    // Each round wraps the previous result, so M[1][2] indexes the element M[1]. Blanks are not
    // skipped here, though parseIdentifier has already passed those after a plain name.
    while (peek() == u'[') {
        ++m_pos;
        auto node = newNode(Node::Kind::Index);
        node->children = {operand, parseRelational()};
        expect(u']');
        operand = seal(node);
    }
    return operand;
}

NodePtr ExpressionParser::parseOperand()
{
    skipBlanks();
    if (atEnd())
        fail(u"表达式不完整"_s);
    const QChar c = peek();
    if (c == u'(') {
        ++m_pos;
        NodePtr inner = parseRelational();
        expect(u')');
        // Parentheses get no node of their own; the grouping lives in the shape of the tree.
        return inner;
    }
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
        return seal(list);
    }
    if (c == u'\'' || c == u'"' || (c == u'#' && peek(1).isDigit()))
        return parseString();
    if (c.isDigit() || c == u'$' || (c == u'.' && peek(1).isDigit()))
        return parseNumber();
    // Where an operand is due, "<" opens a reference; after an operand parseRelational takes it as
    // a comparison. Both can meet, as in a < <ds.field>.
    if (c == u'<')
        return parseReference();
    if (isIdentifierStart(c))
        return parseIdentifier();
    fail(u"第 %1 个字符处不应有“%2”"_s.arg(m_pos + 1).arg(c));
}

// The parser keeps a reference to text, not a copy, so it must not outlive it; this temporary ends
// with the statement.
NodePtr parseExpression(const QString &text)
{
    return ExpressionParser(text).parseAll();
}

} // namespace zedirezov::report::detail
