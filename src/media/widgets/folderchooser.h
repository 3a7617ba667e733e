#pragma once

#include "media/imagefolder.h"

#include <QString>

namespace zedirezov::mediawidgets {

/// The folder chooser: shows `prompt`, starts at `initialFolder`, offers only
/// folders, has no owner window. Returns the chosen folder (native) or empty
/// text when cancelled.
QString chooseFolder(const QString &prompt, const QString &initialFolder);

/// The warning "你没有选取任何目录！" captioned "WARNING": one OK button, no icon.
void warnNoFolderChosen();

/// The folder chooser and the warning, for asking for the images root.
media::ImageRootDialogs imageRootDialogs();

/// The folder chooser by the name the image folder resolution knows it by.
inline QString BrowseForFolder(const QString &prompt, const QString &initialFolder)
{
    return chooseFolder(prompt, initialFolder);
}

} // namespace zedirezov::mediawidgets
