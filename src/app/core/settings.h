#pragma once

#include "common/backupset.h"

#include <QString>

namespace zedirezov::app {

/// The program-wide settings, fixed once while the main window is created and
/// read by the rest of the program as plain values.
struct Settings
{
    BackupSet backupSet;      ///< the folder every file of the set is found in
    QString DatabaseFile;     ///< the backup database; the "..." button replaces it
    QString HospitalName;     ///< for the report
    QString LogoFile;         ///< full path of the report's logo picture
    QString ExportFileName;   ///< base name of exported report files; set by the filling
    bool RichWysiwyg = false; ///< copied into the report's rich-text objects

    /// The backup set's folder, native, ending in a separator.
    QString ExeDir() const { return backupSet.folder(); }
};

inline constexpr char16_t kDefaultHospitalName[] = u"医院名称";
inline constexpr char16_t kDefaultLogo[] = u"cross.bmp";

/// Reads the settings of a backup set: "dir.fy" beside it and the keys
/// "hostname" and "cross" of section "autorun" in its "Autorun.inf".
Settings readSettings(const BackupSet &backupSet);

} // namespace zedirezov::app
