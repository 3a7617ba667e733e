#include "data/patientdatabase.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/regularfile.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace zedirezov::data {

PatientDatabase::PatientDatabase(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_query(&m_connection), m_model(&m_query)
{}

void PatientDatabase::open(bool connect)
{
    // The query reads through the connection: it cannot outlive it.
    m_query.close();
    m_connection.close();
    m_notConnectedReason.clear();
    if (!connect)
        return;
    if (!paths::fileExists(m_settings.databaseFile)) {
        m_notConnectedReason = missingDatabaseText(m_settings.databaseFile);
        return;
    }
    try {
        m_connection.open(m_settings);
    } catch (const Failure &failure) {
        m_notConnectedReason = failure.text(); // the provider's text, never the password
        // Passed on so that the caller learns of the failure at once, while the reason kept above
        // still answers later calls of notConnectedText().
        throw;
    }
}

QString PatientDatabase::notConnectedText() const
{
    const QString file = QDir::toNativeSeparators(m_settings.databaseFile);
    // No reason is kept when open() was told not to connect or has not run yet.
    if (m_notConnectedReason.isEmpty())
        return u"未连接数据库文件 %1，无法查询。"_s.arg(file);
    // Most reasons name the file already; the provider's own texts do not.
    if (m_notConnectedReason.contains(file))
        return u"未连接数据库，无法查询：%1"_s.arg(m_notConnectedReason);
    return u"未连接数据库文件 %1，无法查询：%2"_s.arg(file, m_notConnectedReason);
}

QString missingDatabaseText(const QString &databaseFile)
{
    const QString file = QDir::toNativeSeparators(databaseFile);
    const QString reason = files::notRegularReason(databaseFile);
    if (reason.isEmpty() || reason == u"不存在")
        return u"数据库文件 %1 不存在。"_s.arg(file);
    return u"数据库文件 %1 %2。"_s.arg(file, reason);
}

} // namespace zedirezov::data
