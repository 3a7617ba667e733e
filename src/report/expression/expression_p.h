#pragma once

// Private parts of the expression evaluator: the parsed tree, the parser and
// the value operations. Only expression*.cpp and the tests include this.

#include "displayformat_p.h"
#include "report/expression/expression.h"
#include "report/expression/expressionvalues.h"

#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace zedirezov::report::detail {

// ExpressionError (report/expression/expressionvalues.h) is thrown while parsing or
// evaluating; Expression catches it and turns it into text.

struct Node
{
    enum class Kind { Literal, List, Field, Name, System, Unary, Binary, Call, Aggregate, Index };

    Kind kind = Kind::Literal;
    int depth = 1;                          // levels of the subtree, bounded by the parser
    QVariant literal;                       // Literal
    QString dataSet;                        // Field
    QString name;                           // Field: field; Name, Call: as written; Unary/Binary: operator
    SystemValue system = SystemValue::Date; // System
    std::vector<std::shared_ptr<const Node>> children;
    AggregateFunction aggregate = AggregateFunction::Sum; // Aggregate
    std::shared_ptr<const Expression> argument;           // Aggregate: per-row value, or null
    QString band;                                         // Aggregate
    int flags = 0;                                        // Aggregate
};

using NodePtr = std::shared_ptr<const Node>;

/// Parses an expression text into a tree; throws ExpressionError.
NodePtr parseExpression(const QString &text);

/// Builds an Expression around a subtree (aggregate arguments).
Expression makeExpression(const QString &source, NodePtr root);

/// Evaluates a tree; throws ExpressionError.
QVariant evaluateNode(const Node &node, const ExpressionContext &context);

// The value operations are declared in report/expression/expressionvalues.h.

/// Calls a built-in function; nullopt when there is no function of that name.
/// `arguments` are evaluated lazily so that IIF evaluates one branch only.
std::optional<QVariant> callFunction(const QString &name, const std::vector<NodePtr> &arguments,
                                     const ExpressionContext &context);

using format::parseDateText;

} // namespace zedirezov::report::detail
