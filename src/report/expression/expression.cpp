/*
 * Holds parsed expressions and computes their values. Expression::parse stores either a tree or an
 * error text in a shared Data, and evaluate walks the tree through evaluateNode, which asks the
 * ExpressionContext for fields, variables, system values and aggregates. Inside the walk a failure
 * travels as an ExpressionError; parse and evaluate catch it and turn it into text. An aggregate's
 * argument is an Expression of its own, so evaluating one re-enters evaluate with a separate error
 * string.
 */
#include "report/expression/expression.h"
#include "expression_p.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report {

using detail::Node;
using detail::NodePtr;

// Filled while an Expression is built and const afterwards, so copies can share it. After parse
// either root is set or error says why it is not.
struct Expression::Data
{
    QString text;
    NodePtr root;
    QString error;
};

namespace detail {

// Wraps a tree that is already parsed, so error stays empty. With a null root the result would be
// invalid and yet carry no error text.
Expression makeExpression(const QString &source, NodePtr root)
{
    auto data = std::make_shared<Expression::Data>();
    data->text = source;
    data->root = std::move(root);
    Expression expression;
    expression.d = std::move(data);
    return expression;
}

namespace {

QVariant evaluateAggregate(const Node &node, const ExpressionContext &context)
{
    AggregateCall call;
    call.function = node.aggregate;
    call.argument = node.argument.get();
    call.band = node.band;
    call.flags = node.flags;
    if (const auto value = context.aggregate(call))
        return *value;
    // Name the argument's own fault when it has one.
    QString error;
    // The context reports failure only as nullopt. Evaluating the argument once more, now for its
    // error text, lets the message name the real cause, such as an unknown field, before the
    // general one below is used.
    if (node.argument)
        node.argument->evaluate(context, &error);
    if (!error.isEmpty())
        throw ExpressionError{error};
    throw ExpressionError{u"无法计算 %1（数据带“%2”）"_s.arg(node.name, node.band)};
}

} // namespace

QVariant evaluateNode(const Node &node, const ExpressionContext &context)
{
    switch (node.kind) {
    case Node::Kind::Literal: return node.literal;
    case Node::Kind::List: {
        QVariantList items;
        for (const NodePtr &child : node.children)
            items.append(evaluateNode(*child, context));
        return QVariant(items);
    }
    case Node::Kind::Field:
        // The optional tells an unknown field from an empty one: a NULL field is returned as a
        // value, and only nullopt is an error.
        if (const auto value = context.field(node.dataSet, node.name))
            return *value;
        throw ExpressionError{u"没有字段 %1.\"%2\""_s.arg(node.dataSet, node.name)};
    case Node::Kind::Name:
        // Variables come first, so a report variable hides a built-in function of the same name. A
        // function written without parentheses is then called with no arguments and fails if it
        // needs some.
        if (const auto value = context.variable(node.name))
            return *value;
        if (const auto value = callFunction(node.name, {}, context))
            return *value;
        throw ExpressionError{u"未知的名称“%1”"_s.arg(node.name)};
    case Node::Kind::System: return context.systemValue(node.system);
    case Node::Kind::Unary:
        return applyUnary(node.name, evaluateNode(*node.children.at(0), context), context.regional());
    case Node::Kind::Binary: {
        const QVariant left = evaluateNode(*node.children.at(0), context);
        // Both operands are computed before the operator is applied. There is no short circuit, so
        // an error on the right fails the expression even when the left value would settle the
        // result.
        const QVariant right = evaluateNode(*node.children.at(1), context);
        return applyBinary(node.name, left, right, context.regional());
    }
    case Node::Kind::Call:
        // The children are passed on unevaluated, and the function asks for those it needs.
        if (const auto value = callFunction(node.name, node.children, context))
            return *value;
        throw ExpressionError{u"未知的函数“%1”"_s.arg(node.name)};
    case Node::Kind::Aggregate: return evaluateAggregate(node, context);
    case Node::Kind::Index: {
        const QVariant base = evaluateNode(*node.children.at(0), context);
        const qint64 index = toInteger(evaluateNode(*node.children.at(1), context), context.regional());
        if (base.metaType().id() == QMetaType::QVariantList) {
            const QVariantList items = base.toList();
            // Lists count from 0 and texts from 1: index 1 gives the second item of a list but the
            // first character of "abc". A base that is neither also ends in the error below.
            if (index >= 0 && index < items.size())
                return items.at(index);
        } else if (isText(base)) {
            // Pascal strings count from 1.
            const QString text = base.toString();
            if (index >= 1 && index <= text.size())
                return QVariant(QString(text.at(index - 1)));
        }
        throw ExpressionError{u"下标 %1 超出范围"_s.arg(index)};
    }
    }
    return {};
}

} // namespace detail

namespace {

bool nodeUses(const Node &node, SystemValue which)
{
    if (node.kind == Node::Kind::System && node.system == which)
        return true;
    // The argument of an aggregate is not among the children, so it has to be asked separately or
    // a Page# inside SUM(...) would be missed.
    if (node.argument && node.argument->uses(which))
        return true;
    for (const NodePtr &child : node.children)
        if (nodeUses(*child, which))
            return true;
    return false;
}

// Need not look into an argument, since the node that has one is itself the aggregate being
// searched for.
bool nodeHasAggregate(const Node &node)
{
    if (node.kind == Node::Kind::Aggregate)
        return true;
    for (const NodePtr &child : node.children)
        if (nodeHasAggregate(*child))
            return true;
    return false;
}

} // namespace

// Handles a band of one row: band and flags are not looked at, and fields are read from this
// context's current row. An argument that fails gives nullopt, which lets evaluateAggregate find
// the cause. MIN and MAX keep a NULL, while SUM and AVG turn it into 0.
std::optional<QVariant> ExpressionContext::aggregate(const AggregateCall &call) const
{
    if (call.function == AggregateFunction::Count)
        return QVariant(qint64(1));
    if (!call.argument)
        return std::nullopt;
    QString error;
    const QVariant value = call.argument->evaluate(*this, &error);
    if (!error.isEmpty())
        return std::nullopt;
    // Over one row the sum and the average are the row's value; NULL adds nothing.
    if ((call.function == AggregateFunction::Sum || call.function == AggregateFunction::Avg) && detail::isNull(value))
        return QVariant(qint64(0));
    return value;
}

// A default-built Expression has no Data at all, so the accessors check d before they use it.
Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(const Expression &) = default;
Expression &Expression::operator=(const Expression &) = default;

Expression Expression::parse(const QString &text)
{
    auto data = std::make_shared<Data>();
    data->text = text;
    try {
        data->root = detail::parseExpression(text);
    } catch (const ExpressionError &e) {
        // The root stays null here, and that is what makes isValid false.
        data->error = u"表达式“%1”有错误：%2"_s.arg(text, e.reason);
    }
    Expression expression;
    expression.d = std::move(data);
    return expression;
}

QString Expression::text() const
{
    return d ? d->text : QString();
}

bool Expression::isValid() const
{
    return d && d->root;
}

QString Expression::error() const
{
    if (!d)
        return u"表达式为空"_s;
    return d->error;
}

bool Expression::uses(SystemValue which) const
{
    return isValid() && nodeUses(*d->root, which);
}

bool Expression::hasAggregate() const
{
    return isValid() && nodeHasAggregate(*d->root);
}

QVariant Expression::evaluate(const ExpressionContext &context, QString *error) const
{
    // Cleared first because callers tell success by an empty text; a message left from an earlier
    // call would look like a failure of this one.
    if (error)
        error->clear();
    if (!isValid()) {
        if (error)
            *error = this->error();
        return {};
    }
    try {
        return detail::evaluateNode(*d->root, context);
    } catch (const ExpressionError &e) {
        // A caller that passes no error pointer sees just an invalid QVariant.
        if (error)
            *error = u"表达式“%1”无法计算：%2"_s.arg(d->text, e.reason);
    }
    return {};
}

bool isTrue(const QVariant &value)
{
    return detail::toTruth(value);
}

} // namespace zedirezov::report
