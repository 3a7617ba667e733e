// zedirezov-batch dicom: the examinations of a backup set as DICOM objects,
// into a DICOM File-set or sent to a PACS. The reports are prepared and
// written as PDF by the export run, into a temporary folder, and taken from
// there as each patient's turn comes.

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/dicomsending.h"
#include "batch/exportrun.h"
#include "batch/patientchoice.h"
#include "batch/patientlookup.h"
#include "batch/progressline.h"

#include "app/core/exportname.h"
#include "app/core/patientreport.h"
#include "app/core/settings.h"
#include "common/failure.h"
#include "common/temporarypaths.h"
#include "data/patientdatabase.h"
#include "dicom/dicomuids.h"
#include "dicom/filesetwriter.h"
#include "dicom/pacssender.h"
#include "dicom/studyarchive.h"
#include "media/imagefolder.h"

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

struct DicomArguments
{
    PatientChoice patients;
    QString outFolder;
    QString send;
    QString ourAeTitle;
    QString theirAeTitle;
    QString patientIdColumn;
    QString issuer;
    dicom::SendOptions sending;
    bool sendingOptionGiven = false;
};

QString aeTitleOf(const QStringList &args, qsizetype &i)
{
    const QString option = args.at(i);
    const QString title = optionValue(args, i);
    bool plain = title.size() <= 16 && !title.trimmed().isEmpty();
    for (const QChar c : title)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\';
    if (!plain)
        throw UsageError{u"%1 needs an AE title of 1 to 16 plain characters, not %2"_s.arg(option, title)};
    return title;
}

// Issuer of Patient ID as the user names it: one LO value, so that it is
// written as given and never cut.
QString issuerOf(const QStringList &args, qsizetype &i)
{
    const QString issuer = optionValue(args, i);
    bool plain = !issuer.trimmed().isEmpty() && issuer.toUtf8().size() <= 64;
    for (const QChar c : issuer)
        plain = plain && c.category() != QChar::Other_Control && c != u'\\';
    if (!plain)
        throw UsageError{u"--issuer needs a text of 1 to 64 bytes of UTF-8 without \\ or control characters, not %1"_s
                             .arg(issuer)};
    return issuer.trimmed();
}

void takeDicomArgument(const QStringList &args, qsizetype &i, DicomArguments &a)
{
    const QString &arg = args.at(i);
    if (takePatientChoice(args, i, a.patients))
        return;
    if (takeSendingOption(args, i, a.sending)) {
        a.sendingOptionGiven = true;
        return;
    }
    if (arg == u"--out")
        a.outFolder = optionValue(args, i);
    else if (arg == u"--send")
        a.send = optionValue(args, i);
    else if (arg == u"--aet")
        a.ourAeTitle = aeTitleOf(args, i);
    else if (arg == u"--called-aet")
        a.theirAeTitle = aeTitleOf(args, i);
    else if (arg == u"--patient-id-column")
        a.patientIdColumn = optionValue(args, i);
    else if (arg == u"--issuer")
        a.issuer = issuerOf(args, i);
    else
        throw UsageError{u"unknown argument %1"_s.arg(arg)};
}

DicomArguments parseDicomArguments(const QStringList &args)
{
    DicomArguments a;
    for (qsizetype i = 0; i < args.size(); ++i)
        takeDicomArgument(args, i, a);
    requireOnePatientChoice(a.patients, u"dicom"_s);
    if (a.outFolder.isEmpty() == a.send.isEmpty())
        throw UsageError{u"dicom needs either --out FOLDER or --send HOST:PORT"_s};
    if (a.send.isEmpty() && !(a.ourAeTitle.isEmpty() && a.theirAeTitle.isEmpty()))
        throw UsageError{u"--aet and --called-aet go with --send"_s};
    if (a.send.isEmpty() && a.sendingOptionGiven)
        throw UsageError{u"--associations, --timeout and --verify go with --send"_s};
    return a;
}

dicom::PacsAddress pacsAddressOf(const DicomArguments &a)
{
    dicom::PacsAddress address;
    if (!dicom::PacsSender::parseHostPort(a.send, address))
        throw UsageError{u"--send needs HOST:PORT, not %1"_s.arg(a.send)};
    if (!a.ourAeTitle.isEmpty())
        address.ourAeTitle = a.ourAeTitle;
    if (!a.theirAeTitle.isEmpty())
        address.theirAeTitle = a.theirAeTitle;
    return address;
}

// What sending a study told beside each object's outcome.
struct SendNotes
{
    QStringList notes;         ///< the peer's refusals and how the run went on
    bool stalled = false;      ///< the peer stopped answering
    bool notVerified = false;  ///< --verify could not ask the peer
    QString checkText;
};

// Where the objects go: a File-set's folder or a PACS.
class Destination
{
public:
    Destination(const DicomArguments &a, QTextStream &err) : m_sending(a.sending)
    {
        if (!a.outFolder.isEmpty()) {
            dicom::FileSetWriter::prepareFolder(a.outFolder);
            const QString folder = QDir(a.outFolder).absolutePath();
            m_fileSet.emplace(folder, [&err, folder] {
                err << u"正在等待另一个运行写完 %1 …\n"_s.arg(QDir::toNativeSeparators(folder));
                err.flush();
            });
        } else {
            m_sender.emplace(pacsAddressOf(a), a.sending);
            m_address = pacsAddressOf(a).text();
            m_sender->echo();
        }
    }

    /// The outcome of each object, in the study's order, and what stdout lists of it.
    QList<dicom::StoreOutcome> store(const dicom::ArchivedStudy &study, const dicom::StudyAttributes &attributes,
                                     QStringList &lines, SendNotes &notes)
    {
        if (m_sender) {
            dicom::StudySent sent = m_sender->send(study);
            for (const dicom::StoreOutcome &outcome : std::as_const(sent.objects)) {
                if (outcome.stored)
                    lines.append(outcome.sopInstanceUid);
            }
            notes = {sent.notes, sent.stalled, sent.check == dicom::StudySent::Check::NotVerified, sent.checkText};
            return sent.objects;
        }
        return write(study, attributes, lines);
    }

    /// How many studies may be on their way at once: the File-set is written
    /// one study after the other; a PACS is sent one per association
    /// (--associations), since each store mostly waits for the PACS's answer.
    int studiesInFlight() const { return m_sender ? m_sending.associations : 1; }

    /// No more sending: the PACS stopped answering.
    void stop(const QString &why)
    {
        if (m_sender)
            m_sender->stop(why);
    }

    /// For the summary: over how many associations the objects went, whether they were verified.
    QString sendingText(int notVerified) const
    {
        return m_sender ? sendingSummary(*m_sender, m_sending, notVerified) : QString();
    }

    QString pacsText() const { return m_sender ? m_address : QString(); }

    /// The DICOMDIR, written now of every object in the folder; nothing when sending.
    dicom::FileSetWriter::Finished finish()
    {
        return m_fileSet ? m_fileSet->finish() : dicom::FileSetWriter::Finished();
    }

private:
    QList<dicom::StoreOutcome> write(const dicom::ArchivedStudy &study, const dicom::StudyAttributes &attributes,
                                     QStringList &lines)
    {
        QList<dicom::StoreOutcome> outcomes;
        const QList<dicom::FileSetWriter::Written> written = m_fileSet->writeEach(study, attributes);
        for (qsizetype i = 0; i < written.size(); ++i) {
            outcomes.append({study.objects.at(i).sopInstanceUid, written.at(i).error.isEmpty(), written.at(i).error, 1});
            if (written.at(i).error.isEmpty())
                lines.append(written.at(i).path);
        }
        return outcomes;
    }

    std::optional<dicom::FileSetWriter> m_fileSet;
    std::optional<dicom::PacsSender> m_sender;
    dicom::SendOptions m_sending;
    QString m_address;
};

// One patient to archive: the row's attributes and folder, read before the
// reports are prepared; `folderError` when its folder cannot be found.
struct PatientTask
{
    ExportTask exportTask;
    dicom::StudyAttributes attributes;
    QString folder;
    QString folderError;
    QString reportTitle;
};

QString exportNameOrId(data::Query &query, int row, const QString &id)
{
    query.setCurrentRow(row);
    try {
        return app::exportNameOf(query);
    } catch (const Failure &) {
        return id;
    }
}

PatientTask patientTaskOf(data::Query &query, int row, const DicomArguments &a, const app::Settings &settings)
{
    PatientTask task;
    task.attributes = dicom::studyAttributesOf(query, row, a.patientIdColumn, settings.HospitalName);
    task.attributes.issuerOfPatientId = a.issuer;
    const QString id = idText(query, row);
    task.reportTitle = exportNameOrId(query, row, id);
    task.exportTask = {row, id, app::suggestedFileBaseName(task.reportTitle), dicom::documentDateTime(task.attributes)};
    const int pathColumn = query.columnIndex(u"imagepath");
    try {
        if (pathColumn >= 0)
            task.folder = media::resolveImageFolderWithoutDialog(query.text(row, pathColumn), settings.backupSet);
    } catch (const Failure &failure) {
        task.folderError = failure.text();
    }
    return task;
}

// The rows to archive: the patient of --id, or every row the search finds.
QList<PatientTask> patientTasks(const DicomArguments &a, const app::Settings &settings)
{
    const auto dm = openChosenPatients(settings.backupSet, a.patients);
    data::Query &query = dm->query();
    if (!a.patientIdColumn.isEmpty() && query.columnIndex(a.patientIdColumn) < 0)
        throw Failure(u"the patient table has no column %1 for --patient-id-column"_s.arg(a.patientIdColumn));
    QList<PatientTask> tasks;
    for (const int row : chosenRows(query, a.patients))
        tasks.append(patientTaskOf(query, row, a, settings));
    return tasks;
}

// What one patient's archiving came to, for the tally.
struct PatientResult
{
    QList<int> stored;    ///< per kind: stills, clips, report
    QStringList warnings; ///< left out, not archived, the report's errors
    QStringList errors;   ///< not stored
    SendNotes send;
};

QString countText(int count, const QString &one, const QString &many)
{
    return count == 1 ? u"1 "_s + one : u"%1 %2"_s.arg(count).arg(many);
}

QString storedText(const PatientResult &r)
{
    QStringList parts;
    if (r.stored.at(0) > 0)
        parts.append(countText(r.stored.at(0), u"still"_s, u"stills"_s));
    if (r.stored.at(1) > 0)
        parts.append(countText(r.stored.at(1), u"clip"_s, u"clips"_s));
    if (r.stored.at(2) > 0)
        parts.append(u"the report"_s);
    return parts.isEmpty() ? u"nothing stored"_s : parts.join(u", "_s) + u" stored"_s;
}

// The progress line, each patient's warnings and errors and the summary on
// standard error; what was written or stored on standard output.
class DicomTally
{
public:
    DicomTally(QTextStream &out, QTextStream &err, int total, bool terminal)
        : m_out(out), m_err(err), m_total(total), m_progress(err, u"archiving"_s, terminal)
    {
    }

    void patient(const PatientTask &task, const PatientResult &r, const QStringList &lines)
    {
        for (const QString &line : lines)
            writeLine(m_out, QDir::toNativeSeparators(line));
        m_out.flush();
        if (!r.warnings.isEmpty() || !r.errors.isEmpty() || !r.send.notes.isEmpty())
            m_progress.end();
        for (const QString &note : r.send.notes)
            m_err << u"note: patient %1: %2\n"_s.arg(task.exportTask.id, note);
        for (const QString &warning : r.warnings)
            m_err << u"warning: patient %1: %2\n"_s.arg(escapeControls(task.exportTask.id), escapeControls(warning));
        for (const QString &error : r.errors)
            m_err << u"error: patient %1: %2\n"_s.arg(escapeControls(task.exportTask.id), escapeControls(error));
        if (r.send.notVerified && m_notVerified++ == 0)
            m_checkText = r.send.checkText;
        m_stored.append(u"patient %1 %2: %3\n"_s.arg(escapeControls(task.exportTask.id),
                                                       escapeControls(task.attributes.patientName), storedText(r)));
        m_objects += r.stored.at(0) + r.stored.at(1) + r.stored.at(2);
        if (!r.errors.isEmpty())
            ++m_failed;
        else if (!r.warnings.isEmpty())
            ++m_withWarnings;
        m_progress.show(int(m_stored.size()), m_total);
    }

    /// The DICOMDIR on standard output; what each patient had stored and the totals on standard error.
    void summary(const QString &dicomdir)
    {
        m_progress.end();
        if (!dicomdir.isEmpty())
            writeLine(m_out, QDir::toNativeSeparators(dicomdir));
        for (const QString &line : std::as_const(m_stored))
            m_err << line;
        if (m_notVerified > 0)
            m_err << u"warning: not verified: %1 (%2)\n"_s.arg(
                m_checkText, countText(m_notVerified, u"patient"_s, u"patients"_s));
        m_err << u"%1: %2 archived (%3 with warnings), %4 not completely archived; %5 stored%6\n"_s.arg(
            countText(m_total, u"patient"_s, u"patients"_s), QString::number(m_total - m_failed),
            QString::number(m_withWarnings), QString::number(m_failed), countText(m_objects, u"object"_s, u"objects"_s),
            m_sendingText);
    }

    int status() const
    {
        if (m_failed > 0)
            return ExitFailure;
        return m_withWarnings > 0 || m_fileSetWarned || m_notVerified > 0 ? ExitWithWarnings : ExitOk;
    }

    void failed() { ++m_failed; }

    /// The DICOMDIR's warnings: the run ends with warnings.
    void fileSetWarnings(const QStringList &warnings)
    {
        if (!warnings.isEmpty())
            m_progress.end();
        for (const QString &warning : warnings)
            m_err << u"warning: "_s << warning << u'\n';
        m_fileSetWarned = m_fileSetWarned || !warnings.isEmpty();
    }

    /// Shown at once, so that a run whose first study takes long is not silent.
    void started() { m_progress.show(0, m_total); }
    /// Before a line of another's on standard error.
    void endProgress() { m_progress.end(); }

    /// Appended to the totals: the associations used, whether verified.
    void setSendingText(const QString &text) { m_sendingText = text; }
    int notVerified() const { return m_notVerified; }

private:
    QTextStream &m_out;
    QTextStream &m_err;
    int m_total;
    ProgressLine m_progress;
    QStringList m_stored; // a line per patient, for the summary
    int m_objects = 0;
    int m_withWarnings = 0;
    int m_failed = 0;
    bool m_fileSetWarned = false;
    int m_notVerified = 0;
    QString m_checkText;
    QString m_sendingText;
};

int kindIndex(dicom::DicomObject::Kind kind)
{
    switch (kind) {
    case dicom::DicomObject::Kind::Still:
        return 0;
    case dicom::DicomObject::Kind::Clip:
        return 1;
    case dicom::DicomObject::Kind::Report:
        return 2;
    }
    return 0;
}

// The report the export run wrote, taken out of its temporary folder.
QByteArray takeReport(const ExportOutcome &report, PatientResult &r)
{
    switch (report.kind) {
    case ExportOutcome::Kind::Written: {
        for (const QString &message : report.messages)
            r.warnings.append(u"the report has errors: "_s + message);
        QFile file(report.files.value(0));
        const QByteArray pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (pdf.isEmpty())
            r.errors.append(u"无法读回报告的 PDF："_s + file.errorString());
        file.close();
        for (const QString &written : report.files)
            QFile::remove(written);
        return pdf;
    }
    case ExportOutcome::Kind::Skipped:
        r.warnings.append(report.messages);
        return {};
    case ExportOutcome::Kind::Failed:
        for (const QString &message : report.messages)
            r.errors.append(u"the report is not archived: "_s + message);
        return {};
    }
    return {};
}

PatientResult archivePatient(const PatientTask &task, const ExportOutcome &report, const dicom::UidSource &uids,
                             Destination &destination, QStringList &lines)
{
    PatientResult r{{0, 0, 0}, {}, {}, {}};
    if (!task.folderError.isEmpty())
        r.errors.append(task.folderError);
    const dicom::StudySources sources{task.attributes, task.folder, takeReport(report, r), task.reportTitle};
    const dicom::ArchivedStudy study = dicom::archiveStudy(sources, uids);
    r.warnings.append(study.warnings);
    if (study.objects.isEmpty()) {
        r.warnings.append(u"nothing to archive"_s);
        return r;
    }
    const QList<dicom::StoreOutcome> outcomes = destination.store(study, task.attributes, lines, r.send);
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const dicom::DicomObject &object = study.objects.at(i);
        if (outcomes.at(i).stored)
            ++r.stored[kindIndex(object.kind)];
        else
            r.errors.append(u"%1 %2 not stored: %3"_s.arg(dicom::kindName(object.kind),
                                                          QDir::toNativeSeparators(object.source), outcomes.at(i).error));
    }
    return r;
}

int runDicom(const BatchContext &context, const QStringList &args)
{
    const DicomArguments a = parseDicomArguments(args);
    dicom::silenceDcmtkLog();
    const app::Settings settings = app::readSettings(context.backupSet);
    Destination destination(a, context.err);
    const QList<PatientTask> tasks = patientTasks(a, settings);
    const dicom::UidSource uids(settings.HospitalName);
    const TemporaryFolder reports;
    if (!reports.isValid())
        throw Failure(u"no temporary folder for the reports: "_s + reports.errorString());
    QList<ExportTask> exportTasks;
    for (const PatientTask &task : tasks)
        exportTasks.append(task.exportTask);
    const ExportJob job{context.backupSet, jobSearch(a.patients), ExportFormat::Pdf, reports.path(),
                        settings.HospitalName, settings.LogoFile, QThread::idealThreadCount()};
    DicomTally tally(context.out, context.err, int(tasks.size()), context.errIsTerminal);
    struct Archived
    {
        PatientResult result;
        QStringList lines;
    };
    const auto archiveOne = [&tasks, &uids, &destination](int i, const ExportOutcome &report) {
        Archived done{{{0, 0, 0}, {}, {}, {}}, {}};
        try {
            done.result = archivePatient(tasks.at(i), report, uids, destination, done.lines);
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
        const Archived told = archived.get();
        tally.patient(tasks.at(i), told.result, told.lines);
        if (stalls.told(told.result.send.stalled))
            destination.stop(u"PACS 不再应答，已停止发送"_s);
    };
    const auto firstIsDone = [&] {
        return inFlight.front().second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const std::size_t limit = std::size_t(destination.studiesInFlight());
    const auto archive = [&](int i, const ExportOutcome &report) {
        if (stalls.stopped()) {
            tally.failed(); // not sent
            return;
        }
        inFlight.emplace_back(i, std::async(limit > 1 ? std::launch::async : std::launch::deferred, archiveOne, i,
                                            report));
        while (!inFlight.empty() && (inFlight.size() >= limit || firstIsDone()))
            tellFirst();
    };
    // The progress counts the patients archived, not the reports prepared ahead of them.
    tally.started();
    runExportJob(job, exportTasks, {{}, archive});
    while (!inFlight.empty())
        tellFirst();
    if (stalls.stopped()) {
        tally.endProgress();
        writeError(context.err, StallCount::text(destination.pacsText(), a.sending.timeoutSeconds));
    }
    tally.setSendingText(destination.sendingText(tally.notVerified()));
    dicom::FileSetWriter::Finished dicomdir;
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

} // namespace

BatchCommand dicomCommand()
{
    return {u"dicom"_s,
            patientChoiceUsage()
                + u" (--out FOLDER | --send HOST:PORT [--aet OURS] [--called-aet THEIRS] [--associations N]"
                  u" [--timeout SECONDS] [--verify]) [--patient-id-column COLUMN] [--issuer TEXT]"_s,
            runDicom};
}

} // namespace zedirezov::batch
