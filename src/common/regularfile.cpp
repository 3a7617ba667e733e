#include "common/regularfile.h"

#include "common/localpath.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zedirezov::files {

namespace {

QString reasonOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"是文件夹，不是文件"_s;
    if (S_ISFIFO(mode))
        return u"是管道，不是普通文件"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"是设备，不是普通文件"_s;
    if (S_ISSOCK(mode))
        return u"是套接字，不是普通文件"_s;
    return S_ISREG(mode) ? QString() : u"不是普通文件"_s;
}

QString reasonOfErrno(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return u"不存在"_s;
    if (error == EACCES || error == EPERM)
        return u"没有读取权限"_s;
    return QString::fromLocal8Bit(std::strerror(error));
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

bool isRegularFile(const QString &path)
{
    return !path.isEmpty() && notRegularReason(path).isEmpty();
}

QString notRegularReason(const QString &path)
{
    if (path.isEmpty())
        return u"不存在"_s;
    struct stat st
    {};
    // stat() follows a link to its end: a link counts as what it points to.
    if (::stat(encodeLocalPath(path).constData(), &st) != 0)
        return reasonOfErrno(errno);
    return reasonOfMode(st.st_mode);
}

bool openRegularFile(QFile &file, const QString &path, QString *reason)
{
    if (path.isEmpty()) {
        setReason(reason, u"不存在"_s);
        return false;
    }
    // O_NONBLOCK: opening a fifo must not wait for a writer; it is refused below.
    const int fd = ::open(encodeLocalPath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A socket refuses to open at all: say what it is rather than ENXIO.
        const QString what = notRegularReason(path);
        setReason(reason, what.isEmpty() ? reasonOfErrno(error) : what);
        return false;
    }
    struct stat st
    {};
    const QString why = ::fstat(fd, &st) != 0 ? reasonOfErrno(errno) : reasonOfMode(st.st_mode);
    if (!why.isEmpty()) {
        ::close(fd);
        setReason(reason, why);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setReason(reason, file.errorString());
        return false;
    }
    return true;
}

bool readRegularFile(const QString &path, qint64 limit, QByteArray *bytes, QString *reason)
{
    QFile file;
    if (!openRegularFile(file, path, reason))
        return false;
    if (file.size() > limit) {
        setReason(reason, u"太大（%1 字节）"_s.arg(file.size()));
        return false;
    }
    // read(limit) would reserve the whole limit first; the size is known here.
    *bytes = file.readAll();
    return true;
}

} // namespace zedirezov::files
