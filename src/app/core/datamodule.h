#pragma once

#include "data/patientdatabase.h"

#include <QObject>

namespace zedirezov::app {

/// The data module: the viewer's patient database under the names the main
/// window and the report know, `Mconnect`, `Mqry` and `MDC`. Lives as long as
/// the program.
class TDM : public QObject
{
    Q_OBJECT

public:
    explicit TDM(data::ConnectionSettings settings, QObject *parent = nullptr);

    /// Rebuilds the connection and, when the database file exists, sets the
    /// connected state to `connect`. Throws Failure when connecting fails.
    void OpenDatabase(bool connect);
    /// The creation handler: OpenDatabase(true).
    void DataModuleCreate();

    const data::ConnectionSettings &settings() const { return m_database.settings(); }
    /// A new database file (the "..." button); takes effect at the next OpenDatabase.
    void setDatabaseFile(const QString &databaseFile) { m_database.setDatabaseFile(databaseFile); }

    data::PatientDatabase &database() { return m_database; }

private:
    data::PatientDatabase m_database; // before the names below, which refer into it

public:
    data::Connection &Mconnect;
    data::Query &Mqry;
    data::ResultModel &MDC;
};

} // namespace zedirezov::app
