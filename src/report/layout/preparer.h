#pragma once

#include "report/expression/displayformat.h"
#include "report/render/preparedreport.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

namespace zedirezov::report {

class DataProvider;
class ReportTemplate;

/// Lays a template out on pages for the current row of each data set: report
/// title, page header, data bands with their children, summary, page footer and
/// overlay, bands stretched to their text, a new page when a band does not fit.
class Preparer
{
public:
    /// Called before each band and each object is printed, with its name; the
    /// report's filling hooks in here and may change the template's objects.
    using BeforePrint = std::function<void(const QString &senderName)>;

    Preparer(ReportTemplate &report, const DataProvider *data);

    void setBeforePrint(BeforePrint handler) { m_beforePrint = std::move(handler); }
    /// The settings that dates and numbers are written with.
    void setRegional(const RegionalFormats &regional) { m_regional = regional; }
    /// The moment that Date, Time and Now give (default: when prepare() starts).
    void setStartTime(const QDateTime &start) { m_start = start; }
    /// A value for a report variable that the host supplies (overrides the template's).
    void setVariable(const QString &name, const QVariant &value) { m_variables.insert(name.toLower(), value); }
    /// For the hooks: an error to list in the result, each text once.
    void addError(const QString &text);

    /// Prepares the pages. Never throws: what fails is listed in the result's errors;
    /// a Failure thrown by the hook ends the preparation with the pages made so far.
    PreparedReport prepare();

    /// Calls the hook (used by the passes).
    void raiseBeforePrint(const QString &name);

    ReportTemplate &report() const { return m_report; }
    const DataProvider *data() const { return m_data; }
    const RegionalFormats &regional() const { return m_regional; }
    const QDateTime &startTime() const { return m_start; }
    std::optional<QVariant> hostVariable(const QString &name) const;

private:
    ReportTemplate &m_report;
    const DataProvider *m_data;
    BeforePrint m_beforePrint;
    RegionalFormats m_regional;
    QDateTime m_start;
    QHash<QString, QVariant> m_variables;
    QStringList m_errors;
    QSet<QString> m_errorSet; // the texts of m_errors
};

} // namespace zedirezov::report
