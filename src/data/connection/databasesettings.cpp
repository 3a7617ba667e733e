#include "data/connection/databasesettings.h"

#include <QtGlobal>

namespace zedirezov::data {

QString databasePasswordSetting()
{
    // An empty value is a setting too (a set without a password); only an
    // unset variable falls back to the default.
    if (qEnvironmentVariableIsSet("ZEDIREZOV_DATABASE_PASSWORD"))
        return qEnvironmentVariable("ZEDIREZOV_DATABASE_PASSWORD");
    return QString::fromUtf16(kDefaultDatabasePassword);
}

} // namespace zedirezov::data
