/*
 * Checks the expression language of report texts against a context whose values are fixed. A text
 * goes either to Expression::parse() and evaluate(), where the typed value or the error message is
 * compared, or to expandText(), where the delimited expressions inside a longer text are replaced
 * by their formatted results and the errors are counted. Both ask the context for fields,
 * variables and system values, so the expected results in the tables follow from TableContext. The
 * aggregate test and the template test derive their own contexts from it to change single answers.
 * The last tests no longer compare exact results: they bound time and output size, or only require
 * that the calls return.
 */
#include "report/expression/expression.h"

#include "common/textcodec.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;

namespace {

// One current row of "db", a few report variables and fixed page numbers, as
// the preparation offers them while it prints page 2 of 5.
class TableContext : public ExpressionContext
{
public:
    TableContext()
    {
        // Keys are written in lower case because field() and variable() lower the requested name
        // before the lookup; a key with a capital letter would never be found.
        m_fields.insert(u"name"_s, u"王芳"_s);
        m_fields.insert(u"age"_s, 42);
        m_fields.insert(u"weight"_s, 61.5);
        m_fields.insert(u"count"_s, 0);
        // The last day of a year, so that adding one day has to carry through day, month and year:
        // the "date plus days" row expects 2010-01-01 with the time unchanged.
        m_fields.insert(u"baogaoriqi"_s, QDateTime(QDate(2009, 12, 31), QTime(15, 24, 5)));
        // A typed null: the field exists and has a type but no value. That is a different answer
        // from std::nullopt, which says that there is no such field.
        m_fields.insert(u"empty"_s, QVariant(QMetaType::fromType<QString>()));
        m_fields.insert(u"nodate"_s, QVariant(QMetaType::fromType<QDateTime>()));
        m_fields.insert(u"length (cm)"_s, 172);
        m_variables.insert(u"scsydw"_s, u"本院"_s);
        m_variables.insert(u"开始日期"_s, QDate(2010, 1, 5));
    }

    // An unknown data set and an unknown field both give std::nullopt, which the evaluation
    // reports as an error naming the reference. A field that is NULL is still found and comes back
    // as an optional holding a null variant.
    std::optional<QVariant> field(const QString &dataSet, const QString &field) const override
    {
        if (dataSet.compare(u"db", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const auto it = m_fields.constFind(field.toLower());
        if (it == m_fields.constEnd())
            return std::nullopt;
        return *it;
    }
    // Names match whatever their case, so SCSYDW in an expression finds the key scsydw.
    std::optional<QVariant> variable(const QString &name) const override
    {
        const auto it = m_variables.constFind(name.toLower());
        if (it == m_variables.constEnd())
            return std::nullopt;
        return *it;
    }
    // Constants instead of the clock, so that rows with dates can state their result. TotalPages
    // and TotalPagesHash differ (0 and 5) on purpose of telling them apart: an evaluator that
    // mixed them up would fail the rows for one or the other.
    QVariant systemValue(SystemValue which) const override
    {
        switch (which) {
        case SystemValue::Date: return QDate(2026, 12, 18);
        case SystemValue::Time: return QTime(9, 30, 0);
        case SystemValue::Now: return QDateTime(QDate(2026, 12, 18), QTime(9, 30, 0));
        case SystemValue::Page:
        case SystemValue::PageHash: return 2;
        case SystemValue::TotalPages: return 0;
        case SystemValue::TotalPagesHash: return 5;
        case SystemValue::Line:
        case SystemValue::LineHash: return 1;
        }
        // Reached only for a value outside the cases above. With no default label, a compiler can
        // still warn when SystemValue gains an enumerator that is not handled here.
        return {};
    }

private:
    QHash<QString, QVariant> m_fields;
    QHash<QString, QVariant> m_variables;
};

} // namespace

class TestExpression : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void expand_data();
    void expand();
    void delimiters_data();
    void delimiters();
    void systemValuesUsed();
    void aggregateHook();
    void realTemplateExpressions();
    void damagedTexts_data();
    void damagedTexts();
    void randomTexts();
};

// The type of an expected value counts as much as its amount, since evaluate() compares both.
// Integer arithmetic gives qint64 and is written so, while a field or system value passed through
// keeps the int that TableContext stored, as in the rows expecting 172 or 2.
void TestExpression::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("error"); // a part of the error text; empty when none

    const QDateTime reportDate(QDate(2009, 12, 31), QTime(15, 24, 5));
    // A row with an error text expects failure; evaluate() then ignores the expected value, so
    // such rows pass an invalid QVariant.
    auto row = [](const char *name, const QString &expression, const QVariant &expected,
                  const QString &error = QString()) { QTest::newRow(name) << expression << expected << error; };

    row("field", uR"(db."name")"_s, u"王芳"_s);
    row("field in angle brackets", uR"(<db."name">)"_s, u"王芳"_s);
    // The raw string needs the delimiter x, because the field name itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early.
    row("field name with blank", uR"x(<DB."Length (cm)">)x"_s, 172);
    row("field keeps its type", uR"(<db."baogaoriqi">)"_s, reportDate);
    row("field NULL stays NULL", uR"(<db."empty">)"_s, QVariant(QMetaType::fromType<QString>()));
    row("unknown field", uR"(<db."nmae">)"_s, QVariant(), uR"(db."nmae")"_s);
    row("unknown data set", uR"(<pat."name">)"_s, QVariant(), uR"(pat."name")"_s);
    row("string literal with quote", u"'it''s'"_s, u"it's"_s);
    row("character codes", u"'a'#13#10'b'"_s, u"a\r\nb"_s);
    row("precedence", u"1 + 2 * 3"_s, qint64(7));
    row("parentheses", u"(1 + 2) * 3"_s, qint64(9));
    row("division is real", u"7 / 2"_s, 3.5);
    row("div", u"7 div 2"_s, qint64(3));
    row("mod", u"7 mod 2"_s, qint64(1));
    row("unary minus", u"-3 + 1"_s, qint64(-2));
    row("real literal", u"0.5 * 3"_s, 1.5);
    row("division by zero", u"1 / 0"_s, QVariant(), u"除数为零"_s);
    row("mod by zero", u"5 mod 0"_s, QVariant(), u"除数为零"_s);
    // not of the largest integer is the smallest, whose negative only a float holds.
    row("negated smallest integer", u"-(not 9223372036854775807)"_s, 9223372036854775808.0);
    // The smallest qint64 is -9223372036854775808; divided by -1 it is one more than the largest
    // qint64, so the result has to become a double even though div otherwise gives an integer.
    row("smallest integer div -1", u"(not 9223372036854775807) div -1"_s, 9223372036854775808.0);
    // The remainder is plainly 0, yet C++ leaves this operation undefined for the smallest
    // integer, because the matching quotient overflows. The evaluator cannot simply hand the
    // operands to the % operator.
    row("smallest integer mod -1", u"(not 9223372036854775807) mod -1"_s, qint64(0));
    row("texts joined", uR"(<db."name"> + '女士')"_s, u"王芳女士"_s);
    // What + does with a text and a number depends on the text: 'No. ' is not numeric, so 5 is
    // appended to it, while '1' in the next row is converted and added, giving the double 3.0.
    row("text and number joined", u"'No. ' + 5"_s, u"No. 5"_s);
    row("numeric text adds", u"'1' + 2"_s, 3.0);
    row("NULL joins as empty", uR"(<db."empty"> + 'x')"_s, u"x"_s);
    row("number compared", uR"(<db."age"> > 40)"_s, true);
    row("texts compared", u"'abc' = 'abc'"_s, true);
    row("texts differ by case", u"'abc' = 'ABC'"_s, false);
    // In comparisons NULL counts as the empty text, and the next row checks that <> agrees with =.
    // The nested IIF row below relies on this to reach its second branch.
    row("NULL equals empty text", uR"(<db."empty"> = '')"_s, true);
    row("NULL not unequal to empty", uR"(<db."empty"> <> '')"_s, false);
    row("less or equal", u"2 <= 2"_s, true);
    row("and of comparisons", u"(1 = 1) and (2 > 3)"_s, false);
    row("or and not", u"not (1 > 2) or false"_s, true);
    // Between integers the word operators work on bits: 101 and 011 leave 001, which is 1. Between
    // booleans, as in the rows above, they are logical.
    row("integers and bitwise", u"5 and 3"_s, qint64(1));
    row("variable", u"SCSYDW"_s, u"本院"_s);
    row("variable in angle brackets", u"<开始日期>"_s, QDate(2010, 1, 5));
    row("unknown variable", u"Nonesuch"_s, QVariant(), u"Nonesuch"_s);
    row("Line# mod 2", u"<Line#> mod 2"_s, qint64(1));
    row("Page#", u"Page#"_s, 2);
    row("TotalPages# in brackets", u"<TotalPages#>"_s, 5);
    row("TotalPages without double pass", u"TotalPages"_s, 0);
    row("DATE in capitals", u"DATE"_s, QDate(2026, 12, 18));
    row("Now()", u"Now()"_s, QDateTime(QDate(2026, 12, 18), QTime(9, 30, 0)));
    row("IIF", uR"(IIF(<db."age"> > 40, 'old', 'young'))"_s, u"old"_s);
    // The count field is 0, so evaluating the third argument as well would raise the same error as
    // the "division by zero" row, and evaluate() requires an empty message here.
    row("IIF evaluates one branch", uR"(IIF(<db."count"> = 0, '-', 100 / <db."count">))"_s, u"-"_s);
    row("IIF nested", uR"(IIF(<db."empty"> <> '', <db."empty">, IIF(1 = 2, 'a', '无')))"_s, u"无"_s);
    row("Copy", u"Copy('abcdef', 2, 3)"_s, u"bcd"_s);
    row("Copy of Chinese", uR"(Copy(<db."name">, 1, 1))"_s, u"王"_s);
    // The result is an empty text, not NULL. In Qt 6 a variant made from QString() is not null, so
    // the isNull() comparison in evaluate() tells the two apart.
    row("Copy past the end", u"Copy('abc', 5, 1)"_s, QString());
    row("Pos", u"Pos('c', 'abc')"_s, qint64(3));
    row("Length", uR"(Length(<db."name">))"_s, qint64(2));
    row("Trim", u"Trim('  a b ')"_s, u"a b"_s);
    row("UpperCase", u"uppercase('abc')"_s, u"ABC"_s);
    row("LowerCase", u"LowerCase('ABC')"_s, u"abc"_s);
    row("FormatDateTime", uR"(FormatDateTime('yyyy-mm-dd', <db."baogaoriqi">))"_s, u"2009-12-31"_s);
    row("FormatDateTime in capitals", uR"(formatdatetime('YYYY-MM-DD hh:nn:ss', <db."baogaoriqi">))"_s,
        u"2009-12-31 15:24:05"_s);
    // After hours mm means minutes, giving 15:24; read as the month it would give 15:12. In the
    // date patterns above the same letters give the month.
    row("FormatDateTime minutes after hours", uR"(FormatDateTime('hh:mm', <db."baogaoriqi">))"_s, u"15:24"_s);
    row("FormatDateTime of variable", u"FormatDateTime('yyyy年m月d日', <开始日期>)"_s, u"2010年1月5日"_s);
    row("FormatDateTime of NULL", uR"(FormatDateTime('yyyy-mm-dd', <db."nodate">))"_s, QString());
    row("FormatFloat", u"FormatFloat('#,##0.00', 1234.5)"_s, u"1,234.50"_s);
    row("Format", u"Format('%2.2f kg', [61.456])"_s, u"61.46 kg"_s);
    row("DateToStr", uR"(DateToStr(<db."baogaoriqi">))"_s, u"2009-12-31"_s);
    row("TimeToStr", uR"(TimeToStr(<db."baogaoriqi">))"_s, u"15:24:05"_s);
    row("IntToStr", uR"(IntToStr(<db."age">))"_s, u"42"_s);
    row("FloatToStr", uR"(FloatToStr(<db."weight">))"_s, u"61.5"_s);
    row("StrToInt", u"StrToInt('12') + 1"_s, qint64(13));
    row("StrToFloat", u"StrToFloat('2.5') * 2"_s, 5.0);
    row("StrToInt of a word", u"StrToInt('x')"_s, QVariant(), u"不是整数"_s);
    // A half goes to the even neighbour, so 2.5 becomes 2; rounding halves away from zero would
    // give 3.
    row("Round halves to even", u"Round(2.5)"_s, qint64(2));
    row("date plus days", uR"(<db."baogaoriqi"> + 1)"_s, QDateTime(QDate(2010, 1, 1), QTime(15, 24, 5)));
    // TableContext does not override aggregate(), so an aggregate is worked out over the current
    // row alone: the sum is the weight itself, 61.5, the sum of age * 2 is 84, and a band counts
    // 1.
    row("SUM over the current row", uR"(SUM(<db."weight">, MasterData1))"_s, 61.5);
    row("SUM of an expression", uR"(SUM(<db."age"> * 2))"_s, qint64(84));
    row("SUM of NULL", uR"(Sum(<db."empty">, MasterData1))"_s, qint64(0));
    row("COUNT of a band", u"COUNT(MasterData1)"_s, qint64(1));
    row("MIN of two values", u"Min(3, 2)"_s, qint64(2));
    row("SUM of an unknown field", uR"(SUM(<db."zz">, MasterData1))"_s, QVariant(), uR"(db."zz")"_s);
    // Texts are indexed from 1 and lists from 0: position 2 of 'abc' is b, while index 1 of [10,
    // 20] is the second element, 20.
    row("index of a text", u"'abc'[2]"_s, u"b"_s);
    row("index of a list", u"[10, 20][1]"_s, qint64(20));
    row("index out of range", u"'abc'[9]"_s, QVariant(), u"下标"_s);
    row("method of a script object", uR"(Engine.GetAnchorPage(<db."name">))"_s, QVariant(), u"Engine.GetAnchorPage"_s);
    row("unknown function", u"Foo(1)"_s, QVariant(), u"Foo"_s);
    row("wrong argument count", u"Copy('a')"_s, QVariant(), u"Copy"_s);
    row("incomplete", u"1 +"_s, QVariant(), u"1 +"_s);
    row("unclosed parenthesis", u"(1"_s, QVariant(), u"缺少"_s);
    row("unclosed string", u"'abc"_s, QVariant(), u"引号"_s);
    row("trailing text", u"1 2"_s, QVariant(), u"多余"_s);
    row("empty", u" "_s, QVariant(), u"为空"_s);
}

// Runs one row. On failure the message must hold the expected part and also quote the expression,
// and the value must be invalid; on success the message must stay empty.
void TestExpression::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    QFETCH(QString, error);

    TableContext context;
    QString message;
    const QVariant value = Expression::parse(expression).evaluate(context, &message);
    if (!error.isEmpty()) {
        QVERIFY2(message.contains(error), qPrintable(message));
        // For the "empty" row the trimmed expression is an empty text, which any message contains,
        // so there only the check above has an effect.
        QVERIFY2(message.contains(expression.trimmed()), qPrintable(message));
        QVERIFY(!value.isValid());
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    // Compared separately because QVariant's equality is too lenient here: an int 2 equals a
    // qint64 2, and a null text equals an empty one. Without these two checks a changed result
    // type or a lost NULL would go unnoticed.
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value.isNull(), expected.isNull());
    QCOMPARE(value, expected);
}

void TestExpression::expand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<QString>("formatKind");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errors");

    // The defaults describe the common case: no errors, square brackets as delimiters and a text
    // format without a pattern. Note that the lambda's argument order differs from the column
    // order.
    auto row = [](const char *name, const QString &text, const QString &expected, int errors = 0,
                  const QString &delimiters = u"[,]"_s, const QString &kind = u"fkText"_s,
                  const QString &formatStr = QString()) {
        QTest::newRow(name) << text << delimiters << kind << formatStr << expected << errors;
    };

    row("plain text", u"超声检查报告单"_s, u"超声检查报告单"_s);
    row("two fields", uR"(姓名：[db."name"]  年龄：[db."age"])"_s, u"姓名：王芳  年龄：42"_s);
    row("nested brackets", uR"([IIF(<db."empty"> = '', '-', <db."empty">)])"_s, u"-"_s);
    // The bracket closing [x] lies inside a quoted string and must not end the expression; the
    // search for the end has to follow quotes.
    row("bracket in a quoted string", u"[IIF(1 = 1, '[x]', 'y')]!"_s, u"[x]!"_s);
    row("unclosed bracket stays", u"a [b"_s, u"a [b"_s);
    row("page of pages", u"第[Page#]页/共[TotalPages#]页"_s, u"第2页/共5页"_s);
    // A failing expression contributes nothing while the text around it and later expressions are
    // still handled: a, nothing, b and 42 give ab42, with one error counted.
    row("failing expression left out", uR"(a[db."zz"]b[db."age"])"_s, u"ab42"_s, 1);
    row("delimiters [] evaluate nothing", uR"(结论：[db."name"])"_s, uR"(结论：[db."name"])"_s, 0, u"[]"_s);
    row("own delimiters", uR"(<%db."name"%> [x])"_s, u"王芳 [x]"_s, 0, u"<%,%>"_s);
    row("numeric format", uR"(体重 [db."weight"] kg)"_s, u"体重 61.50 kg"_s, 0, u"[,]"_s, u"fkNumeric"_s, u"%2.2f"_s);
    row("date format", uR"([db."baogaoriqi"])"_s, u"2009 年 12 月 31 日"_s, 0, u"[,]"_s, u"fkDateTime"_s,
        u"yyyy 年 mm 月 dd 日"_s);
    row("numeric format leaves text", uR"([db."name"])"_s, u"王芳"_s, 0, u"[,]"_s, u"fkNumeric"_s, u"%2.2f"_s);
    row("date without format", uR"([db."baogaoriqi"])"_s, u"2009-12-31 15:24:05"_s);
    // The angle brackets stand outside the square ones, so they are ordinary text here and are
    // kept.
    row("NULL prints nothing", uR"(<[db."empty"]>)"_s, u"<>"_s);
    row("own date format", uR"([db."baogaoriqi" #dyyyy年m月d日])"_s, u"2009年12月31日"_s);
    // A format written after # inside the expression overrides the one passed for the whole text:
    // %2.1f gives 61.5, where %2.3f would give 61.500.
    row("own numeric format wins", uR"([db."weight" #n%2.1f])"_s, u"61.5"_s, 0, u"[,]"_s, u"fkNumeric"_s, u"%2.3f"_s);
    row("# inside a string is no format", u"[IIF(1 = 1, 'a #d', 'b')]"_s, u"a #d"_s);
}

// Only the number of errors is compared here; their wording is covered by evaluate().
void TestExpression::expand()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(QString, formatKind);
    QFETCH(QString, formatStr);
    QFETCH(QString, expected);
    QFETCH(int, errors);

    DisplayFormat format;
    format.kind = DisplayFormat::kindFromName(formatKind);
    format.formatStr = formatStr;
    TableContext context;
    const ExpandedText result = expandText(text, context, ExpressionDelimiters::parse(delimiters), format);
    QCOMPARE(result.text, expected);
    QCOMPARE(result.errors.size(), errors);
}

void TestExpression::delimiters_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("default") << u"[,]"_s << u"["_s << u"]"_s << true;
    QTest::newRow("two-character") << u"<%,%>"_s << u"<%"_s << u"%>"_s << true;
    // Without a comma there is no opening delimiter: the whole text lands in close, and enabled()
    // is false. This is what makes expandText() leave expressions alone in the "delimiters []
    // evaluate nothing" row.
    QTest::newRow("no comma") << u"[]"_s << QString() << u"[]"_s << false;
    QTest::newRow("empty") << QString() << QString() << QString() << false;
}

void TestExpression::delimiters()
{
    QFETCH(QString, written);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(bool, enabled);

    const ExpressionDelimiters parsed = ExpressionDelimiters::parse(written);
    QCOMPARE(parsed.open, open);
    QCOMPARE(parsed.close, close);
    QCOMPARE(parsed.enabled(), enabled);
}

// uses() tells the # form of a system value from the plain one, and it also looks inside the
// arguments of functions and aggregates: Page is found within SUM. An ordinary function such as
// IntToStr does not count as an aggregate.
void TestExpression::systemValuesUsed()
{
    const Expression pages = Expression::parse(u"IntToStr(<Page#>) + '/' + IntToStr(TotalPages#)"_s);
    QVERIFY(pages.isValid());
    QVERIFY(pages.uses(SystemValue::PageHash));
    QVERIFY(pages.uses(SystemValue::TotalPagesHash));
    QVERIFY(!pages.uses(SystemValue::TotalPages));
    QVERIFY(!pages.hasAggregate());
    QVERIFY(Expression::parse(u"SUM(<db.\"a\"> * Page, MasterData1)"_s).uses(SystemValue::Page));
    QVERIFY(Expression::parse(u"SUM(<db.\"a\">)"_s).hasAggregate());
}

// The preparation serves aggregates over the rows it printed.
void TestExpression::aggregateHook()
{
    // Answers aggregates itself instead of leaving them to the single-row default: COUNT gives 3
    // and other functions 120.5, but only for the band MasterData1. For another band it returns
    // std::nullopt.
    class ThreeRows : public TableContext
    {
    public:
        std::optional<QVariant> aggregate(const AggregateCall &call) const override
        {
            seen = call;
            if (call.band != u"MasterData1")
                return std::nullopt;
            return call.function == AggregateFunction::Count ? QVariant(3) : QVariant(120.5);
        }
        // The last call received, so a later aggregate overwrites an earlier one. It is mutable
        // because aggregate() is const.
        mutable AggregateCall seen;
    } context;

    QString error;
    // The supplied 120.5 is taken as the finished sum; the factor 2 in the argument is not applied
    // to it again. COUNT is the call left in seen, which shows that the left operand is evaluated
    // first.
    QCOMPARE(
        Expression::parse(u"SUM(<db.\"weight\"> * 2, MasterData1, 2) / COUNT(MasterData1)"_s).evaluate(context, &error),
        QVariant(120.5 / 3));
    QVERIFY(error.isEmpty());
    QCOMPARE(context.seen.function, AggregateFunction::Count);

    // The argument lives as long as the parsed expression that holds it.
    const Expression average = Expression::parse(u"AVG(<db.\"weight\"> * 2, MasterData1, 2)"_s);
    // Kept in a named variable because seen.argument is used in the statements below; a temporary,
    // as in the check above, would be gone by then.
    average.evaluate(context, &error);
    QCOMPARE(context.seen.function, AggregateFunction::Avg);
    QCOMPARE(context.seen.flags, 2);
    QVERIFY(context.seen.argument);
    QCOMPARE(context.seen.argument->text(), u"<db.\"weight\"> * 2"_s);
    // The argument can be evaluated by itself against the current row: 61.5 * 2 is 123.0. That
    // lets a context work out an aggregate row by row.
    QCOMPARE(context.seen.argument->evaluate(context), QVariant(123.0));

    // The std::nullopt for an unknown band turns into an error that names the band.
    Expression::parse(u"SUM(<db.\"weight\">, Other)"_s).evaluate(context, &error);
    QVERIFY2(error.contains(u"Other"_s), qPrintable(error));
}

// Every expression in the memo texts of the real templates parses: only
// evaluation may fail (script objects, fields of data sets not at hand).
void TestExpression::realTemplateExpressions()
{
    const QDir dir(QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real"));
    const QStringList files = dir.entryList({u"*.fr3"_s, u"*.FR3"_s}, QDir::Files);
    if (files.isEmpty())
        FIXTURE_ABSENT("the real templates are not at hand");

    // Gives 1 for whatever field or variable is asked for, so that names belonging to data sets
    // outside this test do not fail the lookup.
    class AnyValue : public TableContext
    {
    public:
        std::optional<QVariant> field(const QString &, const QString &) const override { return QVariant(1); }
        std::optional<QVariant> variable(const QString &) const override { return QVariant(1); }
    } context;

    // The whitespace in front keeps the pattern from matching an attribute whose name merely ends
    // in Text.
    static const QRegularExpression textAttribute(u"\\s(?:Memo\\.)?Text=\"([^\"]*)\""_s);
    static const QRegularExpression reference(u"&#(\\d+);"_s);
    int expressions = 0;
    QStringList syntaxErrors;
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString xml = zedirezov::decodeUtf8OrGbk(file.readAll());
        for (auto it = textAttribute.globalMatch(xml); it.hasNext();) {
            QString text = it.next().captured(1);
            QString decoded;
            qsizetype done = 0;
            // Replaces decimal character references by their characters; done marks the end of the
            // part already copied. In a text where the quotes around age are written as references
            // to character 34, the loop copies up to the first reference, appends a quote, copies
            // age, appends the second quote, and the line after the loop adds the tail.
            for (auto ref = reference.globalMatch(text); ref.hasNext();) {
                const auto match = ref.next();
                decoded += QStringView(text).mid(done, match.capturedStart() - done);
                decoded += QChar(match.captured(1).toInt());
                done = match.capturedEnd();
            }
            decoded += QStringView(text).mid(done);
            expressions += int(findExpressions(decoded, {}).size());
            // Only messages containing 有错误 are collected as syntax errors; the others come from
            // evaluation, which is allowed to fail here.
            for (const QString &error : expandText(decoded, context).errors)
                if (error.contains(u"有错误"_s))
                    syntaxErrors.append(name + u": "_s + error);
        }
    }
    // Guards against passing with nothing tested: if the pattern stopped matching, there would be
    // no expressions and so no syntax errors either.
    QVERIFY(expressions > 500);
    QVERIFY2(syntaxErrors.isEmpty(), qPrintable(syntaxErrors.join(u'\n')));
}

// Texts a damaged template could hold: errors, never a crash or a long wait.
void TestExpression::damagedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("errors");

    // Nesting this deep would exhaust the stack of a recursive parser without a depth limit, so
    // this row and the next three expect an error instead of a result.
    QTest::newRow("deep parentheses") << u'[' + QString(100000, u'(') + u'1' + QString(100000, u')') + u']' << true;
    QTest::newRow("long sum") << u"[1"_s + u"+1"_s.repeated(100000) + u']' << true;
    QTest::newRow("many nots") << u'[' + u"not "_s.repeated(50000) + u"1]"_s << true;
    QTest::newRow("deep calls") << u'[' + u"Trim("_s.repeated(50000) + u"'a'"_s + QString(50000, u')') + u']' << true;
    // No bracket is ever closed, so the text is plain and stays as it is, without an error. It
    // also measures the search: scanning to the end anew from each of the 200000 openings would
    // take about 20 billion steps.
    QTest::newRow("openings without end") << QString(200000, u'[') << false;
    QTest::newRow("openings and a quote") << u"['"_s.repeated(100000) << false;
    // Valid syntax, so no error is expected, but the width must not be honoured: it asks for
    // nearly a billion characters.
    QTest::newRow("huge width") << u"[Format('%999999999.999999999f', [1])]"_s << false;
}

void TestExpression::damagedTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, errors);
    QElapsedTimer timer;
    timer.start();
    TableContext context;
    const ExpandedText result = expandText(text, context);
    QCOMPARE(!result.errors.isEmpty(), errors);
    // The output must be short unless it is the input unchanged, as for the 200000 unclosed
    // openings.
    QVERIFY(result.text.size() < 10000 || result.text == text);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

// Random pieces of the expression language, joined at random: any outcome but a crash.
void TestExpression::randomTexts()
{
    static const QStringList pieces = {
        u"["_s,
        u"]"_s,
        u"("_s,
        u")"_s,
        u"<"_s,
        u">"_s,
        u"'"_s,
        u"\""_s,
        u","_s,
        u"+"_s,
        u"-"_s,
        u"*"_s,
        u"/"_s,
        u" div "_s,
        u" mod "_s,
        u" and "_s,
        u" not "_s,
        u"="_s,
        u"<>"_s,
        u"#"_s,
        u"#13"_s,
        u" #d"_s,
        u"db."_s,
        u"\"name\""_s,
        u"<db.\"age\">"_s,
        u"IIF("_s,
        u"SUM("_s,
        u"COUNT("_s,
        u"Copy("_s,
        u"FormatFloat('#,##0.00', "_s,
        u"FormatDateTime('yyyy', "_s,
        u"Page#"_s,
        u"Line#"_s,
        u"0"_s,
        u"12.5"_s,
        u"$FF"_s,
        u"1e400"_s,
        u"'a''b'"_s,
        u"姓名"_s,
        u"MasterData1"_s,
        u"Months"_s,
        u"[1,2]"_s,
        u"."_s,
    };
    // The fixed seed produces the same 5000 texts on each run, so a crash can be repeated.
    QRandomGenerator random(20091231);
    TableContext context;
    for (int round = 0; round < 5000; ++round) {
        QString text;
        // The upper bound is exclusive: a text has 1 to 23 pieces.
        const int count = int(random.bounded(1, 24));
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(int(pieces.size())));
        // The two calls reach different code: expandText() evaluates only what stands between
        // delimiters, while parse() takes the whole text as one expression. Their results are
        // dropped.
        expandText(text, context);
        Expression::parse(text).evaluate(context);
    }
}

// The guiless main creates a QCoreApplication, so these tests run without a display; a test
// needing fonts or widgets would not work in this program.
QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
