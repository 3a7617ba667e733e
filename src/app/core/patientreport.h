#pragma once

#include "common/backupset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zedirezov::data {
class Query;
}
namespace zedirezov::report {
class PreparedReport;
}

namespace zedirezov::app {

/// What preparing a patient's report needs besides the patient query.
struct PatientReportSettings
{
    BackupSet backupSet;
    QString hospitalName;
    QString logoFile;
    bool richWysiwyg = false;
    /// The patient folder for a stored image path (may ask, or throw Failure).
    std::function<QString(const QString &storedImagePath)> resolveImageFolder;
    /// The report's Date, Time and Now; invalid: the clock when it is prepared.
    QDateTime preparedAt = {};
};

/// A prepared report of the current patient.
struct PatientReport
{
    std::shared_ptr<report::PreparedReport> pages; ///< never null; no page when no template
    QStringList errors;                            ///< of the template reading and the preparation, each once
    bool filled = false;                           ///< the filling ran: exportFileName is set
    /// Pages on which no band or object printed, so that there was nothing to fill
    /// (a script's own build over data sets that are not here).
    bool blank = false;
    /// `ExportFileName`, when filled: report date and name, the name alone
    /// without a report date, the id without either (patientExportName()).
    QString exportFileName;
    QString templateName; ///< the template the row names, the workstation's folder removed
    QString templatePath; ///< the file found for it; empty when there is none

    /// Whether there is anything to show, export or print.
    bool hasPages() const;
};

/// The template file for a row's `rep_format`: the backup set's template folder
/// and the name with the workstation's template folder prefix removed, found
/// without regard to case. Empty when the name is empty or would leave the
/// template folder.
QString templatePathFor(const BackupSet &set, const QString &repFormat);

/// Why the template a row names cannot be read, when the template folder holds
/// something of that name that is no regular file (a fifo, a device, a
/// folder): "报表模板 <file> 是管道，不是普通文件。". Empty when the
/// template is a file, is missing or would leave the folder.
QString unreadableTemplateText(const BackupSet &set, const QString &repFormat);

/// `ExportFileName` of the current row of `query`, as preparePatientReport()
/// gives it (patientExportName()). Throws Failure as the filling does for a
/// row without the columns it reads or with a report date that is no date.
QString exportNameOf(const data::Query &query);

/// Loads the template that the current row of `query` names and prepares it
/// once for that row, with the filling hooked in. A missing template gives a
/// report without pages and no error, as the workstation showed it; one that
/// is no regular file gives no pages and unreadableTemplateText() as its error.
PatientReport preparePatientReport(const data::Query &query, const PatientReportSettings &settings);

} // namespace zedirezov::app
