#include "outputfiles_p.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace zedirezov::report {

struct OutputFiles::File
{
    QString target;
    QTemporaryFile temporary; // beside the target, so that the rename stays on its disc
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
    file->temporary.setFileTemplate(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                    + QStringLiteral(".XXXXXX"));
    if (!target.absoluteDir().exists()) {
        *error = writeError(path, QStringLiteral("文件夹不存在"));
        return nullptr;
    }
    if (target.isDir() || !file->temporary.open()) {
        *error = writeError(path, target.isDir() ? QStringLiteral("已有同名文件夹") : file->temporary.errorString());
        return nullptr;
    }
    m_files.push_back(std::move(file));
    return &m_files.back()->temporary;
}

bool OutputFiles::closeLast(QString *error)
{
    if (m_files.empty() || !m_files.back()->temporary.isOpen())
        return true;
    File &last = *m_files.back();
    last.temporary.flush();
    const bool written = last.temporary.error() == QFileDevice::NoError;
    const QString why = last.temporary.errorString();
    last.temporary.close();
    if (!written || last.temporary.error() != QFileDevice::NoError) {
        *error = writeError(last.target, written ? last.temporary.errorString() : why);
        return false;
    }
    return true;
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
    if (info.exists() || !QDir().mkpath(folder)) {
        *error = writeError(folder, info.exists() ? QStringLiteral("已有同名文件") : QStringLiteral("不能建立文件夹"));
        return false;
    }
    m_madeFolders.append(outermost);
    return true;
}

bool OutputFiles::commit(QString *error)
{
    if (!closeLast(error)) {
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
