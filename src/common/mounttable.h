#pragma once

#include <QByteArray>
#include <QString>

namespace zedirezov::files {

/// The type of the file system that `path` lies on ("ext4", "vfat", "cifs"…), as the mount table
/// `mounts` (the text of /proc/self/mounts) gives it: the mount with the longest mount point that
/// holds the path, the last one mounted there. Empty when no mount holds it. `path` is absolute,
/// its links resolved.
QString fileSystemTypeIn(const QString &path, const QByteArray &mounts);

/// True when the folder (or, while it does not exist, its nearest existing parent) lies on a file
/// system that holds only names that FAT, exFAT, NTFS and Windows shares hold: vfat, msdos, exfat,
/// cifs, smb3, ntfs, ntfs3, a fuseblk mount (NTFS or exFAT through FUSE), or FUSE's FAT, exFAT
/// and NTFS drivers on an image. Linux's mount table is read; false where there is none.
bool holdsOnlyPortableNames(const QString &folder);

} // namespace zedirezov::files
