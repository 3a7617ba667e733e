#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/patientlookup.h"

#include "app/core/patientreport.h"
#include "app/core/settings.h"
#include "common/failure.h"
#include "data/patientdatabase.h"
#include "media/imagefolder.h"
#include "report/render/pdfwriter.h"
#include "report/render/preparedreport.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

struct ExportArguments
{
    int id = 0;
    bool haveId = false;
    QString format;
    QString outFolder;
};

ExportArguments parseExportArguments(const QStringList &args)
{
    ExportArguments a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == u"--id") {
            a.id = parseIdArgument(args, i);
            a.haveId = true;
        } else if ((arg == u"--format" || arg == u"--out") && i + 1 < args.size()) {
            (arg == u"--format" ? a.format : a.outFolder) = args.at(++i);
        } else {
            throw UsageError{u"unknown argument %1"_s.arg(arg)};
        }
    }
    if (!a.haveId || a.outFolder.isEmpty())
        throw UsageError{u"export needs --id N and --out FOLDER"_s};
    if (a.format.compare(u"pdf", Qt::CaseInsensitive) != 0)
        throw UsageError{u"export writes --format pdf"_s};
    return a;
}

// The patient's report prepared as the viewer prepares it, written through the
// page renderer. Nobody can be asked for a missing images root: it is an error.
int runExport(const BatchContext &context, const QStringList &args)
{
    const ExportArguments a = parseExportArguments(args);
    if (!QFileInfo(a.outFolder).isDir())
        throw Failure(u"%1 is no folder"_s.arg(QDir::toNativeSeparators(a.outFolder)));
    const auto dm = openPatient(context.backupSet, a.id);
    const app::Settings settings = app::readSettings(context.backupSet);
    const app::PatientReportSettings reportSettings{
        context.backupSet, settings.HospitalName, settings.LogoFile, true,
        [&](const QString &stored) { return media::resolveImageFolderWithoutDialog(stored, context.backupSet); }};
    const app::PatientReport prepared = app::preparePatientReport(dm->query(), reportSettings);
    if (!prepared.errors.isEmpty())
        throw Failure(prepared.pages->errorText());
    if (!prepared.filled || prepared.pages->pageCount() == 0)
        throw Failure(u"patient %1 has no report to export"_s.arg(a.id));
    const QString path = QDir(a.outFolder).filePath(prepared.exportFileName + u".pdf"_s);
    QString error;
    if (!report::writePdf(*prepared.pages, path, &error))
        throw Failure(error);
    writeLine(context.out, QDir::toNativeSeparators(path));
    return ExitOk;
}

} // namespace

BatchCommand exportCommand()
{
    return {u"export"_s, u"--id N --format pdf --out FOLDER"_s, runExport};
}

} // namespace zedirezov::batch
