#pragma once

#include "data/connection/connection.h"

#include <QString>

#include <optional>

namespace zedirezov::data {

/// The connection string of `settings`: provider, data source and password,
/// joined as the workstation's programs wrote it.
QString composeConnectionString(const ConnectionSettings &settings);

/// Takes a connection string apart against its fixed pieces, so that a ';' or
/// '=' inside the path or the password does not break it; nullopt when it is
/// not of that form.
std::optional<ConnectionSettings> parseConnectionString(const QString &connectionString);

} // namespace zedirezov::data
