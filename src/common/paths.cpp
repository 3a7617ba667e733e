/*
 * Maps Windows-style relative names onto a file system where case may count. resolveIn walks the
 * name from left to right and lets matchComponent look up each part in the folder matched so far.
 * The disc is read at each call and nothing is cached.
 */
#include "common/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zedirezov::paths {

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

// One component: the exact name when it exists, else the first entry that
// matches without regard to case (hidden entries included), else as written.
static QString matchComponent(const QString &parent, const QString &name)
{
    if (name == u"." || name == u"..")
        return name;
    // parent is empty or ends in "/", so plain joining gives the path.
    if (QFileInfo::exists(parent + name))
        return name;
    const QDir dir(parent.isEmpty() ? QStringLiteral(".") : parent);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    // The entries are sorted by name, so the choice stays the same when several differ only in
    // case.
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

QString resolveIn(const QString &folder, QStringView windowsRelative)
{
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    const QString relative = windowsRelative.toString();
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty())
            continue; // "a\\b" and a trailing "\" name no extra level
        // The matched spelling goes into the path, since the next part is looked up there:
        // "logo\a.bmp" may become "LOGO/" and then "LOGO/A.BMP".
        path += matchComponent(path, part);
        if (i + 1 < parts.size())
            path += u'/';
    }
    return path;
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool folderExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

} // namespace zedirezov::paths
