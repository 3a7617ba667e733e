#pragma once

#include "data/connection/connection.h"
#include "data/connection/databasesettings.h"
#include "data/query/query.h"
#include "data/resultmodel.h"

#include <QObject>

namespace zedirezov::data {

/// The data module: the one connection to the backup database, the one
/// patient query over it and the result grid's model. Lives as long as the program.
class TDM : public QObject
{
    Q_OBJECT

public:
    explicit TDM(DatabaseSettings settings, QObject *parent = nullptr);

    /// Rebuilds the connection string and, when the database file exists, sets
    /// the connected state to `connect`. Throws Failure when connecting fails.
    void OpenDatabase(bool connect);
    /// The creation handler: OpenDatabase(true).
    void DataModuleCreate();

    const DatabaseSettings &settings() const { return m_settings; }
    /// A new database file (the "..." button); takes effect at the next OpenDatabase.
    void setDatabaseFile(const QString &databaseFile) { m_settings.DatabaseFile = databaseFile; }

    Connection Mconnect;
    Query Mqry;
    ResultModel MDC;

private:
    DatabaseSettings m_settings;
};

} // namespace zedirezov::data
