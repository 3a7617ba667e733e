#include "outputfiles_p.h"

#include "report/export/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zedirezov::report {

namespace {

// What the writers write through: the temporary file, but a write the disc takes only part of
// (a full disc may do so and say nothing) is repeated until the disc refuses the rest, so
// that every writer (libtiff, the image writers) learns of the full disc and why.
class WholeWrites : public QIODevice
{
public:
    explicit WholeWrites(QFileDevice &file) : m_file(file) { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file.seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return m_file.read(data, maxSize); }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        errno = 0;
        while (done < size) {
            const qint64 n = m_file.write(data + done, size - done);
            if (n <= 0) {
                const int cause = errno ? errno : ENOSPC; // a flush of the file's buffer gives no text of its own
                setErrorString(qt_error_string(cause));
                return done > 0 ? done : -1;
            }
            done += n;
        }
        return done;
    }

private:
    QFileDevice &m_file;
};

// ".NAME.XXXXXX" beside the target, with NAME cut so that it fits wherever the target does.
QString temporaryTemplate(const QFileInfo &target)
{
    const QString suffix = QStringLiteral(".XXXXXX");
    return target.absolutePath() + QStringLiteral("/.")
        + cutToBytes(target.fileName(), kMaxFileNameBytes - 1 - suffix.size()) + suffix;
}

// Why the folder cannot hold the target's name; empty when it can. Asked before anything is
// written: the name would fail only at the rename, after the whole export.
QString nameTooLong(const QFileInfo &target)
{
    const qsizetype bytes = QFile::encodeName(target.fileName()).size();
    long most = kMaxFileNameBytes;
#ifdef Q_OS_UNIX
    // Each file system's own limit: FAT's 255 UTF-16 units allow more bytes than ext4's 255.
    if (const long limit = ::pathconf(QFile::encodeName(target.absolutePath()).constData(), _PC_NAME_MAX); limit > 0)
        most = limit;
#endif
    if (bytes <= most)
        return {};
    return QStringLiteral("文件名太长（%1 字节，此文件夹中的文件名最多 %2 字节）").arg(bytes).arg(most);
}

} // namespace

struct OutputFiles::File
{
    QString target;
    QTemporaryFile temporary; // beside the target, so that the rename stays on its disc
    std::unique_ptr<WholeWrites> device;
    bool placed = false;
};

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles()
{
    if (!m_committed)
        discard();
}

QString OutputFiles::writeError(const QString &path, const QString &why)
{
    return QStringLiteral("不能写入 %1: %2").arg(QDir::toNativeSeparators(path), why);
}

QIODevice *OutputFiles::open(const QString &path, QString *error)
{
    if (!closeLast(error))
        return nullptr;
    auto file = std::make_unique<File>();
    file->target = QFileInfo(path).absoluteFilePath();
    const QFileInfo target(file->target);
    file->temporary.setFileTemplate(temporaryTemplate(target));
    if (!target.absoluteDir().exists()) {
        *error = writeError(path, QStringLiteral("文件夹不存在"));
        return nullptr;
    }
    if (const QString tooLong = nameTooLong(target); !tooLong.isEmpty()) {
        *error = writeError(path, tooLong);
        return nullptr;
    }
    if (target.isDir() || !file->temporary.open()) {
        *error = writeError(path, target.isDir() ? QStringLiteral("已有同名文件夹") : file->temporary.errorString());
        return nullptr;
    }
    file->device = std::make_unique<WholeWrites>(file->temporary);
    m_files.push_back(std::move(file));
    return m_files.back()->device.get();
}

bool OutputFiles::write(QIODevice *file, const QByteArray &bytes, QString *error)
{
    if (file->write(bytes) == bytes.size())
        return true;
    *error = writeError(m_files.empty() ? QString() : m_files.back()->target, file->errorString());
    return false;
}

QString OutputFiles::reason(QIODevice *file, const QString &writers)
{
    // The disc's reason ("no space left") before the writer's ("write error at scanline").
    const QString disc = file->errorString();
    if (!disc.isEmpty() && disc != QStringLiteral("Unknown error"))
        return disc;
    return writers.isEmpty() ? disc : writers;
}

bool OutputFiles::closeLast(QString *error)
{
    if (m_files.empty() || !m_files.back()->temporary.isOpen())
        return true;
    File &last = *m_files.back();
    QString why;
    if (!last.temporary.flush() || last.temporary.error() != QFileDevice::NoError)
        why = last.temporary.errorString();
#ifdef Q_OS_LINUX
    else // the disc starts writing it while the next file is made; commit() waits for it
        ::sync_file_range(last.temporary.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    last.temporary.close();
    if (why.isEmpty() && last.temporary.error() != QFileDevice::NoError)
        why = last.temporary.errorString();
    if (why.isEmpty())
        return true;
    *error = writeError(last.target, why);
    return false;
}

bool OutputFiles::makeFolder(const QString &folder, QString *error)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // The outermost folder that is missing is the one to remove again.
    QString outermost = info.absoluteFilePath();
    for (QFileInfo up(info.absolutePath()); !up.exists() && !up.isRoot(); up = QFileInfo(up.absolutePath()))
        outermost = up.absoluteFilePath();
    const QString refused = info.exists() ? QStringLiteral("已有同名文件") : nameTooLong(info);
    if (!refused.isEmpty() || !QDir().mkpath(folder)) {
        *error = writeError(folder, refused.isEmpty() ? QStringLiteral("不能建立文件夹") : refused);
        return false;
    }
    m_madeFolders.append(outermost);
    return true;
}

bool OutputFiles::synced(QString *error) const
{
#ifdef Q_OS_UNIX
    // Each file's data on the disc before any is renamed into place, so that after a crash a file
    // is there whole or not at all. Some discs (network, quotas) refuse data only here.
    for (const auto &file : m_files) {
        const int fd = ::open(QFile::encodeName(file->temporary.fileName()).constData(), O_RDONLY | O_CLOEXEC);
#ifdef Q_OS_LINUX
        const bool done = fd >= 0 && ::fdatasync(fd) == 0;
#else
        const bool done = fd >= 0 && ::fsync(fd) == 0;
#endif
        const int cause = errno;
        if (fd >= 0)
            ::close(fd);
        if (!done) {
            *error = writeError(file->target, qt_error_string(cause));
            return false;
        }
    }
#else
    Q_UNUSED(error);
#endif
    return true;
}

bool OutputFiles::commit(QString *error)
{
    if (!closeLast(error) || !synced(error)) {
        discard();
        return false;
    }
    for (const auto &file : m_files) {
        // A temporary file is the owner's alone; the export is as readable as a file saved anew,
        // or as the file it replaces.
        const QFileInfo old(file->target);
        file->temporary.setPermissions(old.exists() ? old.permissions()
                                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                               | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
        std::error_code failed;
        // Replaces an existing file in one step (a rename over it), on Windows too.
        std::filesystem::rename(std::filesystem::path(file->temporary.fileName().toStdU16String()),
                                std::filesystem::path(file->target.toStdU16String()), failed);
        if (failed) {
            *error = writeError(file->target, QString::fromLocal8Bit(failed.message()));
            discard();
            return false;
        }
        file->placed = true;
        file->temporary.setAutoRemove(false);
    }
    m_committed = true;
    return true;
}

void OutputFiles::discard()
{
    for (const auto &file : m_files) {
        // A file already renamed into place was complete, but is one of a set that is not.
        if (file->placed)
            QFile::remove(file->target);
    }
    m_files.clear(); // the temporary files remove themselves
    for (const QString &folder : std::as_const(m_madeFolders))
        QDir(folder).removeRecursively();
    m_madeFolders.clear();
}

QStringList OutputFiles::paths() const
{
    QStringList out;
    for (const auto &file : m_files)
        out.append(file->target);
    return out;
}

} // namespace zedirezov::report
