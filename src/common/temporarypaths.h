#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace zedirezov {

/// The temporary files and folders this process makes, removed should SIGINT,
/// SIGTERM or SIGHUP end it: a run that is stopped leaves none of them behind.
namespace temporarypaths {

/// Notes a path before it is made. Once a signal is ending the process, this
/// waits for the end, so that nothing is made that the removal misses.
void add(const QString &path);

/// Notes a folder about to be made that is to go only while it holds nothing.
void addFolderWhileEmpty(const QString &path);

/// Forgets a path once it is gone, renamed into place or, for a folder noted
/// while empty, holds what it was made for.
void forget(const QString &path);

/// Notes a child process that writes into a noted path: on a signal it is
/// killed, and gone, before the paths are removed, so that it makes none of
/// them again. Forget it once it has ended.
void addProcess(qint64 pid);
void forgetProcess(qint64 pid);

/// Blocks SIGINT, SIGTERM and SIGHUP in this thread and every thread started
/// after it, and starts a thread that waits for them: on one, it removes every
/// noted path (a folder with what it holds) and ends the process by the same
/// signal, so a shell sees status 130, 143 or 129. Call first in main, before any thread
/// starts. A signal the process was started ignoring stays ignored. Does
/// nothing on Windows.
void removeOnSignals();

} // namespace temporarypaths

/// A folder of the process's own in the system's temporary folder, named after
/// the application ("zedirezov-batch-XXXXXX"), removed with what it holds when
/// this goes or one of those signals ends the process.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    bool isValid() const;
    QString path() const;
    QString errorString() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace zedirezov
