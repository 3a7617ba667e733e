/*
 * Reads and writes the disc's files whole and checks that their names fit Level 1. A write goes to
 * a ".part" name beside the target and is renamed at the end, so the final name does not show a
 * half-written file. The part is registered with temporarypaths for as long as it may exist, and
 * is removed and forgotten when a step fails. Failures leave as a Failure.
 */
#include "disc/discfiles.h"

#include "common/failure.h"
#include "common/regularfile.h"
#include "common/temporarypaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

bool isLevel1Path(const QString &relativePath)
{
    static const QRegularExpression folder(u"^[A-Z0-9_]{1,8}$"_s);
    static const QRegularExpression file(u"^[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{1,3})?$"_s);
    // WEBDATA/STYLE.CSS gives two parts: WEBDATA is matched as a folder, STYLE.CSS as the file. An
    // empty path still gives one empty part, so last() is valid, and the file pattern rejects it.
    const QStringList parts = relativePath.split(u'/');
    if (parts.size() > 8)
        return false;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!folder.match(parts.at(i)).hasMatch())
            return false;
    }
    return file.match(parts.last()).hasMatch();
}

namespace {

void makeFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Failure(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(folder)));
}

void placePart(const QString &part, const QString &path)
{
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        // Taken before the clean-up below, whose own system calls may overwrite errno.
        const QString reason = qt_error_string(errno);
        QFile::remove(part);
        temporarypaths::forget(part);
        throw Failure(
            u"无法将 %1 改名为 %2：%3"_s.arg(QDir::toNativeSeparators(part), QDir::toNativeSeparators(path), reason));
    }
    temporarypaths::forget(part);
}

} // namespace

void writeDiscFile(const QString &path, const QByteArray &bytes)
{
    makeFolderOf(path);
    const QString part = path + u".part"_s;
    // Registered before the file is opened, so the part does not exist unregistered.
    temporarypaths::add(part);
    QFile file(part);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
    // Read before close(), which can reset the file's error.
    const QString reason = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(part);
        temporarypaths::forget(part);
        throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
    }
    placePart(part, path);
}

QByteArray readSourceFile(const QString &path)
{
    QByteArray bytes;
    QString reason;
    // A disc file is under 4 GiB; a still or a report picture far less.
    if (!files::readRegularFile(path, qint64(1) << 31, &bytes, &reason))
        throw Failure(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
    return bytes;
}

QByteArray copyDiscFile(const QString &from, const QString &to)
{
    const QByteArray bytes = readSourceFile(from);
    writeDiscFile(to, bytes);
    return bytes;
}

} // namespace zedirezov::disc
