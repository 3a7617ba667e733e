#pragma once

#include "report/export/reportexporter.h"

#include "common/backupset.h"
#include "data/patientsearch.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zedirezov::batch {

using report::ExportFormat;

/// What an export run writes: the reports of rows of one search, into one folder.
struct ExportJob
{
    BackupSet backupSet;
    data::SearchFields search; ///< the search whose rows the tasks name
    ExportFormat format = ExportFormat::Pdf;
    QString folder; ///< where the files go
    QString hospitalName;
    QString logoFile;
    int jobs = 1; ///< worker threads
};

/// One patient to export: a row of the job's search, the id it holds and the
/// name its files are offered under.
struct ExportTask
{
    int row = -1;
    QString id;
    QString baseName;
    /// The report's date and time of printing and the PDF's creation date: the
    /// same report on every run. Invalid: the clock's, as the viewer prints it.
    QDateTime dated;
};

/// How the export of one patient ended.
struct ExportOutcome
{
    enum class Kind { Written, Skipped, Failed };
    Kind kind = Kind::Failed;
    QStringList files;    ///< written, full paths
    QStringList messages; ///< the preparation's errors (written), why not (skipped, failed)
};

/// Called on the calling thread: `finished` after each task ends (with how
/// many have), `outcome` for each task in the order of the tasks.
struct ExportListener
{
    std::function<void(int finished, int total)> finished;
    std::function<void(int task, const ExportOutcome &outcome)> outcome;
};

/// Exports the tasks on `job.jobs` threads, each with its own reading of the
/// database, preparing and writing its reports itself. File names are given
/// out in the order of the tasks, so every run names the same reports alike:
/// a report's base name, or "NAME (2)"… when an earlier one has it.
void runExportJob(const ExportJob &job, const QList<ExportTask> &tasks, const ExportListener &listener);

} // namespace zedirezov::batch
