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
    if (m_beforePrint)
        m_beforePrint(name);
}

std::optional<QVariant> Preparer::hostVariable(const QString &name) const
{
    const auto it = m_variables.constFind(name.toLower());
    return it == m_variables.cend() ? std::nullopt : std::optional<QVariant>(*it);
}

PreparedReport Preparer::prepare()
{
    ensureFontSubstitutions();
    if (!m_start.isValid())
        m_start = QDateTime::currentDateTime();
    m_errors = m_report.errors;
    PreparedReport result;
    try {
        int firstPassPages = 0;
        if (m_report.options.doublePass) {
            // The first pass only counts pages, for the plain TotalPages of expressions.
            PreparedReport counting;
            LayoutPass(*this, 0).run(counting);
            firstPassPages = counting.pageCount();
        }
        LayoutPass(*this, firstPassPages).run(result);
    } catch (const Failure &failure) {
        addError(failure.text());
    } catch (const std::exception &e) {
        addError(QString::fromLocal8Bit(e.what()));
    }
    result.errors = m_errors;
    result.options = m_report.options;
    return result;
}

} // namespace zedirezov::report
