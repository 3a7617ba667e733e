/*
 * Turns the current row of the patient query into a prepared report. The row's rep_format is
 * reduced to a file name and accepted only inside the backup set's template folder; the template
 * found there is loaded, and the filling is hooked into the preparer before the pages are built. A
 * missing or unreadable template ends early with a result that has no pages. Errors gather in the
 * pages' own list and are copied to the result on each way out.
 */
#include "app/core/patientreport.h"

#include "app/core/patientexportname.h"
#include "app/core/patientdataprovider.h"
#include "app/core/reportfilling.h"
#include "common/paths.h"
#include "common/regularfile.h"
#include "data/query/query.h"
#include "data/query/valueformatter.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zedirezov::app {

namespace {

// Inside the folder, after every link and ".." is resolved.
bool staysInside(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling folder out: with root "/a/rep", "/a/report/x.fr3" does not
    // match. A path that does not exist has an empty canonical form and fails too; an empty root
    // is refused first, since the bare "/" would match every absolute path.
    return !root.isEmpty() && file.startsWith(root + u'/');
}

report::RegionalFormats regionalFormats(const data::ValueFormatter &formatter)
{
    report::RegionalFormats regional;
    regional.shortDate = formatter.shortDateFormat();
    regional.longTime = formatter.longTimeFormat();
    return regional;
}

DateTimeTexts dateTimeTexts(const data::ValueFormatter &formatter)
{
    // Both functions hold a reference to the formatter, so the result must not be used after the
    // formatter is gone.
    return {[&formatter](QDate d) { return formatter.dateText(d); },
            [&formatter](QTime t) { return formatter.timeText(t); }};
}

} // namespace

QString exportNameOf(const data::Query &query)
{
    const PatientDataProvider data(query);
    const DataSetFillingRow row(data);
    // The id comes straight from the query because the filling's row does not offer it. With the
    // default formats, midnight of 5 March 2024 gives "2024-3-5" followed directly by the name.
    return patientExportName({row.reportDate(), row.name(), query.field(u"id").text()},
                             dateTimeTexts(query.formatter()));
}

bool PatientReport::hasPages() const
{
    return pages && pages->pageCount() > 0;
}

QString templatePathFor(const BackupSet &set, const QString &repFormat)
{
    // Rows may hold the workstation's full template path; its prefix names no
    // folder here.
    const QString name = fillingTemplateName(repFormat);
    if (name.isEmpty())
        return {};
    const QString folder = set.templateFolder();
    // For example, "D:\ploxdata\reportformat\a4p2.fr3" is looked up as "a4p2.fr3".
    const QString path = paths::resolveIn(folder, name);
    if (!paths::fileExists(path) || !staysInside(path, folder))
        return {};
    return QDir::toNativeSeparators(path);
}

QString unreadableTemplateText(const BackupSet &set, const QString &repFormat)
{
    const QString name = fillingTemplateName(repFormat);
    if (name.isEmpty())
        return {};
    const QString folder = set.templateFolder();
    const QString path = paths::resolveIn(folder, name);
    // Only what is there, inside the folder: a missing template stays silent.
    if (!QFileInfo::exists(path) || !staysInside(path, folder))
        return {};
    const QString reason = files::notRegularReason(path);
    if (reason.isEmpty())
        return {};
    return u"报表模板 %1 %2。"_s.arg(QDir::toNativeSeparators(path), reason);
}

PatientReport preparePatientReport(const data::Query &query, const PatientReportSettings &settings)
{
    PatientReport result;
    // Created before the first return, so that callers get a pages object even when no template
    // loads.
    result.pages = std::make_shared<report::PreparedReport>();
    const QString repFormat = query.field(u"rep_format").text();
    result.templateName = fillingTemplateName(repFormat);
    const QString path = templatePathFor(settings.backupSet, repFormat);
    result.templatePath = path;
    if (path.isEmpty()) {
        // No template: the report is cleared and nothing prints; one that is
        // there but no file says so.
        const QString unreadable = unreadableTemplateText(settings.backupSet, repFormat);
        if (!unreadable.isEmpty())
            result.pages->errors << unreadable;
        result.errors = result.pages->errors;
        return result;
    }

    QString error;
    std::unique_ptr<report::ReportTemplate> tmpl = report::TemplateReader::load(path, &error);
    if (!tmpl) {
        result.pages->errors << error;
        result.errors = result.pages->errors;
        return result;
    }
    const PatientDataProvider data(query);
    const DataSetFillingRow row(data);
    // Filled by position: the order must follow the fields of FillingSettings. The hospital name
    // and the logo file are both strings, so swapping them would still compile.
    FillingSettings filling{settings.hospitalName, settings.logoFile, settings.richWysiwyg, settings.resolveImageFolder,
                            dateTimeTexts(query.formatter())};
    // The filling refers to the row and the row to the data, so all three must live until
    // prepare() returns.
    ReportFilling filler(row, filling);
    report::Preparer preparer(*tmpl, &data);
    preparer.setRegional(regionalFormats(query.formatter()));
    if (settings.preparedAt.isValid())
        preparer.setStartTime(settings.preparedAt);
    // A template's script reads pictures only from the backup set.
    preparer.setPictureRoot(settings.backupSet.folder());
    // Must come before prepare(): it resets the filling and sets the hook that runs as bands and
    // objects print.
    filler.attach(preparer);
    *result.pages = preparer.prepare();
    result.errors = result.pages->errors;
    result.filled = filler.hasRun();
    // Reads the page count, so it has to follow the assignment of the prepared pages.
    result.blank = result.hasPages() && !filler.wasCalled();
    if (result.filled)
        result.exportFileName = exportNameOf(query);
    return result;
}

} // namespace zedirezov::app
