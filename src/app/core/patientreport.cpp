#include "patientreport.h"

#include "filling.h"
#include "patientdataprovider.h"
#include "paths.h"
#include "preparedreport.h"
#include "preparer.h"
#include "query.h"
#include "template.h"
#include "templatereader.h"
#include "valueformatter.h"

#include <QDir>
#include <QFileInfo>

namespace zedirezov::app {

namespace {

// Inside the folder, after every link and ".." is resolved.
bool staysInside(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && file.startsWith(root + u'/');
}

report::RegionalFormats regionalFormats(const data::ValueFormatter &formatter)
{
    report::RegionalFormats regional;
    regional.shortDate = formatter.shortDateFormat();
    regional.longTime = formatter.longTimeFormat();
    return regional;
}

report::DateTimeTexts dateTimeTexts(const data::ValueFormatter &formatter)
{
    return {[&formatter](QDate d) { return formatter.dateText(d); },
            [&formatter](QTime t) { return formatter.timeText(t); }};
}

} // namespace

QString templatePathFor(const BackupSet &set, const QString &repFormat)
{
    // Rows may hold the workstation's full template path; its prefix names no
    // folder here.
    const QString name = report::fillingTemplateName(repFormat);
    if (name.isEmpty())
        return {};
    const QString folder = set.templateFolder();
    const QString path = paths::resolveIn(folder, name);
    if (!paths::fileExists(path) || !staysInside(path, folder))
        return {};
    return QDir::toNativeSeparators(path);
}

PatientReport preparePatientReport(const data::Query &query, const PatientReportSettings &settings)
{
    PatientReport result;
    result.pages = std::make_shared<report::PreparedReport>();
    const QString path = templatePathFor(settings.backupSet, query.field(u"rep_format").text());
    if (path.isEmpty())
        return result; // no template: the report is cleared and nothing prints

    QString error;
    std::unique_ptr<report::ReportTemplate> tmpl = report::TemplateReader::load(path, &error);
    if (!tmpl) {
        result.pages->errors << error;
        result.errors = result.pages->errors;
        return result;
    }
    const PatientDataProvider data(query);
    const report::DataSetFillingRow row(data);
    report::FillingSettings filling{settings.hospitalName, settings.logoFile, settings.richWysiwyg,
                                    settings.resolveImageFolder, dateTimeTexts(query.formatter())};
    report::ReportFilling filler(row, filling);
    report::Preparer preparer(*tmpl, &data);
    preparer.setRegional(regionalFormats(query.formatter()));
    filler.attach(preparer);
    *result.pages = preparer.prepare();
    result.errors = result.pages->errors;
    result.filled = filler.hasRun();
    result.exportFileName = filler.exportFileName();
    return result;
}

} // namespace zedirezov::app
