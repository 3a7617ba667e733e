/*
 * Takes the connection, query and model from one database object at construction;
 * DataModuleCreate() later opens that database through OpenDatabase().
 */
#include "app/core/datamodule.h"

namespace zedirezov::app {

TDM::TDM(data::ConnectionSettings settings, QObject *parent)
    : QObject(parent),
      m_database(std::move(settings)),
      Mconnect(m_database.connection()),
      Mqry(m_database.query()),
      MDC(m_database.model())
{}

void TDM::OpenDatabase(bool connect)
{
    m_database.open(connect);
}

void TDM::DataModuleCreate()
{
    OpenDatabase(true);
}

} // namespace zedirezov::app
