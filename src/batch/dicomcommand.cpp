// zedirezov-batch dicom: the examinations of a backup set as DICOM objects,
// into a DICOM File-set or sent to a PACS. The reports are prepared and
// written as PDF by the export run, into a temporary folder, and taken from
// there as each patient's turn comes.

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/dicomarchive.h"
#include "batch/dicomarguments.h"
#include "batch/dicomdestination.h"
#include "batch/dicomsending.h"
#include "batch/dicomtally.h"
#include "batch/exportrun.h"
#include "batch/patientchoice.h"
#include "batch/patientlookup.h"
#include "batch/progressline.h"

#include "app/core/patientreport.h"
#include "app/core/settings.h"
#include "common/failure.h"
#include "common/temporarypaths.h"
#include "data/patientdatabase.h"
#include "dicom/dcmtksetup.h"
#include "dicom/dicomuids.h"
#include "dicom/filesetwriter.h"
#include "dicom/pacssender.h"
#include "dicom/studyarchive.h"
#include "media/imagefolder.h"
#include "report/export/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <deque>
#include <future>
#include <new>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// One patient to archive: the row's attributes and folder, read before the
// reports are prepared; `folderError` when its folder cannot be found.
struct PatientTask
{
    ExportTask exportTask;
    dicom::StudyAttributes attributes;
    QString folder;
    QString folderError;
    // Also stands in the record as the source of a report that was left out.
    QString reportTitle;
};

QString exportNameOrId(data::Query &query, int row, const QString &id)
{
    // exportNameOf() gets only the query, so the row has to be made current first; the query stays
    // on that row afterwards.
    query.setCurrentRow(row);
    try {
        return app::exportNameOf(query);
    } catch (const Failure &) {
        return id;
    }
}

PatientTask patientTaskOf(data::Query &query, int row, const DicomArguments &a, const app::Settings &settings)
{
    // Everything needed later is copied out of the query here, as the database opened in
    // patientTasks() is released when that function returns.
    PatientTask task;
    task.attributes = dicom::studyAttributesOf(query, row, a.patientIdColumn, settings.HospitalName);
    task.attributes.issuerOfPatientId = a.issuer;
    const QString id = idText(query, row);
    task.reportTitle = exportNameOrId(query, row, id);
    task.exportTask = {row, id, report::safeFileBaseName(task.reportTitle), dicom::documentDateTime(task.attributes)};
    const int pathColumn = query.columnIndex(u"imagepath");
    try {
        // Without the column both the folder and its error stay empty, and the patient is archived
        // without a folder.
        if (pathColumn >= 0)
            task.folder = media::resolveImageFolderWithoutDialog(query.text(row, pathColumn), settings.backupSet);
    } catch (const Failure &failure) {
        // Kept instead of thrown, so one folder that cannot be found does not end the run;
        // archivePatient() lists it among the patient's errors.
        task.folderError = failure.text();
    }
    return task;
}

// The rows to archive: the patient of --id, or every row the search finds.
QList<PatientTask> patientTasks(const DicomArguments &a, const app::Settings &settings)
{
    const auto dm = openChosenPatients(settings.backupSet, a.patients);
    data::Query &query = dm->query();
    // Checked once before the rows are read, so a mistyped column stops the run before anything is
    // archived.
    if (!a.patientIdColumn.isEmpty() && query.columnIndex(a.patientIdColumn) < 0)
        throw Failure(u"病人表中没有 --patient-id-column 所指的列 %1。"_s.arg(a.patientIdColumn));
    QList<PatientTask> tasks;
    for (const int row : chosenRows(query, a.patients))
        tasks.append(patientTaskOf(query, row, a, settings));
    return tasks;
}

// Gives the place in PatientResult's `stored` counts that belongs to this kind of object.
int kindIndex(dicom::DicomObject::Kind kind)
{
    switch (kind) {
    case dicom::DicomObject::Kind::Still: return 0;
    case dicom::DicomObject::Kind::Clip: return 1;
    case dicom::DicomObject::Kind::Report: return 2;
    }
    return 0;
}

// The report the export run wrote, taken out of its temporary folder.
QByteArray takeReport(const ExportOutcome &report, const QString &title, PatientResult &r)
{
    switch (report.kind) {
    case ExportOutcome::Kind::Written: {
        // A report written with errors is still archived; its messages become warnings.
        for (const QString &message : report.messages)
            r.warnings.append(u"报告有错误："_s + message);
        // value(0) gives an empty name when the list is empty, so opening fails and the case is
        // told as an unreadable report below.
        QFile file(report.files.value(0));
        const QByteArray pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (pdf.isEmpty()) {
            r.errors.append(u"无法读回报告的 PDF："_s + file.errorString());
            r.records.append({title, QString(), u"left out"_s, file.errorString()});
        }
        // Closed before the removal, since Windows does not normally delete an open file. Removing
        // each PDF once it has been read keeps the temporary folder from growing with the number
        // of patients.
        file.close();
        for (const QString &written : report.files)
            QFile::remove(written);
        return pdf;
    }
    case ExportOutcome::Kind::Skipped:
        r.warnings.append(report.messages);
        r.records.append({title, QString(), u"left out"_s, report.messages.join(u' ')});
        return {};
    case ExportOutcome::Kind::Failed:
        for (const QString &message : report.messages)
            r.errors.append(u"报告未归档："_s + message);
        r.records.append({title, QString(), u"left out"_s, report.messages.join(u' ')});
        return {};
    }
    return {};
}

// Each object's line of the record: written or stored, or why not.
ObjectRecord recordOf(const dicom::DicomObject &object, const dicom::StoreOutcome &outcome, bool sent,
                      const SendNotes &notes)
{
    ObjectRecord record{object.source, object.sopInstanceUid, QString(), outcome.error};
    if (outcome.stored)
        record.outcome = sent ? u"stored"_s : u"written"_s;
    else
        record.outcome = sent ? u"not stored"_s : u"not written"_s;
    // For a stored object that was not verified, the check's text takes the place of the store's
    // own error text.
    if (outcome.stored && notes.notVerified)
        record.reason = u"not verified: "_s + notes.checkText;
    return record;
}

PatientResult archivePatient(const PatientTask &task, const ExportOutcome &report, const dicom::UidSource &uids,
                             Destination &destination, QStringList &lines, const ExaminationObserver &observer)
{
    PatientResult r;
    // The work goes on after a missing folder, so that the report can still be archived.
    if (!task.folderError.isEmpty())
        r.errors.append(task.folderError);
    const dicom::StudySources sources{task.attributes, task.folder, takeReport(report, task.reportTitle, r),
                                      task.reportTitle};
    const dicom::ArchivedStudy study = dicom::archiveStudy(sources, uids);
    // Called before the check for an empty study, so the observer also hears of examinations
    // without objects. The study pointer refers to a local and is valid only during the call.
    if (observer)
        observer({task.exportTask.row, task.exportTask.id, task.folder, sources.reportPdf, &study});
    r.warnings.append(study.warnings);
    for (const dicom::ArchivedStudy::LeftOut &left : study.leftOut)
        r.records.append({left.file, QString(), u"left out"_s, left.reason});
    if (study.objects.isEmpty()) {
        r.warnings.append(u"没有可归档的内容"_s);
        return r;
    }
    const QList<dicom::StoreOutcome> outcomes = destination.store(study, task.attributes, lines, r.send);
    // Outcomes are matched to objects by position, so store() has to return them in the order of
    // study.objects.
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const dicom::DicomObject &object = study.objects.at(i);
        if (outcomes.at(i).stored)
            ++r.stored[kindIndex(object.kind)];
        else
            r.errors.append(u"%1 %2 not stored: %3"_s.arg(
                dicom::kindName(object.kind), QDir::toNativeSeparators(object.source), outcomes.at(i).error));
        r.records.append(recordOf(object, outcomes.at(i), destination.sends(), r.send));
    }
    return r;
}

TalliedPatient talliedOf(const PatientTask &task)
{
    return {task.exportTask.id, task.attributes.patientName};
}

int runDicom(const BatchContext &context, const QStringList &args)
{
    return runDicomArchive(context, parseDicomArguments(args));
}

} // namespace

// The export run prepares the reports and hands each one to `archive`, which starts a study for
// that patient. Finished studies are told through tellFirst() in the order they were started.
// After the last one the destination is finished, and then the summary and the exit status are
// given.
int runDicomArchive(const BatchContext &context, const DicomArguments &a, const ExaminationObserver &observer)
{
    dicom::checkReady();
    const app::Settings settings = app::readSettings(context.backupSet);
    Destination destination(a, context.err);
    const QList<PatientTask> tasks = patientTasks(a, settings);
    const dicom::UidSource uids(settings.HospitalName);
    const TemporaryFolder reports;
    if (!reports.isValid())
        throw Failure(u"无法为报告创建临时文件夹："_s + reports.errorString());
    // Has to keep the order of `tasks`, because the index that comes back with a report is used to
    // look up the patient there.
    QList<ExportTask> exportTasks;
    for (const PatientTask &task : tasks)
        exportTasks.append(task.exportTask);
    const ExportJob job{context.backupSet,     jobSearch(a.patients), ExportFormat::Pdf,          reports.path(),
                        settings.HospitalName, settings.LogoFile,     QThread::idealThreadCount()};
    DicomTally tally(context.out, context.err, int(tasks.size()), context.errIsTerminal, a.recordFile);
    // What a study's thread hands back. The tally is not touched in archiveOne; it gets these
    // values later, in tellFirst().
    struct Archived
    {
        PatientResult result;
        QStringList lines;
    };
    // std::async copies this lambda and the report, but the captured objects stay references. They
    // are declared before `inFlight`, so if an exception leaves this function, the futures are
    // destroyed first and wait for their threads while those objects still exist.
    const auto archiveOne = [&tasks, &uids, &destination, &observer](int i, const ExportOutcome &report) {
        Archived done;
        // A Failure is turned into an error of this patient, so it does not come out of the
        // future's get() and end the run for the others.
        try {
            done.result = archivePatient(tasks.at(i), report, uids, destination, done.lines, observer);
        } catch (const Failure &failure) {
            done.result.errors.append(failure.text());
        } catch (const std::bad_alloc &) {
            // Each object's own shortage is told by its file; this is what was left.
            done.result.errors.append(u"内存不足：患者 %1 未能全部归档"_s.arg(tasks.at(i).attributes.patientName));
        }
        return done;
    };
    // Studies on their way, told in the order of the patients as each one's turn comes.
    std::deque<std::pair<int, std::future<Archived>>> inFlight;
    StallCount stalls;
    const auto tellFirst = [&] {
        auto [i, archived] = std::move(inFlight.front());
        inFlight.pop_front();
        // Blocks until the study is done; a deferred one runs here, on the calling thread.
        const Archived told = archived.get();
        tally.patient(talliedOf(tasks.at(i)), told.result, told.lines);
        if (stalls.told(told.result.send.stalled))
            destination.stop(u"PACS 不再应答，已停止发送"_s);
    };
    // A deferred future reports `deferred`, not `ready`, so this is false for it; with a limit of
    // 1 the size test in `archive` does the work.
    const auto firstIsDone = [&] {
        return inFlight.front().second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const std::size_t limit = std::size_t(destination.studiesInFlight());
    const auto archive = [&](int i, const ExportOutcome &report) {
        // Once sending has been stopped, further patients are only counted as not sent. Studies
        // already in flight are still told.
        if (stalls.stopped()) {
            tally.notSent(talliedOf(tasks.at(i)));
            return;
        }
        // With a limit of 1 the study is deferred and runs at once in the loop below. With a limit
        // of 4 it gets its own thread, and adding a fourth waits for the first, so at most three
        // are left in flight between calls. A later study that ends early waits for its turn.
        inFlight.emplace_back(
            i, std::async(limit > 1 ? std::launch::async : std::launch::deferred, archiveOne, i, report));
        while (!inFlight.empty() && (inFlight.size() >= limit || firstIsDone()))
            tellFirst();
    };
    // The progress counts the patients archived, not the reports prepared ahead of them.
    tally.started();
    runExportJob(job, exportTasks, {{}, archive});
    // Studies may still be storing objects when the export run ends, so they are all collected
    // before the destination is finished.
    while (!inFlight.empty())
        tellFirst();
    if (stalls.stopped()) {
        tally.endProgress();
        writeError(context.err, StallCount::text(destination.pacsText(), a.sending.timeoutSeconds));
    }
    // Set only now, as the count of objects not verified is complete once the last patient has
    // been told.
    tally.setSendingText(destination.sendingText(tally.notVerified()));
    dicom::FileSetWriter::Finished dicomdir;
    // A failure to finish is written and marked in the tally, but the summary still follows, with
    // the empty path and warnings of a default Finished.
    try {
        dicomdir = destination.finish();
    } catch (const Failure &failure) {
        writeError(context.err, failure.text());
        tally.failed();
    }
    tally.fileSetWarnings(dicomdir.warnings);
    tally.summary(dicomdir.path);
    return tally.status();
}

BatchCommand dicomCommand()
{
    return {u"dicom"_s, patientChoiceUsage() + dicomUsage(), runDicom};
}

} // namespace zedirezov::batch
