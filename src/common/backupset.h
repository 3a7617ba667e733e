#pragma once

#include <QString>

namespace zedirezov {

/// The backup-set folder: the one value from which every file of the set is
/// found. At start-up it is the program's folder, or the folder given on the
/// command line; the "..." button may move it to a chosen database's folder.
class BackupSet
{
public:
    BackupSet() = default;
    /// `folder` is a native path; it is kept with a final separator.
    explicit BackupSet(const QString &folder);

    /// The folder, native, ending in a separator (ExeDir).
    QString folder() const { return m_folder; }
    bool isEmpty() const { return m_folder.isEmpty(); }

    /// A file of the set named Windows-style, found without regard to case.
    QString file(QStringView windowsRelative) const;

    QString databaseFile() const;   ///< "dir.fy"
    QString settingsFile() const;   ///< "Autorun.inf"
    QString imagesRoot() const;     ///< "病人图像"
    QString templateFolder() const; ///< "reportformat", with a final separator

    /// The parent of the set's folder, for the folder chooser's start: the
    /// folder without its last component, ending in a separator; a root stays.
    QString parentFolder() const;

private:
    QString m_folder;
};

} // namespace zedirezov
