#include "app/core/settings.h"

#include "app/core/profilefile.h"

namespace zedirezov::app {

Settings readSettings(const BackupSet &backupSet)
{
    Settings s;
    s.backupSet = backupSet;
    s.DatabaseFile = backupSet.databaseFile();
    const ProfileFile profile(backupSet.settingsFile());
    s.HospitalName = profile.value(u"autorun", u"hostname", QString::fromUtf16(kDefaultHospitalName));
    // The value is always taken as relative to the set, even when it looks
    // like a full path: such a path then names nothing and no logo is drawn.
    const QString cross = profile.value(u"autorun", u"cross", QString::fromUtf16(kDefaultLogo));
    s.LogoFile = backupSet.file(cross);
    return s;
}

} // namespace zedirezov::app
