// The script parser and interpreter under libFuzzer: any text as a template's
// script, its procedures bound to objects and raised, with a small step limit.
// Run: fuzz_script -max_total_time=300 CORPUS_FOLDER (seed it with real scripts).

#include "report/expression/expression.h"
#include "report/script/reportscript.h"
#include "report/template/reporttemplate.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using namespace zedirezov::report;

namespace {

// Answers every field with the number 42 and knows one variable, v in either case, so the "[v]"
// that templateFor gives its objects has a value while other names stay unknown.
class Context : public ExpressionContext
{
public:
    std::optional<QVariant> field(const QString &, const QString &) const override { return QVariant(42); }
    std::optional<QVariant> variable(const QString &name) const override
    {
        if (name.compare(QLatin1StringView("v"), Qt::CaseInsensitive) == 0)
            return QVariant(QStringLiteral("text"));
        // An empty optional means the name is unknown, which differs from a known variable with an
        // empty value.
        return std::nullopt;
    }
    QVariant systemValue(SystemValue) const override { return QVariant(1); }
};

// The numbers stay fixed and showBand does nothing, so a script that loops until the page fills up
// never sees freeSpace drop; the step limit has to end it.
class Host : public ScriptHost
{
public:
    const ExpressionContext &context() const override { return m_context; }
    double curY() const override { return 10; }
    double freeSpace() const override { return 100; }
    int pageNo() const override { return 1; }
    int totalPages() const override { return 1; }
    void showBand(const QString &) override {}
    void message(const QString &) override {}

private:
    Context m_context;
};

std::unique_ptr<ReportTemplate> templateFor(const QString &script)
{
    auto t = std::make_unique<ReportTemplate>();
    t->scriptText = script;
    t->dataComponents << QStringLiteral("Q");
    auto page = std::make_unique<TemplatePage>();
    page->name = QStringLiteral("Page1");
    // This name is fixed rather than taken from the text, so the input must itself declare
    // Page1OnManualBuild for the handler to have a body.
    page->handlers.insert(QStringLiteral("OnManualBuild"), QStringLiteral("Page1OnManualBuild"));
    auto band = std::make_unique<Band>();
    band->name = QStringLiteral("MasterData1");
    band->kind = BandKind::MasterData;
    // Every procedure the text declares handles an object's events.
    static const QRegularExpression procedure(QStringLiteral("(?:procedure|function)\\s+(\\w+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    // The pattern scans raw text, not parsed script, so a name inside a comment or a string is
    // bound as well. Twelve matches at most; the fifth (n = 4) becomes the picture Obj4, since 4 %
    // 3 is 1.
    for (auto it = procedure.globalMatch(script); it.hasNext() && n < 12; ++n) {
        const QString name = it.next().captured(1);
        auto o = std::make_unique<ReportObject>();
        o->kind = n % 3 == 0 ? ObjectKind::Memo : n % 3 == 1 ? ObjectKind::Picture : ObjectKind::Shape;
        o->name = n == 0 ? QStringLiteral("Memo1") : QStringLiteral("Obj%1").arg(n);
        o->text = QStringLiteral("[v]");
        for (const char *event : {"OnBeforePrint", "OnAfterData", "OnAfterPrint"})
            o->handlers.insert(QString::fromLatin1(event), name);
        band->objects.push_back(std::move(o));
    }
    page->bands.push_back(std::move(band));
    t->pages.push_back(std::move(page));
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An input of exactly 64 KiB still runs; longer ones are passed over to keep each run short.
    if (size > 64 * 1024)
        return 0;
    // fromUtf8 puts replacement characters for invalid bytes, so any input becomes a usable
    // string.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    auto t = templateFor(text);
    ScriptLimits limits;
    limits.steps = 20000;
    ReportScript script(*t, limits, QStringLiteral("/nonexistent-root"));
    Host host;
    // The main block goes first, because handlers may read the script variables it sets.
    script.startReport(host);
    // Twelve objects with three events each give at most 36 raises.
    for (const auto &o : t->pages.front()->bands.front()->objects) {
        for (ScriptEvent e : {ScriptEvent::BeforePrint, ScriptEvent::AfterData, ScriptEvent::AfterPrint})
            script.raise(host, e, o->name);
    }
    if (script.buildsManually(QStringLiteral("Page1")))
        script.manualBuild(host, QStringLiteral("Page1"));
    // Read last, after the handlers have had their chance to change x; the result is not needed,
    // only the lookup.
    script.variable(QStringLiteral("x"), host.context());
    return 0;
}
