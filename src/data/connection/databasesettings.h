#pragma once

#include <QString>

namespace zedirezov::data {

/// The password the workstation protects its backup databases with.
inline constexpr char16_t kDefaultDatabasePassword[] = u"5170264";

/// What the patient database needs to open the backup database.
struct DatabaseSettings
{
    QString DatabaseFile;     ///< full path of the backup database
    QString DatabasePassword; ///< its database password; never logged or shown
};

/// The database password setting: ZEDIREZOV_DATABASE_PASSWORD when set, else the default.
QString databasePasswordSetting();

} // namespace zedirezov::data
