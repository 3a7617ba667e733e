#pragma once

// Copying a folder with everything under it, for tests that work on a copy of a
// backup set.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace zedirezov::testsupport {

/// Copies the folder from, hidden files and subfolders included, into to (made when missing).
inline bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace zedirezov::testsupport
