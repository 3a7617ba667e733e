/*
 * Derives the paths of a backup set from its one stored folder. Names go through paths::resolveIn
 * at each call, so a file that appears or is renamed later is found without a new object.
 */
#include "common/backupset.h"

#include "common/paths.h"

#include <QDir>

namespace zedirezov {

// An empty folder stays empty: a separator added to it would make it the root.
BackupSet::BackupSet(const QString &folder)
    : m_folder(folder.isEmpty() ? QString() : paths::withTrailingSeparator(QDir::toNativeSeparators(folder)))
{}

QString BackupSet::file(QStringView windowsRelative) const
{
    return QDir::toNativeSeparators(paths::resolveIn(m_folder, windowsRelative));
}

QString BackupSet::databaseFile() const
{
    return file(u"dir.fy");
}

QString BackupSet::settingsFile() const
{
    return file(u"Autorun.inf");
}

QString BackupSet::imagesRoot() const
{
    return file(u"病人图像");
}

QString BackupSet::templateFolder() const
{
    return paths::withTrailingSeparator(file(u"reportformat"));
}

QString BackupSet::parentFolder() const
{
    QDir dir(m_folder);
    if (!dir.cdUp())
        return m_folder;
    return paths::withTrailingSeparator(QDir::toNativeSeparators(dir.absolutePath()));
}

} // namespace zedirezov
