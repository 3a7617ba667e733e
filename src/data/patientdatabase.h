#pragma once

#include "data/connection/connection.h"
#include "data/query/query.h"
#include "data/resultmodel.h"

namespace zedirezov::data {

/// The backup database as the viewer uses it: the one connection to it, the
/// one patient query over that connection and the result grid's model over
/// the query. Lives as long as the program.
class PatientDatabase
{
public:
    explicit PatientDatabase(ConnectionSettings settings);
    PatientDatabase(const PatientDatabase &) = delete;
    PatientDatabase &operator=(const PatientDatabase &) = delete;

    /// Closes the query and the connection and, when the database file exists,
    /// connects to it if `connect` is set. A missing file is no failure: the
    /// connection stays closed. Throws Failure when connecting fails.
    void open(bool connect);
    /// What a search says while the connection is closed: the file and why
    /// (missing, not a regular file, the connecting failure's text).
    QString notConnectedText() const;

    const ConnectionSettings &settings() const { return m_settings; }
    /// A new database file; takes effect at the next open().
    void setDatabaseFile(const QString &databaseFile) { m_settings.databaseFile = databaseFile; }

    Connection &connection() { return m_connection; }
    const Connection &connection() const { return m_connection; }
    Query &query() { return m_query; }
    const Query &query() const { return m_query; }
    ResultModel &model() { return m_model; }
    const ResultModel &model() const { return m_model; }

private:
    ConnectionSettings m_settings;
    // The query reads through the connection and the model shows the query:
    // declared in that order, so that each goes before what it uses.
    Connection m_connection;
    Query m_query;
    ResultModel m_model;
    QString m_notConnectedReason; ///< why the last open() left no connection
};

/// The text for a database file that is missing or no regular file (a folder,
/// a fifo, a device, a dangling link), naming it.
QString missingDatabaseText(const QString &databaseFile);

} // namespace zedirezov::data
