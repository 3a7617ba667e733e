#pragma once

#include <QString>

#include <memory>

namespace zedirezov::jet {
class Database;
}

namespace zedirezov::data {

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
    /// Stores the connection string without trying anything.
    void setConnectionString(const QString &connectionString);
    /// Connects with the stored connection string (or disconnects). Throws
    /// Failure with the reader's text, or "Not a valid password.".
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
