// bench_script: what the template scripts cost.
//  1. kr-bme__report_result.fr3 (the real template with the most handlers) prepared
//     with its script against the same preparation without it. Goal: at most 1.3.
//  2. A script loop of one million additions against one million evaluations of the
//     same addition by the expression evaluator, parsed once. Goal: at most 2.
//
//   bench_script [TEMPLATE]   (default: the shared real templates' kr-bme__report_result.fr3)

#include "benchresult.h"
#include "report/expression/expression.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/script/reportscript.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::report;

namespace {

// Takes the vector by value, so sorting leaves the caller's samples in their order. The vector
// must not be empty. An even count gives the upper of the two middle values: of 30 samples index
// 15, the 16th smallest; of 5, index 2, the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of one preparation of a freshly read template (the reading is not timed).
double prepareOnce(const QByteArray &file, const DataProvider &data, bool withScript)
{
    auto t = TemplateReader::read(file, nullptr);
    if (!t)
        return 0;
    Preparer preparer(*t, &data);
    // Set before prepare(), so that the two sides of the comparison differ in this switch alone.
    preparer.setScriptEnabled(withScript);
    QElapsedTimer timer;
    timer.start();
    const PreparedReport r = preparer.prepare();
    // Read before the page check below, so that printing its message never counts in the time.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (r.pageCount() == 0)
        std::fprintf(stderr, "no pages prepared\n");
    return ms;
}

// The one variable of the evaluator's addition.
class Counter : public ExpressionContext
{
public:
    // Public and writable because the timed loop stores each result here, where variable() hands
    // it to the next evaluation: 0, 1, 2 and so on.
    QVariant value = QVariant(qint64(0));
    std::optional<QVariant> field(const QString &, const QString &) const override { return std::nullopt; }
    std::optional<QVariant> variable(const QString &name) const override
    {
        if (name.compare(u"s"_s, Qt::CaseInsensitive) == 0)
            return value;
        return std::nullopt;
    }
    QVariant systemValue(SystemValue) const override { return {}; }
};

// The least a script needs to run outside a preparation: fixed answers about the page, bands
// ignored, messages sent to stderr. The additions ask nothing of the layout, so the loop's time is
// the interpreter's own.
class Host : public ScriptHost
{
public:
    const ExpressionContext &context() const override { return m_context; }
    double curY() const override { return 0; }
    double freeSpace() const override { return 0; }
    int pageNo() const override { return 1; }
    int totalPages() const override { return 1; }
    void showBand(const QString &) override {}
    void message(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }

private:
    Counter m_context;
};

// Shared by both loops and by the checks of their results, so the two sides do the same number of
// additions.
constexpr int kAdditions = 1000000;

double expressionAdditions()
{
    // Parsed before the timer starts: only the evaluations are measured, as the script's parsing
    // is also left out on the other side.
    const Expression e = Expression::parse(u"s + 1"_s);
    Counter counter;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAdditions; ++i)
        counter.value = e.evaluate(counter);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Starting at 0 and adding 1 each time, the counter must end equal to the number of rounds.
    // This also uses the result, so the work cannot go unnoticed if it fails.
    if (counter.value.toLongLong() != kAdditions)
        std::fprintf(stderr, "the evaluator counted %lld\n", counter.value.toLongLong());
    return ms;
}

double scriptAdditions()
{
    ReportTemplate t;
    // With 1000000 put in for %1 the loop runs from 1 to 1000000 inclusive, so s ends at 1000000.
    t.scriptText = u"var s, i: Integer;\nbegin\n  s := 0;\n  for i := 1 to %1 do\n    s := s + 1;\nend."_s.arg(
        kAdditions);
    // Constructing the script parses it, which is why this stands before the timer; startReport()
    // then runs the main block with the loop.
    ReportScript script(t);
    Host host;
    QElapsedTimer timer;
    timer.start();
    script.startReport(host);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // A variable that is not found becomes an empty QVariant, which converts to 0 and so is
    // reported as a wrong count too.
    if (script.variable(u"s"_s, host.context()).value_or(QVariant()).toLongLong() != kAdditions)
        std::fprintf(stderr, "the script counted wrong\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/kr-bme__report_result.fr3");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray file = f.readAll();
    MapDataProvider data;
    // Odd k gives 정상 and even k 이상: results1, 3 and 5 get the first, results2 and 4 the second.
    for (int k = 1; k <= 5; ++k)
        data.setValue(u"frxDBDataset1"_s, u"results%1"_s.arg(k), k % 2 ? u"정상"_s : u"이상"_s);

    std::vector<double> with, without;
    prepareOnce(file, data, true); // fonts and caches warmed up
    // The two variants alternate within each round, so a slow spell of the machine weighs on both
    // medians alike.
    for (int round = 0; round < 30; ++round) {
        without.push_back(prepareOnce(file, data, false));
        with.push_back(prepareOnce(file, data, true));
    }
    const double withMs = median(with), withoutMs = median(without);
    std::printf("preparation of %s: %.2f ms with its script, %.2f ms without: ratio %.2f (goal at most 1.3)\n",
                qPrintable(path.section(u'/', -1)), withMs, withoutMs, withMs / withoutMs);
    zedirezov::bench::printResult("script.prepare_with_vs_without", withMs / withoutMs, "<=", 1.3, "ratio");

    // The template is read anew each round, outside the timer, leaving only the script's
    // construction in the figure. It explains part of the ratio above and has no goal of its own.
    std::vector<double> parsing;
    for (int round = 0; round < 30; ++round) {
        auto t = TemplateReader::read(file, nullptr);
        QElapsedTimer timer;
        timer.start();
        ReportScript script(*t);
        parsing.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("of which parsing the script and binding its handlers: %.3f ms\n", median(parsing));

    std::vector<double> evaluator, loop;
    for (int round = 0; round < 5; ++round) {
        evaluator.push_back(expressionAdditions());
        loop.push_back(scriptAdditions());
    }
    // Both medians cover the same million additions, so their quotient compares the cost of one:
    // 150 ms against 100 ms would give 1.50, within the goal.
    const double loopMs = median(loop), evaluatorMs = median(evaluator);
    std::printf("one million additions: %.1f ms in a script loop, %.1f ms by the expression evaluator: ratio %.2f "
                "(goal at most 2)\n",
                loopMs, evaluatorMs, loopMs / evaluatorMs);
    zedirezov::bench::printResult("script.loop_vs_evaluator", loopMs / evaluatorMs, "<=", 2, "ratio");
    return 0;
}
