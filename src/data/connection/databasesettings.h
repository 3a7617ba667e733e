#pragma once

#include <QString>

namespace zedirezov::data {

/// The password the workstation protects its backup databases with.
inline constexpr char16_t kDefaultDatabasePassword[] = u"5170264";

/// The database password setting: ZEDIREZOV_DATABASE_PASSWORD when set, else the default.
QString databasePasswordSetting();

} // namespace zedirezov::data
