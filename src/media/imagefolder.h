#pragma once

#include "common/backupset.h"

#include <QString>

#include <functional>
#include <optional>

namespace zedirezov::media {

/// Reduces a stored workstation image path (backslashes, decoded text) to the
/// patient folder name: its last non-empty component, components separated by
/// runs of backslashes ("D:\1\21\P1203\" gives "P1203"). An empty or
/// all-backslash path gives an empty name.
QString reduceStoredImagePath(QStringView storedPath);

/// True when a reduced name is at most one path component on this system:
/// it holds no "/" and is not "." or "..". Any other name names no folder.
bool isSingleFolderName(QStringView name);

/// The prompt of the folder chooser that asks for the images root.
QString imageRootPrompt();

/// The dialogs that asking for the images root needs; the widgets library
/// supplies the real ones, tests their own.
struct ImageRootDialogs
{
    /// The folder chooser: (prompt, initial folder) -> chosen folder or empty text.
    std::function<QString(const QString &prompt, const QString &initialFolder)> chooseFolder;
    /// The warning after nothing was chosen.
    std::function<void()> warnNothingChosen;
};

/// Asks for the images root, starting at the set's parent folder. `root`
/// becomes the chosen folder; when nothing is chosen it stays and the warning
/// is shown.
void askImagesRoot(QString &root, const BackupSet &set, const ImageRootDialogs &dialogs);

/// The patient folder for the report pictures. Empty text when the stored
/// path is empty (no dialog) or its name names no folder; otherwise root +
/// separator + name, where root is the images root, or the chosen folder when
/// that is missing, or (nothing chosen) the missing images root itself.
QString resolveImageFolder(const QString &storedPath, const BackupSet &set, const ImageRootDialogs &dialogs);

/// resolveImageFolder() for a run without a window: a missing images root is a
/// Failure naming it instead of a question.
QString resolveImageFolderWithoutDialog(const QString &storedPath, const BackupSet &set);

/// The folder to fill the thumbnail strip with: none at all for an empty
/// stored path (the strip and the clips keep what they show); empty text when
/// the name names no folder (the strip empties as for a missing folder);
/// otherwise the same patient folder as resolveImageFolder().
std::optional<QString> imageFolderToShow(const QString &storedPath, const BackupSet &set,
                                         const ImageRootDialogs &dialogs);

} // namespace zedirezov::media
