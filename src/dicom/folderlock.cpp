/*
 * Locks the folder through a descriptor that the constructor opens and the destructor closes,
 * while the Windows branch does nothing and reports the lock as taken.
 */
#include "dicom/folderlock.h"

#include "common/failure.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

#ifndef Q_OS_WIN

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FolderLock::FolderLock(const QString &folder) : m_folder(folder)
{
    // flock belongs to the open directory, not to the process: without O_CLOEXEC a started program
    // would inherit it and could keep the folder locked.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        throw Failure(u"无法打开文件夹 %1：%2"_s.arg(QDir::toNativeSeparators(folder), systemError(errno)));
}

FolderLock::~FolderLock()
{
    ::close(m_fd); // drops the lock
}

bool FolderLock::tryLock()
{
    int status = 0;
    // EINTR means a signal cut the call short and tells nothing about the lock, so it is tried
    // again.
    do {
        status = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0 && errno == EWOULDBLOCK)
        return false;
    // Failures other than a held lock leave a reason and still return true.
    if (status != 0)
        m_unlockedReason = systemError(errno);
    return true;
}

void FolderLock::lock()
{
    int status = 0;
    do {
        status = ::flock(m_fd, LOCK_EX);
    } while (status != 0 && errno == EINTR);
    if (status != 0)
        m_unlockedReason = systemError(errno);
}

#else

FolderLock::FolderLock(const QString &folder) : m_folder(folder) {}

FolderLock::~FolderLock() = default;

bool FolderLock::tryLock()
{
    return true;
}

void FolderLock::lock() {}

#endif

} // namespace zedirezov::dicom
