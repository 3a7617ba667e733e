#include "data/connection/connectionstring.h"

namespace zedirezov::data {

namespace {

constexpr QStringView kProviderPiece = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr QStringView kPasswordPiece = u";Persist Security Info=False;Jet OLEDB:Database Password=";

} // namespace

QString composeConnectionString(const ConnectionSettings &settings)
{
    return kProviderPiece.toString() + settings.databaseFile + kPasswordPiece.toString() + settings.password;
}

std::optional<ConnectionSettings> parseConnectionString(const QString &connectionString)
{
    if (!connectionString.startsWith(kProviderPiece))
        return std::nullopt;
    // The path ends at the first password piece: the password is a setting and
    // may hold anything, that piece included.
    const qsizetype cut = connectionString.indexOf(kPasswordPiece, kProviderPiece.size());
    if (cut < 0)
        return std::nullopt;
    ConnectionSettings settings;
    settings.databaseFile = connectionString.mid(kProviderPiece.size(), cut - kProviderPiece.size());
    settings.password = connectionString.mid(cut + kPasswordPiece.size());
    return settings;
}

} // namespace zedirezov::data
