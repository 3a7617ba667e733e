#pragma once

#include <QString>

namespace zedirezov::dicom {

/// An exclusive lock on a folder itself, through a descriptor of the directory
/// (flock), so that runs writing into one File-set take turns and no lock file
/// is left in it. The system drops the lock when the process ends, however it
/// ends. On Windows there is no such lock: runs there do not take turns.
class FolderLock
{
public:
    /// Opens the folder; throws Failure when it cannot be opened.
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    /// Takes the lock if no other process holds it; false otherwise.
    bool tryLock();
    /// Takes the lock, waiting as long as another process holds it.
    void lock();

    /// Why the folder could not be locked (a file system that has no locks,
    /// such as some network shares): the run goes on without; empty otherwise.
    QString unlockedReason() const { return m_unlockedReason; }

private:
    QString m_folder;
    QString m_unlockedReason;
    int m_fd = -1;
};

} // namespace zedirezov::dicom
