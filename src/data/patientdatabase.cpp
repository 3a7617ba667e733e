#include "data/patientdatabase.h"

#include "common/paths.h"

namespace zedirezov::data {

PatientDatabase::PatientDatabase(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_query(&m_connection), m_model(&m_query)
{
}

void PatientDatabase::open(bool connect)
{
    // The query reads through the connection: it cannot outlive it.
    m_query.close();
    m_connection.close();
    if (connect && paths::fileExists(m_settings.databaseFile))
        m_connection.open(m_settings);
}

} // namespace zedirezov::data
