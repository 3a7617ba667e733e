#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace zedirezov::report {

class ExpressionContext;
class ReportTemplate;

/// What a template's script sees of the preparation that runs it.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;
    /// Fields, report variables, Page#, Line# as the memo expressions see them.
    virtual const ExpressionContext &context() const = 0;
    virtual double curY() const = 0;      ///< Engine.CurY: where the next band goes, in pixels
    virtual double freeSpace() const = 0; ///< Engine.FreeSpace: pixels left above the footer
    virtual int pageNo() const = 0;       ///< Engine.PageNo
    virtual int totalPages() const = 0;   ///< Engine.TotalPages
    /// Engine.ShowBand in OnManualBuild: prints the band now.
    virtual void showBand(const QString &band) = 0;
    /// A text for the preparation's error list (ShowMessage, what the script cannot do).
    virtual void message(const QString &text) = 0;
};

/// The events the engine raises, in the order of a print: the element's
/// OnBeforePrint, OnAfterData (a memo's text is expanded), OnAfterPrint.
enum class ScriptEvent { BeforePrint, AfterData, AfterPrint };

struct ScriptLimits
{
    qint64 steps = 10'000'000; ///< statements and loop turns in one preparation
    int depth = 64;            ///< nested procedure calls
};

/// A template's script, parsed once and run at the events its elements name.
/// It changes the template's objects as the engine's own script does; it reaches
/// no file, process or network, but pictures (FileLink) inside the picture root.
class ReportScript
{
public:
    /// Parses the template's script. pictureRoot: the only folder FileLink reads
    /// from (empty: none).
    ReportScript(ReportTemplate &report, const ScriptLimits &limits = {}, const QString &pictureRoot = {});
    ~ReportScript();

    /// False when the script has no code to run, or does not parse.
    bool isActive() const;
    /// The parse error (line and reason); empty when it parsed.
    QString parseError() const;

    /// What the report is told when it starts: the events not run, the handlers the
    /// script lacks. Told by startReport(); the caller tells them of a script that is not active.
    QStringList startNotes() const;
    /// Tells startNotes(), runs the main block, then the report's OnStartReport.
    void startReport(ScriptHost &host);
    /// Runs the handler that the element (object, band, page) names for the event.
    void raise(ScriptHost &host, ScriptEvent event, const QString &element);
    /// True when the page names an OnManualBuild handler: it prints the page's bands itself.
    bool buildsManually(const QString &page) const;
    /// Runs the page's OnManualBuild.
    void manualBuild(ScriptHost &host, const QString &page);

    /// A script variable or a value set with Set(), for the memo expressions.
    std::optional<QVariant> variable(const QString &name, const ExpressionContext &context) const;

    /// The handlers run so far (each once, in the order first run).
    QStringList handlersRun() const;
    /// The handlers among them that met a construct reported as unsupported.
    QStringList handlersMeetingUnsupported() const;
    /// The constructs reported as unsupported so far, each once.
    QStringList unsupported() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zedirezov::report
