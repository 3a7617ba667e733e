#pragma once

// The built-in functions of the report's expressions (Copy, FormatFloat, DateToStr ...),
// callable with values already at hand: the template script's interpreter calls the
// same implementation as the expressions do.

#include "report/expression/expression.h"
#include "report/expression/expressionvalues.h"

#include <optional>

namespace zedirezov::report {

class ReportFunction;

/// The arguments of one call, produced when the function asks for them.
class FunctionArguments
{
public:
    virtual ~FunctionArguments() = default;
    virtual qsizetype count() const = 0;
    /// Throws ExpressionError when the argument cannot be computed.
    virtual QVariant value(qsizetype index) const = 0;
};

/// The built-in function of that name (letter case ignored), or nullptr; look it up once.
const ReportFunction *findReportFunction(const QString &name);

/// Calls a function found by findReportFunction; throws ExpressionError.
QVariant callReportFunction(const ReportFunction &function, const QString &name, const FunctionArguments &arguments,
                            const ExpressionContext &context);

} // namespace zedirezov::report
