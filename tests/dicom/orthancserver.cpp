/*
 * Runs an Orthanc server for the tests, with its configuration, storage and log in the folder
 * given. The constructor only keeps its arguments; start() picks two ports, writes the
 * configuration, launches the program and polls it through get() until it answers. get() needs
 * those ports, so it is of use only after start(). The destructor shuts the server down and waits
 * for it.
 */
#include "orthancserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

OrthancServer::OrthancServer(const QString &folder, const QJsonObject &settings)
    : m_folder(folder), m_settings(settings)
{}

OrthancServer::~OrthancServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Orthanc gets 30 seconds to shut down in order before it is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString OrthancServer::program()
{
    QString path = QStandardPaths::findExecutable(u"Orthanc"_s);
    // Searched again because the sbin folders are often not on an ordinary user's PATH. The result
    // is empty when neither search finds the program.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(u"Orthanc"_s, {u"/usr/sbin"_s, u"/usr/local/sbin"_s});
    return path;
}

quint16 OrthancServer::freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose an unused one. The listener closes on return, so the number is
    // not reserved and should be used soon; 0 means listening failed.
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

bool OrthancServer::start(QString *problem)
{
    m_httpPort = freePort();
    m_dicomPort = freePort();
    const QString storage = QDir(m_folder).filePath(u"storage"_s);
    QDir().mkpath(storage);
    QJsonObject config{
        {u"Name"_s, u"zedirezov-test"_s},  {u"StorageDirectory"_s, storage},    {u"IndexDirectory"_s, storage},
        {u"HttpPort"_s, m_httpPort},       {u"DicomPort"_s, m_dicomPort},       {u"DicomAet"_s, aeTitle()},
        {u"RemoteAccessAllowed"_s, false}, {u"AuthenticationEnabled"_s, false}, {u"Plugins"_s, QJsonArray()},
        {u"SyncStorageArea"_s, false},     {u"DicomCheckCalledAet"_s, true},
    };
    // A setting with the same key replaces the default above, and a new key is added. HttpPort
    // should stay out of the settings, because get() asks at m_httpPort whatever the file says.
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it)
        config.insert(it.key(), it.value());
    const QString configFile = QDir(m_folder).filePath(u"orthanc.json"_s);
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0) {
        *problem = u"cannot write "_s + configFile;
        return false;
    }
    file.close();
    // Orthanc's DICOM side is DCMTK's: without TCP_NODELAY each answer waits for a delayed acknowledgement.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TCP_NODELAY"_s, u"1"_s);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Written to a file, the output cannot fill a pipe that nobody reads and stall the server; the
    // merged channels bring standard error there too.
    m_process.setStandardOutputFile(QDir(m_folder).filePath(u"orthanc.log"_s));
    m_process.start(program(), {configFile});
    if (!m_process.waitForStarted(10000)) {
        *problem = u"Orthanc does not start: "_s + m_process.errorString();
        return false;
    }
    // A running process may not serve HTTP yet, so /system is asked with 100 ms pauses. The
    // deadline is checked between requests only, so a slow last one can overrun the 30 seconds.
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(100)) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        if (!get(u"/system"_s).isNull())
            return true;
    }
    *problem =
        u"Orthanc does not answer on port %1; see %2"_s.arg(m_httpPort).arg(QDir(m_folder).filePath(u"orthanc.log"_s));
    return false;
}

QJsonDocument OrthancServer::get(const QString &path) const
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_httpPort).arg(path)));
    // The timeout also ends in finished(), so the event loop below quits even if the server
    // accepts the connection and stays silent.
    request.setTransferTimeout(10000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // An HTTP or network error leaves the body empty, which parses to a null document; start()
    // takes that as not ready yet.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return QJsonDocument::fromJson(body);
}
