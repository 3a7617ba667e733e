#pragma once

#include <QString>
#include <QStringList>

namespace zedirezov::app {

/// Where the backup set is, from the program's own folder and its arguments.
struct StartupFolder
{
    QString folder;       ///< native, ending in a separator
    QString errorMessage; ///< set when a given folder does not exist
};

/// With no argument the backup set is the program's own folder; with one, that
/// folder. A given folder that does not exist falls back to the program's
/// folder and says so in `errorMessage`.
StartupFolder startupFolder(const QString &programFolder, const QStringList &arguments);

} // namespace zedirezov::app
