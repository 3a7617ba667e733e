#include "common/temporarypaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace zedirezov {

namespace {

// Taken for good by the thread that ends the process: whoever would note a
// path after that waits until the process is gone, so nothing is made that
// the removal misses.
// Never destroyed: a signal may come while the process returns from main.
std::mutex &pathsMutex = *new std::mutex;
QStringList &notedPaths = *new QStringList;
QStringList &notedEmptyFolders = *new QStringList; // deepest last
QList<qint64> &notedProcesses = *new QList<qint64>;

// Other threads may still be writing into the folder: renamed first, it takes
// no file more under its name, and what they have open goes with it.
void removeFolder(const QString &path)
{
    const QString away = path + u".removed"_s;
    QDir(away).removeRecursively();
    const QString removed = QDir(path).rename(path, away) ? away : path;
    // A file whose opening was under way as it was renamed lands after the
    // first pass: a few more catch it.
    for (int pass = 0; pass < 5 && !QDir(removed).removeRecursively(); ++pass)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

#ifndef Q_OS_WIN
// A process killed is gone once it is no more, or a zombie: it writes nothing more.
bool isGone(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

void killNotedProcesses()
{
    for (const qint64 pid : std::as_const(notedProcesses))
        ::kill(pid_t(pid), SIGKILL);
    for (const qint64 pid : std::as_const(notedProcesses)) {
        for (int wait = 0; wait < 2000 && !isGone(pid); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
#endif

void removeNoted()
{
    for (const QString &path : std::as_const(notedPaths)) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            removeFolder(path);
        else
            QFile::remove(path);
    }
    for (auto it = notedEmptyFolders.crbegin(); it != notedEmptyFolders.crend(); ++it)
        QDir().rmdir(*it);
}

#ifndef Q_OS_WIN

// SIGINT, SIGTERM and SIGHUP (a terminal closed), but not one the process
// was started ignoring (as nohup or a shell's background job starts it).
bool handledSignals(sigset_t &set)
{
    sigemptyset(&set);
    bool any = false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&set, signal);
            any = true;
        }
    }
    return any;
}

[[noreturn]] void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal); // only should the signal not end the process
}

void waitForSignal(sigset_t set)
{
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {}
    pathsMutex.lock(); // never unlocked: the process ends here
    killNotedProcesses();
    removeNoted();
    // A thread that noted a path just before may make it only now (noted, then
    // made): once more, after a moment in which every such making is done and
    // the next noting waits on the list for good.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    removeNoted();
    endBySignal(signal);
}

#endif

} // namespace

namespace temporarypaths {

void add(const QString &path)
{
    const std::lock_guard<std::mutex> lock(pathsMutex);
    notedPaths.append(path);
}

void addFolderWhileEmpty(const QString &path)
{
    const std::lock_guard<std::mutex> lock(pathsMutex);
    notedEmptyFolders.append(path);
}

void addProcess(qint64 pid)
{
    const std::lock_guard<std::mutex> lock(pathsMutex);
    notedProcesses.append(pid);
}

void forgetProcess(qint64 pid)
{
    const std::lock_guard<std::mutex> lock(pathsMutex);
    notedProcesses.removeOne(pid);
}

void forget(const QString &path)
{
    const std::lock_guard<std::mutex> lock(pathsMutex);
    notedPaths.removeOne(path);
    notedEmptyFolders.removeOne(path);
}

void removeOnSignals()
{
#ifndef Q_OS_WIN
    sigset_t set;
    if (!handledSignals(set))
        return;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(waitForSignal, set).detach();
#endif
}

} // namespace temporarypaths

TemporaryFolder::TemporaryFolder()
{
    // Made while the list is held, so that a signal finds it noted or not yet made.
    const std::lock_guard<std::mutex> lock(pathsMutex);
    m_dir = std::make_unique<QTemporaryDir>();
    if (m_dir->isValid())
        notedPaths.append(m_dir->path());
}

TemporaryFolder::~TemporaryFolder()
{
    if (m_dir->isValid()) {
        const QString path = m_dir->path();
        m_dir->remove(); // before it is forgotten: a signal meanwhile removes it too
        temporarypaths::forget(path);
    }
}

bool TemporaryFolder::isValid() const
{
    return m_dir->isValid();
}

QString TemporaryFolder::path() const
{
    return m_dir->path();
}

QString TemporaryFolder::errorString() const
{
    return m_dir->errorString();
}

} // namespace zedirezov
