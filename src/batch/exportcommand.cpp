#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/exportrun.h"
#include "batch/patientchoice.h"
#include "batch/patientlookup.h"
#include "batch/progressline.h"

#include "app/core/patientreport.h"
#include "app/core/settings.h"
#include "common/failure.h"
#include "data/patientdatabase.h"
#include "report/export/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

using Kind = ExportOutcome::Kind;

struct ExportArguments
{
    PatientChoice patients;
    ExportFormat format = ExportFormat::Pdf;
    QString outFolder;
    int jobs = QThread::idealThreadCount();
};

int jobsOf(const QString &value)
{
    bool ok = false;
    const int jobs = value.toInt(&ok);
    if (!ok || jobs < 1)
        throw UsageError{u"--jobs needs a number of at least 1, not %1"_s.arg(value)};
    return jobs;
}

ExportFormat formatOf(const QString &value)
{
    const std::optional<ExportFormat> format = report::formatFromName(value);
    if (!format)
        throw UsageError{u"export writes no format %1"_s.arg(value)};
    return *format;
}

void takeExportArgument(const QStringList &args, qsizetype &i, ExportArguments &a)
{
    const QString &arg = args.at(i);
    if (takePatientChoice(args, i, a.patients))
        return;
    if (arg == u"--format")
        a.format = formatOf(optionValue(args, i));
    else if (arg == u"--out")
        a.outFolder = optionValue(args, i);
    else if (arg == u"--jobs")
        a.jobs = jobsOf(optionValue(args, i));
    else
        throw UsageError{u"unknown argument %1"_s.arg(arg)};
}

ExportArguments parseExportArguments(const QStringList &args)
{
    ExportArguments a;
    for (qsizetype i = 0; i < args.size(); ++i)
        takeExportArgument(args, i, a);
    requireOnePatientChoice(a.patients, u"export"_s);
    if (a.outFolder.isEmpty())
        throw UsageError{u"export needs --out FOLDER"_s};
    return a;
}

// The name a row's files are offered under, as FAT, exFAT, NTFS and Windows shares
// hold it on every platform (8:18:17 as 8.18.17), so that the folder can be copied to
// any disc. A row the filling cannot read fails in its preparation; its name is then
// its id, never used.
QString baseNameOf(data::Query &query, int row)
{
    query.setCurrentRow(row);
    try {
        return report::safeFileBaseName(app::exportNameOf(query), report::NameRule::Portable);
    } catch (const Failure &) {
        return report::safeFileBaseName(idText(query, row), report::NameRule::Portable);
    }
}

// The rows to export: the patient of --id, or every row the search finds.
// `damaged`: whether pages of the database were passed over (and told).
QList<ExportTask> exportTasks(const ExportArguments &a, const BatchContext &context, bool &damaged)
{
    const auto dm = openChosenPatients(context.backupSet, a.patients);
    data::Query &query = dm->query();
    damaged = tellDamage(context, query);
    QList<ExportTask> tasks;
    for (const int row : chosenRows(query, a.patients))
        tasks.append({row, idText(query, row), baseNameOf(query, row), {}}); // dated by the clock, as the viewer
    return tasks;
}

// What the run tells: the written files on standard output; a progress line,
// each patient's warnings and errors and the summary on standard error.
class ExportTally
{
public:
    ExportTally(QTextStream &out, QTextStream &err, bool terminal)
        : m_out(out), m_err(err), m_progress(err, u"exporting"_s, terminal)
    {}

    void progress(int finished, int total) { m_progress.show(finished, total); }

    void outcome(const ExportTask &task, const ExportOutcome &outcome)
    {
        for (const QString &file : outcome.files)
            writeLine(m_out, escapeControls(QDir::toNativeSeparators(file)));
        m_out.flush();
        if (!outcome.messages.isEmpty())
            m_progress.end();
        switch (outcome.kind) {
        case Kind::Written:
            ++m_written;
            m_withErrors += outcome.messages.isEmpty() ? 0 : 1;
            for (const QString &message : outcome.messages)
                m_err << u"warning: patient %1: %2\n"_s.arg(escapeControls(task.id), escapeControls(message));
            break;
        case Kind::Skipped:
            ++m_skipped;
            for (const QString &message : outcome.messages)
                m_err << u"skipped: %1\n"_s.arg(escapeControls(message));
            break;
        case Kind::Failed:
            ++m_failed;
            for (const QString &message : outcome.messages)
                m_err << u"error: patient %1: %2\n"_s.arg(escapeControls(task.id), escapeControls(message));
            break;
        }
    }

    void summary(int total)
    {
        m_progress.end();
        m_err << u"%1 %2: %3 written (%4 with errors), %5 skipped, %6 not written\n"_s.arg(
            QString::number(total), total == 1 ? u"patient"_s : u"patients"_s, QString::number(m_written),
            QString::number(m_withErrors), QString::number(m_skipped), QString::number(m_failed));
    }

    int status() const
    {
        if (m_failed > 0)
            return ExitFailure;
        return m_skipped > 0 || m_withErrors > 0 ? ExitWithWarnings : ExitOk;
    }

private:
    QTextStream &m_out;
    QTextStream &m_err;
    ProgressLine m_progress;
    int m_written = 0;
    int m_withErrors = 0;
    int m_skipped = 0;
    int m_failed = 0;
};

// The reports prepared as the viewer prepares them, written in parallel. Nobody
// can be asked for a missing images root: it is an error of that patient.
int runExport(const BatchContext &context, const QStringList &args)
{
    const ExportArguments a = parseExportArguments(args);
    if (!QFileInfo(a.outFolder).isDir())
        throw Failure(u"导出文件夹 %1 不存在或不是文件夹。"_s.arg(QDir::toNativeSeparators(a.outFolder)));
    bool damaged = false;
    const QList<ExportTask> tasks = exportTasks(a, context, damaged);
    const app::Settings settings = app::readSettings(context.backupSet);
    const ExportJob job{context.backupSet,     jobSearch(a.patients), a.format, QDir(a.outFolder).absolutePath(),
                        settings.HospitalName, settings.LogoFile,     a.jobs};
    ExportTally tally(context.out, context.err, context.errIsTerminal);
    runExportJob(job, tasks,
                 {[&](int finished, int total) { tally.progress(finished, total); },
                  [&](int task, const ExportOutcome &outcome) { tally.outcome(tasks.at(task), outcome); }});
    tally.summary(int(tasks.size()));
    return tally.status() == ExitOk && damaged ? ExitWithWarnings : tally.status();
}

} // namespace

BatchCommand exportCommand()
{
    return {u"export"_s, patientChoiceUsage() + u" [--format pdf|tiff|rtf|bmp|jpeg|html] --out FOLDER [--jobs N]"_s,
            runExport};
}

} // namespace zedirezov::batch
