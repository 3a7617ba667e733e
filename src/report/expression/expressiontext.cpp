#include "report/expression/expression.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report {

ExpressionDelimiters ExpressionDelimiters::parse(const QString &text)
{
    ExpressionDelimiters delimiters;
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) {
        // "[]" holds no comma: the opening text is empty, nothing is evaluated.
        delimiters.open.clear();
        delimiters.close = text;
        return delimiters;
    }
    delimiters.open = text.left(comma);
    delimiters.close = text.mid(comma + 1);
    return delimiters;
}

namespace {

// The end of a quoted string that starts at `at`, or -1 when it does not end.
qsizetype skipQuoted(const QString &text, qsizetype at)
{
    const QChar quote = text.at(at);
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) == quote) {
            if (quote == u'\'' && i + 1 < text.size() && text.at(i + 1) == quote) {
                ++i;
                continue;
            }
            return i;
        }
    }
    return -1;
}

// Where the expression opened at `start` closes: the closing delimiter that is
// not inside a quoted string and, for one-character bracket pairs, not the
// partner of an inner opening bracket. -1 when it never closes.
qsizetype closingOf(const QString &text, qsizetype start, const ExpressionDelimiters &delimiters, qsizetype *budget)
{
    const bool nesting = delimiters.open.size() == 1 && delimiters.close.size() == 1
        && delimiters.open != delimiters.close;
    int depth = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (--*budget < 0)
            return -1;
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = skipQuoted(text, i);
            if (end < 0)
                return -1;
            i = end;
            continue;
        }
        if (nesting && c == delimiters.open.at(0)) {
            ++depth;
            continue;
        }
        if (QStringView(text).mid(i).startsWith(delimiters.close)) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

// "[<Date> #dyyyy-mm-dd]": an expression may carry its own format after a blank,
// "#" and the kind's letter (d date-time, n number, b boolean).
std::optional<DisplayFormat> takeOwnFormat(QString *source)
{
    QChar quote;
    for (qsizetype i = 1; i + 1 < source->size(); ++i) {
        const QChar c = source->at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c != u'#' || !source->at(i - 1).isSpace())
            continue;
        const QChar letter = source->at(i + 1).toLower();
        DisplayFormat format;
        if (letter == u'd')
            format.kind = FormatKind::DateTime;
        else if (letter == u'n')
            format.kind = FormatKind::Numeric;
        else if (letter == u'b')
            format.kind = FormatKind::Boolean;
        else
            continue;
        format.formatStr = source->mid(i + 2);
        source->truncate(i);
        return format;
    }
    return std::nullopt;
}

} // namespace

QList<TextExpression> findExpressions(const QString &text, const ExpressionDelimiters &delimiters)
{
    QList<TextExpression> found;
    if (!delimiters.enabled())
        return found;
    // Every opening that never closes scans to the end of the text; a damaged
    // text full of them must not take quadratic time, so the scanning is bounded.
    qsizetype budget = 16 * text.size() + 65536;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(delimiters.open, from);
        if (start < 0 || budget < 0)
            break;
        const qsizetype inner = start + delimiters.open.size();
        const qsizetype close = closingOf(text, inner, delimiters, &budget);
        if (close < 0) {
            // This opening never closes; a later one may still hold an expression.
            from = inner;
            continue;
        }
        TextExpression expression;
        expression.start = start;
        expression.length = close + delimiters.close.size() - start;
        expression.source = text.mid(inner, close - inner);
        found.append(expression);
        from = close + delimiters.close.size();
    }
    return found;
}

ExpandedText expandText(const QString &text, const ExpressionContext &context, const ExpressionDelimiters &delimiters,
                        const DisplayFormat &format, const QList<DisplayFormat> &perExpression)
{
    ExpandedText result;
    const QList<TextExpression> expressions = findExpressions(text, delimiters);
    if (expressions.isEmpty()) {
        result.text = text;
        return result;
    }
    const RegionalFormats regional = context.regional();
    qsizetype done = 0;
    for (qsizetype i = 0; i < expressions.size(); ++i) {
        const TextExpression &found = expressions.at(i);
        result.text += QStringView(text).mid(done, found.start - done);
        done = found.start + found.length;
        QString source = found.source;
        const std::optional<DisplayFormat> ownFormat = takeOwnFormat(&source);
        QString error;
        const QVariant value = Expression::parse(source).evaluate(context, &error);
        if (!error.isEmpty()) {
            result.errors.append(error);
            continue;
        }
        const bool listed = i < perExpression.size() && perExpression.at(i).kind != FormatKind::Text;
        const DisplayFormat &used = ownFormat ? *ownFormat : listed ? perExpression.at(i) : format;
        result.text += applyDisplayFormat(value, used, regional);
    }
    result.text += QStringView(text).mid(done);
    return result;
}

} // namespace zedirezov::report
