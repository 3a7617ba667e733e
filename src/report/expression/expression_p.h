#pragma once

// Private parts of the expression evaluator: the parsed tree, the parser and
// the value operations. Only expression*.cpp and the tests include this.

#include "displayformat_p.h"
#include "report/expression/expression.h"

#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace zedirezov::report::detail {

/// Thrown while parsing or evaluating; caught in Expression and turned into text.
struct ExpressionError
{
    QString reason;
};

struct Node
{
    enum class Kind { Literal, List, Field, Name, System, Unary, Binary, Call, Aggregate, Index };

    Kind kind = Kind::Literal;
    int depth = 1;                             // levels of the subtree, bounded by the parser
    QVariant literal;                          // Literal
    QString dataSet;                           // Field
    QString name;                              // Field: field; Name, Call: as written; Unary/Binary: operator
    SystemValue system = SystemValue::Date;    // System
    std::vector<std::shared_ptr<const Node>> children;
    AggregateFunction aggregate = AggregateFunction::Sum;  // Aggregate
    std::shared_ptr<const Expression> argument;            // Aggregate: per-row value, or null
    QString band;                                          // Aggregate
    int flags = 0;                                         // Aggregate
};

using NodePtr = std::shared_ptr<const Node>;

/// Parses an expression text into a tree; throws ExpressionError.
NodePtr parseExpression(const QString &text);

/// Builds an Expression around a subtree (aggregate arguments).
Expression makeExpression(const QString &source, NodePtr root);

/// Evaluates a tree; throws ExpressionError.
QVariant evaluateNode(const Node &node, const ExpressionContext &context);

// Value operations shared by operators and functions.
bool isNull(const QVariant &value);
bool isInteger(const QVariant &value);
bool isNumber(const QVariant &value);
bool isText(const QVariant &value);
bool isDateValue(const QVariant &value);
double toNumber(const QVariant &value, const RegionalFormats &regional);
qint64 toInteger(const QVariant &value, const RegionalFormats &regional);
QString toText(const QVariant &value, const RegionalFormats &regional);
QDateTime toDateTime(const QVariant &value, const RegionalFormats &regional);
bool toTruth(const QVariant &value);

QVariant applyBinary(const QString &op, const QVariant &left, const QVariant &right,
                     const RegionalFormats &regional);
QVariant applyUnary(const QString &op, const QVariant &value, const RegionalFormats &regional);

/// Calls a built-in function; nullopt when there is no function of that name.
/// `arguments` are evaluated lazily so that IIF evaluates one branch only.
std::optional<QVariant> callFunction(const QString &name, const std::vector<NodePtr> &arguments,
                                     const ExpressionContext &context);

using format::parseDateText;

} // namespace zedirezov::report::detail
