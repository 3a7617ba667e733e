#include "data/connection/connection.h"

#include "common/failure.h"
#include "data/connection/connectionstring.h"
#include "data/jet/jetdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::close()
{
    m_database.reset();
    m_databaseFile.clear();
}

void Connection::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

void Connection::setConnected(bool connected)
{
    if (!connected) {
        close();
        return;
    }
    if (isConnected())
        return;
    const auto settings = parseConnectionString(m_connectionString);
    if (!settings) // never quote the string: it holds the password
        throw Failure(u"数据库的连接字符串无效。"_s);
    open(*settings);
}

void Connection::open(const ConnectionSettings &settings)
{
    close();
    auto database = jet::Database::open(settings.databaseFile);
    // Jet checks the password only when the file has one: a file without a
    // password opens whatever password is given.
    const QString stored = database->password();
    if (!stored.isEmpty() && stored != settings.password)
        throw Failure(u"数据库密码不正确。"_s);
    m_database = std::move(database);
    m_databaseFile = settings.databaseFile;
}

} // namespace zedirezov::data
