#pragma once

#include <QString>

#include <optional>

namespace zedirezov::data {

/// The two parts of a connection string that the connection uses.
struct ConnectionTarget
{
    QString dataSource; ///< the database file, exactly as given
    QString password;
};

/// The connection string: provider, data source and password, joined as the
/// workstation's programs wrote it.
QString composeConnectionString(const QString &databaseFile, const QString &password);

/// Takes a connection string apart against its fixed pieces, so that a ';' or
/// '=' inside the path or the password does not break it; nullopt when it is
/// not of that form.
std::optional<ConnectionTarget> parseConnectionString(const QString &connectionString);

} // namespace zedirezov::data
