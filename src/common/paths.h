#pragma once

#include <QString>

namespace zedirezov::paths {

/// `folder` with one native separator at its end ("/" stays "/").
QString withTrailingSeparator(const QString &folder);

/// Resolves a backup-set-relative name written Windows-style ("reportformat\a4p1.fr3",
/// "logo\a.bmp", "病人图像") inside `folder`. Each component is taken as it is when
/// it exists, otherwise matched without regard to case against the folder's entries,
/// as Windows would find it on a disc mounted with upper-case names (DIR.FY). An
/// unmatched component is kept as written, so the result names nothing. An empty
/// name gives `folder` itself. The result uses "/" and is absolute when `folder` is.
QString resolveIn(const QString &folder, QStringView windowsRelative);

/// True only for an existing file; a folder of that name does not count.
bool fileExists(const QString &path);

/// True only for an existing folder.
bool folderExists(const QString &path);

} // namespace zedirezov::paths
