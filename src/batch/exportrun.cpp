#include "batch/exportrun.h"

#include "batch/filenameclaims.h"
#include "batch/patientlookup.h"

#include "app/core/patientreport.h"
#include "common/failure.h"
#include "data/jet/jetdatabase.h"
#include "data/patientdatabase.h"
#include "media/imagefolder.h"
#include "report/render/preparedreport.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

using Kind = ExportOutcome::Kind;

// Gives out file names in the order of the tasks, whatever order the workers
// finish preparing in. Only tasks whose names could come out alike (the same
// root) wait for each other: a task waits until the one before it with that
// root has taken its names or passed. Earlier tasks are all held by running
// workers, so the wait ends.
class NameTurns
{
public:
    NameTurns(ExportFormat format, const QList<ExportTask> &tasks) : m_names(format), m_done(tasks.size(), false)
    {
        QHash<QString, int> last;
        for (int task = 0; task < tasks.size(); ++task) {
            const QString root = nameRoot(tasks.at(task).baseName);
            m_before.append(last.value(root, -1));
            last.insert(root, task);
        }
    }

    QStringList claim(int task, const QString &baseName, int pageCount)
    {
        std::unique_lock lock(m_mutex);
        waitForTurn(lock, task);
        QStringList files = m_names.claim(baseName, pageCount);
        done(task);
        return files;
    }

    void pass(int task)
    {
        std::unique_lock lock(m_mutex);
        waitForTurn(lock, task);
        done(task);
    }

private:
    void waitForTurn(std::unique_lock<std::mutex> &lock, int task)
    {
        const int before = m_before.at(task);
        m_turn.wait(lock, [&] { return before < 0 || m_done.at(before); });
    }

    void done(int task)
    {
        m_done[task] = true;
        m_turn.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_turn;
    FileNameClaims m_names;
    QList<int> m_before; // the task before each with the same root, or -1
    QList<bool> m_done;
};

// A task's turn at the names, passed when the task ends without taking it.
class Turn
{
public:
    Turn(NameTurns &turns, int task) : m_turns(turns), m_task(task) {}
    ~Turn()
    {
        if (!m_taken)
            m_turns.pass(m_task);
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    QStringList claim(const QString &baseName, int pageCount)
    {
        m_taken = true;
        return m_turns.claim(m_task, baseName, pageCount);
    }

private:
    NameTurns &m_turns;
    int m_task;
    bool m_taken = false;
};

ExportOutcome outcome(Kind kind, QStringList messages, QStringList files = {})
{
    return {kind, std::move(files), std::move(messages)};
}

QString noReportText(const QString &id, const app::PatientReport &prepared, const BackupSet &set)
{
    const QString text = u"患者 %1 没有可导出的报告："_s.arg(id);
    if (prepared.templateName.isEmpty())
        return text + u"记录未指定报表模板。"_s;
    if (prepared.templatePath.isEmpty())
        return text
            + u"%2 中没有报表模板 %1。"_s.arg(prepared.templateName, QDir::toNativeSeparators(set.templateFolder()));
    return text + u"报表模板 %1 没有可打印的内容。"_s.arg(QDir::toNativeSeparators(prepared.templatePath));
}

// One worker's part: its own reading of the database, a report prepared and
// written for each row it is given.
class PatientExporter
{
public:
    explicit PatientExporter(const ExportJob &job)
        : m_job(job),
          m_database(openSearch(job.backupSet, job.search)),
          m_settings{job.backupSet, job.hospitalName, job.logoFile, true, [set = job.backupSet](const QString &stored) {
                         return media::resolveImageFolderWithoutDialog(stored, set);
                     }}
    {}

    ExportOutcome run(const ExportTask &task, Turn &turn)
    {
        data::Query &query = m_database->query();
        query.setCurrentRow(task.row);
        if (query.currentRow() != task.row || idText(query, task.row) != task.id)
            throw jet::DamagedFile(
                u"数据库文件 %1 在读取期间被改动。"_s.arg(QDir::toNativeSeparators(m_job.backupSet.databaseFile())));
        app::PatientReportSettings settings = m_settings;
        settings.preparedAt = task.dated;
        const app::PatientReport prepared = app::preparePatientReport(query, settings);
        // Pages on which nothing printed (a script's own build over data sets that are
        // not here) are written all the same, with their warnings, as the window shows them.
        if (!prepared.hasPages() || (!prepared.filled && !prepared.blank)) {
            if (!prepared.errors.isEmpty())
                return outcome(Kind::Failed, prepared.errors);
            return outcome(Kind::Skipped, {noReportText(task.id, prepared, m_job.backupSet)});
        }
        const QStringList names = turn.claim(task.baseName, prepared.pages->pageCount());
        const QString target = QDir(m_job.folder).filePath(names.first());
        report::ExportOptions options;
        options.title = prepared.exportFileName;
        options.author = m_job.hospitalName;
        options.created = task.dated;
        const report::ExportResult written = report::exportReport(*prepared.pages, m_job.format, target, options);
        if (!written.ok())
            return outcome(Kind::Failed, {written.error});
        QStringList messages = prepared.errors;
        if (prepared.blank)
            messages.append(u"报表模板 %1 在这里没有打印任何内容，写出的是空白页。"_s.arg(
                QDir::toNativeSeparators(prepared.templatePath)));
        return outcome(Kind::Written, messages, written.files);
    }

private:
    const ExportJob &m_job;
    std::unique_ptr<data::PatientDatabase> m_database;
    app::PatientReportSettings m_settings;
};

// What the workers hand to the calling thread.
class Board
{
public:
    explicit Board(qsizetype tasks) : m_outcomes(tasks) {}

    void put(int task, ExportOutcome outcome)
    {
        {
            std::lock_guard lock(m_mutex);
            m_outcomes[task] = std::move(outcome);
            ++m_finished;
        }
        m_changed.notify_one();
    }

    // Waits until more tasks have finished than `seen`; returns how many have.
    int waitBeyond(int seen)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished > seen; });
        return m_finished;
    }

    std::optional<ExportOutcome> take(int task)
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_outcomes[task], std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<std::optional<ExportOutcome>> m_outcomes;
    int m_finished = 0;
};

QString exceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"未知错误"_s;
    }
}

// The run's end at the first fault of the database itself (damaged, cut
// short, changed or unreadable meanwhile): every later patient would fail
// alike, so it is told once and the tasks not yet begun are left.
class DatabaseFault
{
public:
    explicit DatabaseFault(qsizetype tasks) : m_tasks(tasks) {}
    bool raised() const { return m_raised; }
    /// The messages of the task that met the fault: the fault for the first, none after.
    QStringList raise(const QString &text)
    {
        if (m_raised.exchange(true))
            return {};
        return {m_tasks > 1 ? text + u"导出就此停止，其余患者未导出。"_s : text};
    }

private:
    qsizetype m_tasks;
    std::atomic<bool> m_raised = false;
};

ExportOutcome runTask(PatientExporter &exporter, const ExportTask &task, Turn &turn, DatabaseFault &fault)
{
    try {
        return exporter.run(task, turn);
    } catch (const jet::DamagedFile &damage) {
        return outcome(Kind::Failed, fault.raise(damage.text()));
    } catch (...) {
        return outcome(Kind::Failed, {exceptionText(std::current_exception())});
    }
}

// A worker: takes the next task until none is left. A worker whose database
// cannot be read raises the fault.
void work(const ExportJob &job, const QList<ExportTask> &tasks, std::atomic<int> &next, NameTurns &turns, Board &board,
          DatabaseFault &fault)
{
    std::unique_ptr<PatientExporter> exporter;
    QString openError;
    try {
        exporter = std::make_unique<PatientExporter>(job);
    } catch (...) {
        openError = exceptionText(std::current_exception());
    }
    for (int task = next++; task < tasks.size(); task = next++) {
        Turn turn(turns, task);
        ExportOutcome result = outcome(Kind::Failed, {});
        if (!exporter)
            result.messages = fault.raise(openError);
        else if (!fault.raised())
            result = runTask(*exporter, tasks.at(task), turn, fault);
        board.put(task, std::move(result));
    }
}

// Qt's threads, not plain ones: fonts and text layout keep per-thread caches
// with timers, which only a QThread can hold. Waited for however the run ends.
class Workers
{
public:
    Workers() = default;
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;
    ~Workers()
    {
        for (const auto &thread : m_threads)
            thread->wait();
    }

    void start(std::function<void()> run)
    {
        m_threads.emplace_back(QThread::create(std::move(run)));
        m_threads.back()->start();
    }

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace

void runExportJob(const ExportJob &job, const QList<ExportTask> &tasks, const ExportListener &listener)
{
    const int total = int(tasks.size());
    NameTurns turns(job.format, tasks);
    Board board(total);
    std::atomic<int> next = 0;
    DatabaseFault fault(total);
    Workers workers;
    for (int i = 0; i < std::min(job.jobs, total); ++i)
        workers.start([&] { work(job, tasks, next, turns, board, fault); });
    // Outcomes are told in the order of the tasks, as soon as all before them are in.
    int told = 0;
    for (int finished = 0; told < total;) {
        finished = board.waitBeyond(finished);
        for (std::optional<ExportOutcome> o; told < total && (o = board.take(told)); ++told) {
            if (listener.outcome)
                listener.outcome(told, *o);
        }
        // Told after the outcomes, with those that ended since the wait: the last count
        // is always the whole.
        if (listener.finished)
            listener.finished(std::max(finished, told), total);
    }
}

} // namespace zedirezov::batch
