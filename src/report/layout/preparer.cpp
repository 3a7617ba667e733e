/*
 * Drives the preparation of a template and holds what its layout passes share: the errors, the
 * host's variables, the script and the host that script acts on. prepare() loads the script, runs
 * a counting pass when the options ask for two, then runs the pass whose pages it returns.
 * beginPass has to come before the raise functions and manualBuild, which leave the script out
 * while no host is set.
 */
#include "report/layout/preparer.h"

#include "common/failure.h"
#include "layoutpass_p.h"
#include "report/layout/dataprovider.h"
#include "report/template/reporttemplate.h"

namespace zedirezov::report {

Preparer::Preparer(ReportTemplate &report, const DataProvider *data) : m_report(report), m_data(data) {}

void Preparer::addError(const QString &text)
{
    // Each text once, without searching the list: a template of many thousands of
    // objects can give as many errors.
    if (m_errorSet.size() != m_errors.size())
        m_errorSet = QSet<QString>(m_errors.cbegin(), m_errors.cend());
    if (m_errorSet.contains(text))
        return;
    m_errorSet.insert(text);
    m_errors.append(text);
}

void Preparer::raiseBeforePrint(const QString &name)
{
    // The hook runs first and needs neither script nor host; if it throws, the script's handler is
    // not reached.
    if (m_beforePrint)
        m_beforePrint(name);
    if (m_script && m_scriptHost)
        m_script->raise(*m_scriptHost, ScriptEvent::BeforePrint, name);
}

void Preparer::raisePageBeforePrint(const QString &page)
{
    if (m_script && m_scriptHost)
        m_script->raise(*m_scriptHost, ScriptEvent::BeforePrint, page);
}

void Preparer::raiseAfterData(const QString &name)
{
    if (m_script && m_scriptHost)
        m_script->raise(*m_scriptHost, ScriptEvent::AfterData, name);
}

void Preparer::raiseAfterPrint(const QString &name)
{
    if (m_script && m_scriptHost)
        m_script->raise(*m_scriptHost, ScriptEvent::AfterPrint, name);
}

void Preparer::beginPass(ScriptHost &host)
{
    // Each pass brings its own host, but the flag lets the report start once per preparation: a
    // second pass replaces the host without another startReport.
    m_scriptHost = &host;
    if (m_script && !m_reportStarted) {
        m_reportStarted = true;
        m_script->startReport(host);
    }
}

bool Preparer::buildsManually(const QString &page) const
{
    return m_script && m_script->buildsManually(page);
}

void Preparer::manualBuild(const QString &page)
{
    if (m_script && m_scriptHost)
        m_script->manualBuild(*m_scriptHost, page);
}

std::optional<QVariant> Preparer::scriptVariable(const QString &name, const ExpressionContext &context) const
{
    return m_script ? m_script->variable(name, context) : std::nullopt;
}

void Preparer::loadScript()
{
    // The previous preparation's script and state go first, so an early return below leaves no old
    // script to run.
    m_script.reset();
    m_scriptHost = nullptr;
    m_reportStarted = false;
    if (!m_scriptEnabled || m_report.scriptText.trimmed().isEmpty())
        return;
    // Held locally until it has parsed and proved active; otherwise it is destroyed on return and
    // m_script stays null, which the other methods take as having no script.
    auto script = std::make_unique<ReportScript>(m_report, m_scriptLimits, m_pictureRoot);
    if (!script->parseError().isEmpty())
        addError(script->parseError()); // prepared without the script
    else if (script->isActive())
        m_script = std::move(script);
    else
        for (const QString &note : script->startNotes())
            addError(note); // a handler named that the script lacks, with nothing else to run
}

std::optional<QVariant> Preparer::hostVariable(const QString &name) const
{
    // setVariable stores names in lower case, so the lookup ignores case.
    const auto it = m_variables.constFind(name.toLower());
    return it == m_variables.cend() ? std::nullopt : std::optional<QVariant>(*it);
}

PreparedReport Preparer::prepare()
{
    ensureFontSubstitutions();
    if (!m_start.isValid())
        m_start = QDateTime::currentDateTime();
    // Must precede loadScript(), whose own errors this assignment would otherwise wipe out.
    m_errors = m_report.errors;
    loadScript();
    PreparedReport result;
    try {
        int firstPassPages = 0;
        if (m_report.options.doublePass) {
            // The first pass only counts pages, for the plain TotalPages of expressions.
            PreparedReport counting;
            // Its pages are dropped, but its errors stay in m_errors; addError keeps the same text
            // from the second pass from being listed twice.
            LayoutPass(*this, 0).run(counting);
            firstPassPages = counting.pageCount();
        }
        LayoutPass(*this, firstPassPages).run(result);
    } catch (const Failure &failure) {
        // A failure in the counting pass also ends up here, so the second pass is skipped and the
        // result has no pages.
        addError(failure.text());
    } catch (const std::exception &e) {
        addError(QString::fromLocal8Bit(e.what()));
    }
    // The passes were temporaries and are gone, so the host is let go; m_script stays for script()
    // to return.
    m_scriptHost = nullptr;
    // Copied after the handlers above, so that what they caught is included.
    result.errors = m_errors;
    result.options = m_report.options;
    return result;
}

} // namespace zedirezov::report
