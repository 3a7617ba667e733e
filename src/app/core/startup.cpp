/*
 * Picks the backup set's folder: the program's own, unless the first argument names an existing
 * one.
 */
#include "app/core/startup.h"

#include "common/paths.h"

#include <QDir>
#include <QFileInfo>

namespace zedirezov::app {

static QString nativeFolder(const QString &folder)
{
    return paths::withTrailingSeparator(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

StartupFolder startupFolder(const QString &programFolder, const QStringList &arguments)
{
    StartupFolder result{nativeFolder(programFolder), {}};
    if (arguments.isEmpty())
        return result;
    // Further arguments are ignored. A relative path is resolved against the current directory,
    // not the program's folder.
    const QString given = arguments.first();
    if (paths::folderExists(given)) {
        result.folder = nativeFolder(given);
    } else {
        result.errorMessage =
            QStringLiteral("备份集文件夹 %1 不存在，将使用程序所在的文件夹。").arg(QDir::toNativeSeparators(given));
    }
    return result;
}

} // namespace zedirezov::app
