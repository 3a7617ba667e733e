#pragma once

#include "report/expression/displayformat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace zedirezov::report {

class Expression;

namespace detail {
struct Node;
Expression makeExpression(const QString &source, std::shared_ptr<const Node> root);
} // namespace detail

/// The values that only the preparation knows while it prints.
enum class SystemValue {
    Date,           ///< `Date`: the day the preparation started
    Time,           ///< `Time`: the time it started
    Now,            ///< `Now`: date and time it started
    Page,           ///< `Page`: the page being printed
    PageHash,       ///< `Page#`
    TotalPages,     ///< `TotalPages`: the count of the first pass of a double pass, else 0
    TotalPagesHash, ///< `TotalPages#`: the final page count
    Line,           ///< `Line`: row number within the current data band
    LineHash,       ///< `Line#`
};

enum class AggregateFunction { Sum, Count, Avg, Min, Max };

/// One aggregate call found in an expression: `SUM(<db."x">*2, MasterData1, 1)`,
/// `COUNT(MasterData1)`.
struct AggregateCall
{
    AggregateFunction function = AggregateFunction::Sum;
    const Expression *argument = nullptr; ///< the value per row; null for COUNT(band);
                                          ///< owned by the calling expression
    QString band;                         ///< the band named, or empty for the current one
    int flags = 0;                        ///< 1 = count invisible bands, 2 = running total
};

/// Where the evaluator looks values up. The preparation implements it over the
/// data sets it prints; the tests implement it over tables of values.
class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;

    /// The value of a field in the current row of a data set (by the data set's
    /// user name, "db"), keeping its type and NULL; nullopt when the data set or
    /// the field is unknown.
    virtual std::optional<QVariant> field(const QString &dataSet, const QString &field) const = 0;

    /// A report variable (names compared without regard to case by the
    /// implementer); nullopt when there is none. A variable's value may itself be
    /// an expression text: the implementer evaluates it.
    virtual std::optional<QVariant> variable(const QString &name) const = 0;

    /// Date, Time, Now, Page, Page#, TotalPages, TotalPages#, Line, Line#.
    virtual QVariant systemValue(SystemValue which) const = 0;

    /// An aggregate over a band's data set. The default evaluates the argument
    /// once against this context, as a band of the one current row gives it
    /// (COUNT gives 1); the preparation overrides it when it prints more rows.
    /// nullopt when the aggregate cannot be formed (unknown band).
    virtual std::optional<QVariant> aggregate(const AggregateCall &call) const;

    /// The settings that DateToStr, FloatToStr, FormatFloat and friends use.
    virtual RegionalFormats regional() const { return {}; }
};

/// A parsed expression (the text between the delimiters of a memo, a highlight
/// condition, a variable's value). Cheap to copy; parse once, evaluate often.
class Expression
{
public:
    Expression();
    ~Expression();
    Expression(const Expression &);
    Expression &operator=(const Expression &);

    /// Parses `text`; never throws. A text that does not parse gives an
    /// expression whose error() says why and whose evaluation fails.
    static Expression parse(const QString &text);

    QString text() const;
    bool isValid() const;  ///< parsed without error
    QString error() const; ///< the parse error with the expression in it; empty when valid

    /// Whether the expression mentions a system value (Page#, TotalPages#, ...),
    /// so that the preparation can fill it in once the pages are complete.
    bool uses(SystemValue which) const;

    /// Whether the expression holds an aggregate call.
    bool hasAggregate() const;

    /// Evaluates against `context`. On failure the result is an invalid QVariant
    /// and `*error` (when given) receives a text that names the expression.
    QVariant evaluate(const ExpressionContext &context, QString *error = nullptr) const;

private:
    struct Data;
    friend Expression detail::makeExpression(const QString &, std::shared_ptr<const detail::Node>);
    std::shared_ptr<const Data> d;
};

/// Whether a value counts as true in a condition (IIF, a highlight): True, a
/// non-zero number, the text "True"; NULL is false.
bool isTrue(const QVariant &value);

/// The opening and closing texts that mark expressions in an object's text.
struct ExpressionDelimiters
{
    QString open = QStringLiteral("[");
    QString close = QStringLiteral("]");

    /// Reads `ExpressionDelimiters` as the engine does: opening and closing text
    /// separated by a comma ("[,]", "<%,%>"). Without a comma ("[]") the opening
    /// delimiter is empty and nothing is evaluated.
    static ExpressionDelimiters parse(const QString &text);

    /// False when the opening delimiter is empty: the text is printed as it is.
    bool enabled() const { return !open.isEmpty() && !close.isEmpty(); }
};

/// One delimited expression found in a text.
struct TextExpression
{
    qsizetype start = 0;  ///< position of the opening delimiter
    qsizetype length = 0; ///< up to and including the closing delimiter
    QString source;       ///< the text between the delimiters
};

/// Finds the delimited expressions of a text. With "[" and "]" the brackets nest
/// (`[IIF(<a> = '', '-', <a>)]`, `[Months[Month]]`) and quoted strings are skipped.
/// An opening delimiter without its closing one is left as text.
QList<TextExpression> findExpressions(const QString &text, const ExpressionDelimiters &delimiters);

/// The result of expanding a memo's text.
struct ExpandedText
{
    QString text;
    QStringList errors; ///< one text per expression that could not be evaluated
};

/// Expands a whole memo text: each delimited expression is evaluated and replaced
/// by its value, formatted by `format` (an expression's entry in `perExpression`,
/// the memo's `Formats` items, takes its place when it has a kind other than text,
/// and a format written in the expression itself, "[<Date> #dyyyy-mm-dd]", wins);
/// an expression that fails is replaced by nothing and reported in `errors`.
ExpandedText expandText(const QString &text, const ExpressionContext &context,
                        const ExpressionDelimiters &delimiters = {}, const DisplayFormat &format = {},
                        const QList<DisplayFormat> &perExpression = {});

} // namespace zedirezov::report
