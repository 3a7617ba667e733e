/*
 * Provides the built-in functions of the expression language through one table keyed by lower-case
 * name. callFunction serves calls found in an expression tree, while findReportFunction and
 * callReportFunction let other callers look up an entry and run it with their own
 * FunctionArguments. Either way the function receives an Arguments object, checks the count with
 * expect, then fetches and converts the values it needs. Nothing is evaluated before it is
 * fetched, and errors leave as ExpressionError.
 */
#include "expression_p.h"
#include "report/expression/expressionfunctions.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

namespace detail {

namespace {

// An expression's arguments: parts of its tree, evaluated when asked for.
class NodeArguments : public FunctionArguments
{
public:
    // Keeps references to the nodes and the context, so it must not outlive the call it was made
    // for.
    NodeArguments(const std::vector<NodePtr> &nodes, const ExpressionContext &context)
        : m_nodes(nodes), m_context(context)
    {}
    qsizetype count() const override { return qsizetype(m_nodes.size()); }
    // An index past the end makes at() throw std::out_of_range, which Expression::evaluate does
    // not catch. Functions therefore call expect before they fetch.
    QVariant value(qsizetype i) const override { return evaluateNode(*m_nodes.at(i), m_context); }

private:
    const std::vector<NodePtr> &m_nodes;
    const ExpressionContext &m_context;
};

// The arguments of one call, evaluated when a function asks for them.
class Arguments
{
public:
    // Name, source and context are held by reference for the length of one call. The regional
    // settings are fetched once and kept, so the conversions of a call agree with each other.
    Arguments(const QString &name, const FunctionArguments &source, const ExpressionContext &context)
        : m_name(name), m_source(source), m_context(context), m_regional(context.regional())
    {}

    qsizetype count() const { return m_source.count(); }
    // Both bounds are inclusive: expect(2, 3) accepts two or three arguments.
    void expect(int least, int most) const
    {
        if (count() < least || count() > most)
            throw ExpressionError{u"函数 %1 的参数个数不对"_s.arg(m_name)};
    }
    // Nothing is cached, so asking twice evaluates the argument twice. A function that tests a
    // value and then uses it should keep it in a local variable, as formatfloat does.
    QVariant value(qsizetype i) const { return m_source.value(i); }
    QString text(qsizetype i) const { return toText(value(i), m_regional); }
    double number(qsizetype i) const { return toNumber(value(i), m_regional); }
    qint64 integer(qsizetype i) const { return toInteger(value(i), m_regional); }
    QDateTime dateTime(qsizetype i) const { return toDateTime(value(i), m_regional); }
    const RegionalFormats &regional() const { return m_regional; }
    const ExpressionContext &context() const { return m_context; }

private:
    const QString &m_name;
    const FunctionArguments &m_source;
    const ExpressionContext &m_context;
    RegionalFormats m_regional;
};

using Function = std::function<QVariant(const Arguments &)>;

} // namespace

} // namespace detail

// Gives the table's entries a named type that can be handed out by pointer, although Arguments is
// local to this file. The inherited constructors let lambdas and plain functions be assigned to an
// entry.
class ReportFunction : public detail::Function
{
public:
    using detail::Function::Function;
};

namespace detail {

namespace {

// Delphi's Round rounds halves to the even neighbour.
double bankersRound(double value)
{
    // Because floor goes down for negative numbers too, diff lies between 0 and 1 for finite
    // input. An exact half goes to the even side: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

QVariant number(double value)
{
    // Whole values become integers so that they print without an exponent. The limit stays below
    // the largest qint64, about 9.22e18, since casting a larger double is undefined; NaN fails the
    // test and remains a double.
    if (std::fabs(value) < 9.0e18 && value == std::trunc(value))
        return QVariant(qint64(value));
    return QVariant(value);
}

QVariant formatArguments(const Arguments &args)
{
    args.expect(1, 2);
    const QString pattern = args.text(0);
    QVariantList values;
    if (args.count() == 2) {
        const QVariant list = args.value(1);
        // The values normally come as a list, as in Format('%d of %d', [3, 10]), but a single
        // value without brackets is accepted as a list of one.
        values = list.metaType().id() == QMetaType::QVariantList ? list.toList() : QVariantList{list};
    }
    // Each "%..." conversion takes the next value; the text between them is kept.
    static const QRegularExpression conversion(u"%%|%-?\\d*(\\.\\d+)?[dfnmegsxDFNMEGSX]"_s);
    QString out;
    qsizetype done = 0, next = 0;
    for (auto it = conversion.globalMatch(pattern); it.hasNext();) {
        const auto match = it.next();
        // Copies the literal text since the last conversion, then moves done past this one. A
        // percent sign that begins no known conversion is not matched and so stays in the output.
        out += QStringView(pattern).mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
        if (match.captured() == u"%%") {
            out += u'%';
            continue;
        }
        // Too few values is an error, while values left over at the end are ignored. "%%" is
        // handled above and takes none.
        if (next >= values.size())
            throw ExpressionError{u"Format 的参数不够"_s};
        out += formatPercent(match.captured(), values.at(next++), args.regional());
    }
    return QVariant(out + pattern.mid(done));
}

QVariant copyText(const Arguments &args)
{
    args.expect(2, 3);
    const QString text = args.text(0);
    // Positions count from 1. A smaller start is raised to 1 without shortening the count, so
    // Copy('abc', 0, 2) gives "ab".
    const qint64 start = qMax<qint64>(1, args.integer(1));
    const qint64 count = args.count() == 3 ? args.integer(2) : text.size();
    if (count <= 0 || start > text.size())
        return QVariant(QString());
    // mid stops at the end of the text, so a count that reaches too far, as the default for two
    // arguments may, does no harm.
    return QVariant(text.mid(start - 1, count));
}

QVariant nameCase(const Arguments &args)
{
    args.expect(1, 1);
    QString text = args.text(0).toLower();
    bool wordStart = true;
    for (QChar &c : text) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // Digits count as part of a word, so "3RD FLOOR" becomes "3rd Floor" while a letter after
        // a hyphen or an apostrophe is raised.
        wordStart = !c.isLetterOrNumber();
    }
    return QVariant(text);
}

QVariant strToInt(const Arguments &args)
{
    args.expect(1, 1);
    const QString text = args.text(0).trimmed();
    bool ok = false;
    // A leading "$" marks Pascal hexadecimal: "$1F" is 31. Text such as "12.5" is refused and not
    // rounded.
    const qint64 value = text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok);
    if (!ok)
        throw ExpressionError{u"“%1”不是整数"_s.arg(text)};
    return QVariant(value);
}

QVariant strToFloat(const Arguments &args)
{
    args.expect(1, 1);
    const QString text = args.text(0);
    // Empty text is refused before toNumber sees it, which also makes ValidFloat give False for
    // it.
    if (text.trimmed().isEmpty())
        throw ExpressionError{u"“”不是数字"_s};
    return QVariant(toNumber(QVariant(text), args.regional()));
}

QVariant minMax(const Arguments &args, bool wantMax)
{
    args.expect(2, 2);
    const QVariant a = args.value(0), b = args.value(1);
    const bool aLess = toNumber(a, args.regional()) < toNumber(b, args.regional());
    // Only the comparison uses numbers; the argument comes back with its own type. For 3 and 5
    // aLess is true, so the maximum takes b (5) and the minimum takes a (3).
    return (aLess == wantMax) ? b : a;
}

// Any ExpressionError counts as not valid, including a wrong argument count or an argument that
// cannot be evaluated. Other exceptions pass through.
bool valid(const std::function<void()> &attempt)
{
    try {
        attempt();
        return true;
    } catch (const ExpressionError &) {
        return false;
    }
}

// Texts: parts, case and characters.
using Functions = QHash<QString, ReportFunction>;

// Keys here and in the functions below have to be written in lower case, because lookups lower the
// name first and a key with a capital would never be found.
void addTextFunctions(Functions &f)
{
    f[u"copy"_s] = copyText;
    f[u"pos"_s] = [](const Arguments &a) {
        a.expect(2, 2);
        // The text sought is the first argument. indexOf gives -1 when it is missing, so the sum
        // is 0, and a match at the start gives 1.
        return QVariant(qint64(a.text(1).indexOf(a.text(0)) + 1));
    };
    f[u"length"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        // Fetched raw first, because a list has to be counted by its items and not by its text
        // form.
        const QVariant v = a.value(0);
        if (v.metaType().id() == QMetaType::QVariantList)
            return QVariant(qint64(v.toList().size()));
        return QVariant(qint64(toText(v, a.regional()).size()));
    };
    f[u"trim"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(a.text(0).trimmed());
    };
    f[u"trimleft"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        QString t = a.text(0);
        qsizetype i = 0;
        while (i < t.size() && t.at(i).isSpace())
            ++i;
        return QVariant(t.mid(i));
    };
    f[u"trimright"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        QString t = a.text(0);
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        return QVariant(t);
    };
    f[u"uppercase"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(a.text(0).toUpper());
    };
    f[u"lowercase"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(a.text(0).toLower());
    };
    f[u"namecase"_s] = nameCase;
    f[u"chr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        // Only the low 16 bits of the number are kept, so one call makes one UTF-16 unit.
        return QVariant(QString(QChar(char16_t(a.integer(0)))));
    };
    f[u"ord"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        const QString t = a.text(0);
        // Gives the first UTF-16 unit, and 0 for an empty text, which has no character to read.
        return QVariant(qint64(t.isEmpty() ? 0 : t.at(0).unicode()));
    };
}

// Values written under a format.
void addFormatFunctions(Functions &f)
{
    f[u"formatdatetime"_s] = [](const Arguments &a) {
        a.expect(2, 2);
        const QVariant v = a.value(1);
        // An empty field prints nothing rather than the zero day.
        if (isNull(v))
            return QVariant(QString());
        return QVariant(formatDateTime(a.text(0), toDateTime(v, a.regional()), a.regional()));
    };
    f[u"formatfloat"_s] = [](const Arguments &a) {
        a.expect(2, 2);
        const QVariant v = a.value(1);
        // Checked before the conversion, so that a missing amount stays blank and a real 0 still
        // prints as the format wants.
        if (isNull(v))
            return QVariant(QString());
        return QVariant(formatFloat(a.text(0), toNumber(v, a.regional()), a.regional()));
    };
    f[u"format"_s] = formatArguments;
}

// Values to text and back, and whether a text reads as one.
void addConversionFunctions(Functions &f)
{
    f[u"datetostr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(formatDateTime(a.regional().shortDate, a.dateTime(0), a.regional()));
    };
    f[u"timetostr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(formatDateTime(a.regional().longTime, a.dateTime(0), a.regional()));
    };
    f[u"datetimetostr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(formatDateTime(u"c", a.dateTime(0), a.regional()));
    };
    f[u"strtodate"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        // Returns a QDateTime, so a time of day written in the text is kept.
        return QVariant(a.dateTime(0));
    };
    f[u"strtodatetime"_s] = f[u"strtodate"_s];
    f[u"strtotime"_s] = f[u"strtodate"_s];
    f[u"inttostr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(QString::number(a.integer(0)));
    };
    f[u"floattostr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(floatToStr(a.number(0), a.regional()));
    };
    f[u"vartostr"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(a.text(0));
    };
    f[u"strtoint"_s] = strToInt;
    f[u"strtofloat"_s] = strToFloat;
    f[u"validdate"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        // parseDateText also checks the calendar: "2024-2-30" has the right shape but gives False.
        return QVariant(bool(parseDateText(a.text(0), a.regional())));
    };
    // Runs the real conversion and drops its result, so the test and StrToInt cannot disagree
    // about what an integer is.
    f[u"validint"_s] = [](const Arguments &a) { return QVariant(valid([&] { strToInt(a); })); };
    f[u"validfloat"_s] = [](const Arguments &a) { return QVariant(valid([&] { strToFloat(a); })); };
}

// Arithmetic: rounding, parts and comparisons.
void addNumberFunctions(Functions &f)
{
    f[u"round"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        // Round and Trunc pass through number and give an integer when the result fits one; Int
        // below keeps a real.
        return number(bankersRound(a.number(0)));
    };
    f[u"trunc"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return number(std::trunc(a.number(0)));
    };
    f[u"int"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(std::trunc(a.number(0)));
    };
    f[u"frac"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        const double n = a.number(0);
        // The sign is kept: -1.25 gives -0.25, so Int and Frac add up to the argument again.
        return QVariant(n - std::trunc(n));
    };
    f[u"abs"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        const QVariant v = a.value(0);
        // Integers take their own path, since a detour through double would lose digits above
        // 2^53.
        return isInteger(v) ? QVariant(qAbs(v.toLongLong())) : QVariant(std::fabs(toNumber(v, a.regional())));
    };
    f[u"sqrt"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(std::sqrt(a.number(0)));
    };
    f[u"min"_s] = [](const Arguments &a) { return minMax(a, false); };
    f[u"max"_s] = [](const Arguments &a) { return minMax(a, true); };
}

// Parts of dates and the preparation's start time.
void addDateFunctions(Functions &f)
{
    f[u"yearof"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(qint64(a.dateTime(0).date().year()));
    };
    f[u"monthof"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(qint64(a.dateTime(0).date().month()));
    };
    f[u"dayof"_s] = [](const Arguments &a) {
        a.expect(1, 1);
        return QVariant(qint64(a.dateTime(0).date().day()));
    };
    f[u"dayofweek"_s] = [](const Arguments &a) {
        a.expect(1, 1); // Sunday is 1, as the workstation counts
        // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 0, so Sunday
        // becomes 1, Monday 2 and Saturday 7.
        return QVariant(qint64(a.dateTime(0).date().dayOfWeek() % 7 + 1));
    };
    f[u"encodedate"_s] = [](const Arguments &a) {
        a.expect(3, 3);
        // The year is clamped to 1 to 9999, while month and day are left for isValid to judge:
        // year 0 becomes year 1, but 2024-2-30 is an error.
        const QDate date(int(qBound<qint64>(qint64(1), a.integer(0), qint64(9999))), int(a.integer(1)),
                         int(a.integer(2)));
        if (!date.isValid())
            throw ExpressionError{u"日期 %1-%2-%3 不存在"_s.arg(a.integer(0)).arg(a.integer(1)).arg(a.integer(2))};
        return QVariant(date);
    };
    f[u"daysinmonth"_s] = [](const Arguments &a) {
        a.expect(2, 2);
        // Year and month are both clamped, so the first of the month exists and no error is
        // needed: 2024 and 2 give 29, and month 13 counts as December.
        const QDate first(int(qBound<qint64>(qint64(1), a.integer(0), qint64(9999))),
                          int(qBound<qint64>(qint64(1), a.integer(1), qint64(12))), 1);
        return QVariant(qint64(first.daysInMonth()));
    };
    f[u"date"_s] = [](const Arguments &a) {
        a.expect(0, 0);
        // The date comes from the context and not from the clock, so that a report running past
        // midnight keeps one date.
        return a.context().systemValue(SystemValue::Date);
    };
    f[u"time"_s] = [](const Arguments &a) {
        a.expect(0, 0);
        return a.context().systemValue(SystemValue::Time);
    };
    f[u"now"_s] = [](const Arguments &a) {
        a.expect(0, 0);
        return a.context().systemValue(SystemValue::Now);
    };
}

Functions makeFunctions()
{
    Functions f;
    f[u"iif"_s] = [](const Arguments &a) {
        a.expect(3, 3);
        // Fetches the condition and then just the chosen branch. An error in the other branch,
        // such as an unknown field, does not surface.
        return isTrue(a.value(0)) ? a.value(1) : a.value(2);
    };
    addTextFunctions(f);
    addFormatFunctions(f);
    addConversionFunctions(f);
    addNumberFunctions(f);
    addDateFunctions(f);
    return f;
}

const Functions &functions()
{
    // Built on the first call and const from then on. Entries therefore never move, which the
    // pointers from findReportFunction depend on.
    static const Functions table = makeFunctions();
    return table;
}

} // namespace

std::optional<QVariant> callFunction(const QString &name, const std::vector<NodePtr> &arguments,
                                     const ExpressionContext &context)
{
    const auto it = functions().constFind(name.toLower());
    // nullopt means only that the name is unknown, and evaluateNode words that error itself. A
    // known function that fails throws instead.
    if (it == functions().constEnd())
        return std::nullopt;
    // Both temporaries live until the function has returned, which covers the references they
    // hold.
    return it.value()(Arguments(name, NodeArguments(arguments, context), context));
}

} // namespace detail

// The pointer refers into the static table: the caller does not own it and may keep it while the
// program runs. An unknown name gives null.
const ReportFunction *findReportFunction(const QString &name)
{
    const auto it = detail::functions().constFind(name.toLower());
    return it == detail::functions().constEnd() ? nullptr : &it.value();
}

// The name serves the message about a wrong argument count and does not select the function.
// Nothing is caught here, so the caller has to handle ExpressionError.
QVariant callReportFunction(const ReportFunction &function, const QString &name, const FunctionArguments &arguments,
                            const ExpressionContext &context)
{
    return function(detail::Arguments(name, arguments, context));
}

} // namespace zedirezov::report
