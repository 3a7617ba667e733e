// zedirezov-batch disc: a disc's folder of the chosen examinations, its DICOM
// File-set as `dicom --out` writes it, and beside it the web part any browser
// opens from the disc and README.TXT.

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/dicomarchive.h"
#include "batch/dicomarguments.h"
#include "batch/discarguments.h"
#include "batch/discisoimage.h"
#include "batch/discpatients.h"
#include "batch/exportrun.h"
#include "batch/patientchoice.h"
#include "batch/patientlookup.h"

#include "app/core/settings.h"
#include "common/failure.h"
#include "common/temporarypaths.h"
#include "data/patientdatabase.h"
#include "dicom/filesetwriter.h"
#include "dicom/studyattributes.h"
#include "disc/webcontent.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// Nothing is written into the backup set, and the disc is not written over it.
void refuseInsideBackupSet(const QString &out, const BackupSet &set)
{
    const QString disc = QDir::cleanPath(QFileInfo(out).absoluteFilePath());
    const QString backup = QDir::cleanPath(QFileInfo(set.folder()).absoluteFilePath());
    if (disc == backup || disc.startsWith(backup + u'/') || backup.startsWith(disc + u'/'))
        throw Failure(u"输出文件夹 %1 与备份集 %2 重叠：光盘不写入备份集。"_s.arg(QDir::toNativeSeparators(disc),
                                                                                  QDir::toNativeSeparators(backup)));
}

// The reports as the HTML export draws them, into `folder`: each row's page, by its id.
QHash<QString, QString> exportHtmlReports(const BackupSet &set, const PatientChoice &choice,
                                          const app::Settings &settings, const QString &folder)
{
    const auto dm = openChosenPatients(set, choice);
    data::Query &query = dm->query();
    QList<ExportTask> tasks;
    for (const int row : chosenRows(query, choice)) {
        const dicom::StudyAttributes attributes = dicom::studyAttributesOf(query, row, QString(),
                                                                           settings.HospitalName);
        const QString id = idText(query, row);
        tasks.append({row, id, u"R"_s + id, dicom::documentDateTime(attributes)});
    }
    const ExportJob job{set,
                        jobSearch(choice),
                        ExportFormat::Html,
                        folder,
                        settings.HospitalName,
                        settings.LogoFile,
                        QThread::idealThreadCount()};
    QHash<QString, QString> pages;
    runExportJob(job, tasks, {{}, [&](int task, const ExportOutcome &outcome) {
                                  for (const QString &file : outcome.files) {
                                      if (outcome.kind == ExportOutcome::Kind::Written && file.endsWith(u".html"_s))
                                          pages.insert(tasks.at(task).id, file);
                                  }
                              }});
    return pages;
}

qsizetype stillCount(const QList<disc::DiscPatient> &patients)
{
    qsizetype stills = 0;
    for (const disc::DiscPatient &p : patients)
        stills += p.stills.size();
    return stills;
}

// The image `iso` of the disc folder written with `status`, and the status after it; none when
// `iso` is empty, nor when the folder failed: an image of it would not be the disc.
int writeImageOf(const BatchContext &context, const DiscArguments &a, const QString &root, const QString &iso,
                 const disc::DiscInfo &info, const QList<disc::DiscPatient> &patients, int status)
{
    if (iso.isEmpty())
        return status;
    if (status == ExitFailure) {
        writeLine(context.err, u"未写光盘映像 %1：光盘文件夹未能完整写成"_s.arg(QDir::toNativeSeparators(iso)));
        return status;
    }
    QStringList numbers;
    for (const disc::DiscPatient &p : patients)
        numbers.append(p.csid);
    const QString volumeId = discVolumeId(info.written.date(), numbers);
    return writeDiscIso(context, root, iso, a.medium, volumeId, info.hospital) == ExitFailure ? ExitFailure : status;
}

// `iso`: the image to write of the folder when it is done; empty for none.
int writeDisc(const BatchContext &context, const DiscArguments &a, const PatientChoice &choice, const QString &root,
              const app::Settings &settings, const QString &iso)
{
    DicomArguments dicom;
    dicom.patients = choice;
    dicom.outFolder = root;
    dicom.medium = a.medium;
    QHash<QString, ArchivedForDisc> archived;
    int status = runDicomArchive(context, dicom, [&archived](const ArchivedExamination &e) {
        archived.insert(e.id, archivedForDisc(e.folder, e.reportPdf, *e.study));
    });
    const TemporaryFolder reports;
    if (!reports.isValid())
        throw Failure(u"无法为报告创建临时文件夹："_s + reports.errorString());
    const QHash<QString, QString> pages = exportHtmlReports(context.backupSet, choice, settings, reports.path());
    const auto dm = openChosenPatients(context.backupSet, choice);
    data::Query &query = dm->query();
    QList<disc::DiscPatient> patients;
    for (const int row : chosenRows(query, choice)) {
        const QString id = idText(query, row);
        patients.append(discPatientOf(query, row, archived.value(id), pages.value(id)));
    }
    const disc::DiscInfo info{settings.HospitalName, a.title, a.mediumName, QDateTime::currentDateTime(),
                              int(patients.size())};
    try {
        status = warnOfWebContent(context.err, disc::writeWebContent(root, info, patients), status);
    } catch (const Failure &failure) {
        writeError(context.err, failure.text());
        return ExitFailure;
    }
    writeLine(context.err, u"web pages: %1 patients, %2 stills"_s.arg(patients.size()).arg(stillCount(patients)));
    writeLine(context.out, QDir::toNativeSeparators(QDir(root).filePath(u"INDEX.HTM"_s)));
    return writeImageOf(context, a, root, iso, info, patients, status);
}

// The id of each chosen patient, for a disc of its own.
QStringList chosenIds(const BackupSet &set, const PatientChoice &choice)
{
    const auto dm = openChosenPatients(set, choice);
    QStringList ids;
    for (const int row : chosenRows(dm->query(), choice))
        ids.append(idText(dm->query(), row));
    return ids;
}

// A disc's DICOMDIR lists every object its folder holds, an earlier run's too,
// and its pages show what the DICOMDIR lists: so a disc starts from an empty folder.
void requireEmpty(const QString &folder)
{
    if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        throw Failure(
            u"输出文件夹 %1 不是空的：光盘只写入空文件夹，以免混入其他内容。"_s.arg(QDir::toNativeSeparators(folder)));
}

int worstOf(int a, int b)
{
    if (a == ExitFailure || b == ExitFailure)
        return ExitFailure;
    return a == ExitWithWarnings || b == ExitWithWarnings ? ExitWithWarnings : a;
}

int runDisc(const BatchContext &context, const QStringList &args)
{
    const DiscArguments a = parseDiscArguments(args);
    refuseInsideBackupSet(a.outFolder, context.backupSet);
    if (!a.isoFile.isEmpty())
        refuseIsoPath(a.isoFile, a.outFolder, context.backupSet.folder());
    const app::Settings settings = app::readSettings(context.backupSet);
    dicom::FileSetWriter::prepareFolder(a.outFolder);
    const QString out = QDir(a.outFolder).absolutePath();
    requireEmpty(out);
    if (!a.perPatient)
        return writeDisc(context, a, a.patients, out, settings, a.isoFile);
    const QStringList ids = chosenIds(context.backupSet, a.patients);
    if (ids.isEmpty())
        writeLine(context.err, u"0 patients: no disc written"_s);
    int status = ExitOk;
    for (const QString &id : ids) {
        // One disc a patient, named after its id so that a second run finds the same.
        const QString tree = dicom::fileIdComponent(u"D"_s, id);
        const QString root = QDir(out).filePath(tree);
        dicom::FileSetWriter::prepareFolder(root);
        PatientChoice one;
        one.id = id.toInt();
        const QString iso = a.isoFile.isEmpty() ? QString() : perPatientIsoPath(a.isoFile, tree);
        status = worstOf(status, writeDisc(context, a, one, root, settings, iso));
    }
    return status;
}

} // namespace

BatchCommand discCommand()
{
    return {u"disc"_s, patientChoiceUsage() + discUsage(), runDisc};
}

} // namespace zedirezov::batch
