#pragma once

// The expression parser: a recursive descent over the text, operators with
// Pascal's precedence. Only expressionparser*.cpp include this.

#include "expression_p.h"

namespace zedirezov::report::detail {

std::optional<SystemValue> systemValueNamed(QStringView name);
std::optional<AggregateFunction> aggregateNamed(QStringView name);
bool isIdentifierStart(QChar c);
bool isIdentifierPart(QChar c);
std::shared_ptr<Node> newNode(Node::Kind kind);

class ExpressionParser
{
public:
    explicit ExpressionParser(const QString &text) : m_text(text) {}

    NodePtr parseAll()
    {
        skipBlanks();
        if (atEnd())
            fail(QStringLiteral("表达式为空"));
        NodePtr node = parseRelational();
        skipBlanks();
        if (!atEnd())
            fail(QStringLiteral("第 %1 个字符处多余的“%2”").arg(m_pos + 1).arg(m_text.mid(m_pos, 10)));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &reason) const { throw ExpressionError{reason}; }
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar(); }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    bool takeWord(QStringView word);
    bool takeSymbol(QStringView symbol);
    void expect(QChar c);
    QString identifierAt() const;

    // A damaged template may hold an expression nested without end: the tree
    // is kept shallow enough for the evaluator's recursion.
    static constexpr int kMaxDepth = 256;
    struct Nesting
    {
        explicit Nesting(ExpressionParser &parser) : m_parser(parser)
        {
            if (++m_parser.m_nesting > kMaxDepth)
                m_parser.fail(QStringLiteral("表达式嵌套太深"));
        }
        ~Nesting() { --m_parser.m_nesting; }
        ExpressionParser &m_parser;
    };
    /// Fixes a node's depth from its children; fails when the tree grows too deep.
    NodePtr seal(std::shared_ptr<Node> node, int extraDepth = 0) const;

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

    const QString &m_text;
    qsizetype m_pos = 0;
    int m_nesting = 0;
};

} // namespace zedirezov::report::detail
