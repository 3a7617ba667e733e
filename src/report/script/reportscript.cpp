/*
 * Binds the event handlers named in a template to the routines of its script and runs them as the
 * print raises events. The constructor takes the parsed program from a process-wide cache, creates
 * the interpreter and fills the lookup tables through bind(); raise() and manualBuild() then just
 * look up a routine there. startReport() belongs before them, since the main block may set globals
 * that the handlers read. Handlers go through Private::run(), which also records what ran and what
 * met an unsupported construct. A blank or unparsable script leaves no interpreter, and the
 * methods then answer with empty results.
 */
#include "report/script/reportscript.h"

#include "report/template/reporttemplate.h"
#include "scriptinterpreter_p.h"
#include "scriptparser_p.h"

#include <QMutex>
#include <QSet>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

using namespace script;

namespace {

// What the engine raises here; the rest is listed once as not run, but for the
// events of a user at the preview or a dialog, which no export or print can raise.
const QStringList &printEvents()
{
    static const QStringList events = {u"OnBeforePrint"_s, u"OnAfterData"_s, u"OnAfterPrint"_s, u"OnManualBuild"_s,
                                       u"OnStartReport"_s};
    return events;
}

bool isInteractiveEvent(const QString &event)
{
    static const QStringList prefixes = {u"OnPreview"_s, u"OnMouse"_s, u"OnKey"_s, u"OnDrag"_s};
    static const QStringList events = {u"OnClick"_s,       u"OnDblClick"_s,    u"OnActivate"_s,     u"OnDeactivate"_s,
                                       u"OnShow"_s,        u"OnHide"_s,        u"OnClose"_s,        u"OnCloseQuery"_s,
                                       u"OnChange"_s,      u"OnEnter"_s,       u"OnExit"_s,         u"OnResize"_s,
                                       u"OnReportPrint"_s, u"OnPrintReport"_s, u"OnClosePreview"_s, u"OnEndDrag"_s};
    // A prefix covers a whole family, so OnMouseMove matches OnMouse; the names in the second list
    // must match exactly, case included.
    for (const QString &prefix : prefixes)
        if (event.startsWith(prefix))
            return true;
    return events.contains(event);
}

// Holds one outcome of a parse: a program with an empty error, or a null program with the error
// text.
struct Parsed
{
    std::shared_ptr<const Program> program;
    QString error;
};

// One parse per script text: the host reads a template anew for each
// report, and a parsed program serves any template (and thread) with that text.
Parsed parsed(const QString &text)
{
    static QMutex mutex;
    static QHash<QString, Parsed> cache;
    // Held during the parse too, so that two threads with the same text do not both parse it; the
    // second waits and finds the entry.
    QMutexLocker lock(&mutex);
    if (const auto it = cache.constFind(text); it != cache.cend())
        return *it;
    Parsed result;
    try {
        auto program = Parser(tokenize(text)).parseProgram();
        // Resolving changes the tree, so it happens before the program is published as const and
        // shared. If either step throws ParseError, result.program is still null.
        resolveProgram(*program);
        result.program = std::move(program);
    } catch (const ParseError &e) {
        result.error = u"脚本第 %1 行: %2; 报表不运行脚本"_s.arg(e.line).arg(e.reason);
    }
    // A 33rd distinct text empties the cache instead of evicting one entry. Programs in use
    // survive this, because each ReportScript holds its own shared_ptr.
    if (cache.size() >= 32)
        cache.clear();
    // Failures are stored as well, so a script that does not parse costs one attempt while its
    // entry stays in the cache.
    cache.insert(text, result);
    return result;
}

} // namespace

struct ReportScript::Private
{
    struct Handlers
    {
        // Indexed by the integer value of ScriptEvent; null where the element names no handler for
        // that event.
        const Routine *events[3] = {nullptr, nullptr, nullptr};
        QVariant sender;
    };

    explicit Private(ReportTemplate &r) : report(r) {}
    void bind(const QString &element, const EventHandlers &handlers);
    void run(ScriptHost &host, const Routine &routine, const QVariant &sender);

    // Held by reference here and handed to the interpreter, so the template must outlive this
    // object.
    ReportTemplate &report;
    std::shared_ptr<const Program> program;
    std::unique_ptr<Interpreter> interpreter;
    QString parseError;
    bool active = false;
    QHash<QString, Handlers> elements;      // element name as written
    QHash<QString, const Routine *> manual; // page name -> OnManualBuild
    const Routine *startReport = nullptr;
    QStringList notes;  // told once, when the report starts
    QStringList notRun; // preview clicks and the like
    QStringList handlersRun;
    QStringList handlersUnsupported;
    // Keyed by address, which stays valid because program keeps the routines alive.
    QSet<const Routine *> runOnce;
};

// Sorts an element's handlers into the tables. It needs the interpreter, which resolves both the
// routine and the element's value.
void ReportScript::Private::bind(const QString &element, const EventHandlers &handlers)
{
    for (auto it = handlers.cbegin(); it != handlers.cend(); ++it) {
        const QString &event = it.key();
        if (!printEvents().contains(event)) {
            // Interactive events are dropped silently; other events that are not raised here go to
            // notRun for the start note.
            if (!isInteractiveEvent(event))
                notRun.append(u"%1.%2"_s.arg(element, event));
            continue;
        }
        const Routine *routine = interpreter->routine(it.value());
        if (!routine) {
            notes.append(u"脚本中没有 %1.%2 的过程 %3"_s.arg(element, event, it.value()));
            continue;
        }
        if (event == u"OnManualBuild")
            manual.insert(element, routine);
        else if (event == u"OnStartReport")
            startReport = routine;
        else {
            // The entry is created only once a routine has been found, so an empty table means
            // that no element has one of these three events to run.
            Handlers &h = elements[element];
            h.sender = interpreter->elementValue(element);
            // The positions must follow ScriptEvent: BeforePrint 0, AfterData 1, AfterPrint 2.
            // raise() casts the enum straight to this index.
            h.events[event == u"OnBeforePrint" ? 0 : event == u"OnAfterData" ? 1 : 2] = routine;
        }
    }
}

void ReportScript::Private::run(ScriptHost &host, const Routine &routine, const QVariant &sender)
{
    // Recorded before the run, so a handler that sets off others while it runs is listed ahead of
    // them.
    if (!runOnce.contains(&routine)) {
        runOnce.insert(&routine);
        handlersRun.append(routine.name);
    }
    // The counter rises at each meeting, repeats included. Comparing it before and after therefore
    // catches a handler whose construct another one had already reported.
    const qint64 before = interpreter->unsupportedMet();
    interpreter->runHandler(host, routine, sender);
    if (interpreter->unsupportedMet() != before && !handlersUnsupported.contains(routine.name))
        handlersUnsupported.append(routine.name);
}

ReportScript::ReportScript(ReportTemplate &report, const ScriptLimits &limits, const QString &pictureRoot)
    : d(std::make_unique<Private>(report))
{
    if (report.scriptText.trimmed().isEmpty())
        return;
    const Parsed script = parsed(report.scriptText);
    d->parseError = script.error;
    if (!script.program)
        return;
    d->program = script.program;
    // Must exist before the first bind(), which calls it without a null check.
    d->interpreter = std::make_unique<Interpreter>(d->program, report, limits, pictureRoot);
    d->bind(u"Report"_s, report.handlers);
    for (const auto &page : report.pages) {
        d->bind(page->name, page->handlers);
        for (const auto &band : page->bands) {
            d->bind(band->name, band->handlers);
            for (const auto &o : band->objects)
                d->bind(o->name, o->handlers);
        }
        for (const auto &o : page->objects)
            d->bind(o->name, o->handlers);
    }
    // An empty main block does not count as code to run. Together with no bound handler it leaves
    // the script inactive, though the notes gathered by bind() remain available.
    const bool hasMain = d->program->main && !d->program->main->body.empty();
    d->active = hasMain || !d->elements.isEmpty() || !d->manual.isEmpty() || d->startReport;
}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares that type.
ReportScript::~ReportScript() = default;

bool ReportScript::isActive() const
{
    return d->active;
}

QString ReportScript::parseError() const
{
    return d->parseError;
}

QStringList ReportScript::startNotes() const
{
    QStringList out;
    if (!d->notRun.isEmpty())
        out.append(u"本程序不运行这些脚本事件: %1"_s.arg(d->notRun.join(u", "_s)));
    return out + d->notes;
}

void ReportScript::startReport(ScriptHost &host)
{
    for (const QString &note : startNotes())
        host.message(note);
    if (!d->active)
        return;
    // Runs ahead of OnStartReport, so that handler already sees the globals as the main block left
    // them.
    if (d->program->main && !d->program->main->body.empty()) {
        const qint64 before = d->interpreter->unsupportedMet();
        d->interpreter->runMain(host);
        d->handlersRun.append(u"begin … end."_s);
        if (d->interpreter->unsupportedMet() != before)
            d->handlersUnsupported.append(u"begin … end."_s);
    }
    if (d->startReport)
        d->run(host, *d->startReport, d->interpreter->elementValue(u"Report"_s));
}

void ReportScript::raise(ScriptHost &host, ScriptEvent event, const QString &element)
{
    if (!d->active)
        return;
    // Names are compared as written, case included, unlike routine names, which the interpreter
    // looks up in lower case.
    const auto it = d->elements.constFind(element);
    if (it == d->elements.cend())
        return;
    if (const Routine *routine = it->events[int(event)])
        d->run(host, *routine, it->sender);
}

bool ReportScript::buildsManually(const QString &page) const
{
    return d->active && d->manual.contains(page);
}

void ReportScript::manualBuild(ScriptHost &host, const QString &page)
{
    // A page without a handler yields a null pointer, and the call does nothing.
    if (const Routine *routine = d->manual.value(page))
        d->run(host, *routine, d->interpreter->elementValue(page));
}

std::optional<QVariant> ReportScript::variable(const QString &name, const ExpressionContext &context) const
{
    // This test also covers the missing interpreter: active becomes true only after one was
    // created.
    if (!d->active)
        return std::nullopt;
    return d->interpreter->variable(name, context);
}

QStringList ReportScript::handlersRun() const
{
    return d->handlersRun;
}

QStringList ReportScript::handlersMeetingUnsupported() const
{
    return d->handlersUnsupported;
}

QStringList ReportScript::unsupported() const
{
    // Tests the interpreter rather than active, since a parsed script can have one and still be
    // inactive.
    return d->interpreter ? d->interpreter->unsupported() : QStringList();
}

} // namespace zedirezov::report
