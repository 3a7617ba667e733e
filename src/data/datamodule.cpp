/*
 * Runs the reopening sequence for the backup database: query closed before connection, connection
 * string rebuilt from the current settings, then the connect.
 */
#include "data/datamodule.h"

#include "common/paths.h"
#include "data/connection/connectionstring.h"

namespace zedirezov::data {

TDM::TDM(DatabaseSettings settings, QObject *parent)
    : QObject(parent), Mqry(&Mconnect), MDC(&Mqry), m_settings(std::move(settings))
{
}

void TDM::OpenDatabase(bool connect)
{
    // The query reads through the connection: it cannot outlive it.
    Mqry.close();
    Mconnect.close();
    Mconnect.setConnectionString(composeConnectionString(m_settings.DatabaseFile, m_settings.DatabasePassword));
    // A missing file raises no error: the connection just stays closed.
    if (paths::fileExists(m_settings.DatabaseFile))
        Mconnect.setConnected(connect);
}

void TDM::DataModuleCreate()
{
    OpenDatabase(true);
}

} // namespace zedirezov::data
