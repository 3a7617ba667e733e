#pragma once

#include <QString>

#include <memory>

namespace zedirezov::jet {
class Database;
}

namespace zedirezov::data {

/// What a connection opens. The reader opens the file read-only and shares it
/// with any other program, reading or writing: there is no other access mode.
struct ConnectionSettings
{
    QString databaseFile; ///< the database file, exactly as given
    QString password;     ///< its database password; never logged or shown
};

/// The connection to the backup database (the data module's `Mconnect`).
/// Read-only, sharing the file with any other program.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Disconnects; nothing happens when not connected.
    void close();
    /// Connects to `settings`' database file, closing the connection open
    /// before. Throws Failure with the reader's text, or "Not a valid
    /// password."; stays unconnected then.
    void open(const ConnectionSettings &settings);

    // The connection as the workstation's programs set it: a connection string.
    /// Stores the connection string without trying anything.
    void setConnectionString(const QString &connectionString);
    /// Connects with the stored connection string unless connected (or
    /// disconnects). Throws as open() does, or for a string not of the form
    /// composeConnectionString() makes.
    void setConnected(bool connected);
    /// True only after a successful connect.
    bool isConnected() const { return m_database != nullptr; }

    /// The open database; nullptr when not connected.
    const jet::Database *database() const { return m_database.get(); }
    /// The connected file (no password); empty when not connected.
    QString databaseFile() const { return m_databaseFile; }

private:
    // The connection string holds the password: it stays in this object only.
    QString m_connectionString;
    QString m_databaseFile;
    std::unique_ptr<jet::Database> m_database;
};

} // namespace zedirezov::data
