#pragma once

#include "report/expression/displayformat.h"
#include "report/render/preparedreport.h"
#include "report/script/reportscript.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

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
    /// Whether the template's script runs (default: yes), and its step and depth limits.
    void setScriptEnabled(bool on) { m_scriptEnabled = on; }
    void setScriptLimits(const ScriptLimits &limits) { m_scriptLimits = limits; }
    /// The only folder whose pictures the script may read (FileLink): the backup set.
    void setPictureRoot(const QString &folder) { m_pictureRoot = folder; }

    /// Prepares the pages. Never throws: what fails is listed in the result's errors;
    /// a Failure thrown by the hook ends the preparation with the pages made so far.
    PreparedReport prepare();

    /// Calls the hook, then the script's OnBeforePrint of the element (used by the passes).
    void raiseBeforePrint(const QString &name);
    /// The script's OnBeforePrint of a page (the hook is for bands and objects).
    void raisePageBeforePrint(const QString &page);
    /// The script's OnAfterData and OnAfterPrint of the element.
    void raiseAfterData(const QString &name);
    void raiseAfterPrint(const QString &name);
    /// A pass starts: the script sees the preparation through it; the first one starts the report.
    void beginPass(ScriptHost &host);
    /// True when the script builds the page with Engine.ShowBand; then runs it.
    bool buildsManually(const QString &page) const;
    void manualBuild(const QString &page);
    /// The script of the last preparation; nullptr when none ran.
    const ReportScript *script() const { return m_script.get(); }
    /// A script variable or a value the script set, for the expressions.
    std::optional<QVariant> scriptVariable(const QString &name, const ExpressionContext &context) const;

    ReportTemplate &report() const { return m_report; }
    const DataProvider *data() const { return m_data; }
    const RegionalFormats &regional() const { return m_regional; }
    const QDateTime &startTime() const { return m_start; }
    std::optional<QVariant> hostVariable(const QString &name) const;

private:
    void loadScript();

    ReportTemplate &m_report;
    const DataProvider *m_data;
    BeforePrint m_beforePrint;
    RegionalFormats m_regional;
    QDateTime m_start;
    QHash<QString, QVariant> m_variables;
    QStringList m_errors;
    bool m_scriptEnabled = true;
    ScriptLimits m_scriptLimits;
    QString m_pictureRoot;
    std::unique_ptr<ReportScript> m_script;
    ScriptHost *m_scriptHost = nullptr;
    bool m_reportStarted = false;
    QSet<QString> m_errorSet; // the texts of m_errors
};

} // namespace zedirezov::report
