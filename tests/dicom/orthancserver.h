#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

/// An Orthanc of the test's own: a configuration on two free ports, its storage
/// and index in one temporary folder, no plugins, reachable from this machine
/// only. Stopped (and waited for) when the object goes.
class OrthancServer
{
public:
    /// `settings` are added to the configuration (such as "JpegTransferSyntaxAccepted").
    explicit OrthancServer(const QString &folder, const QJsonObject &settings = {});
    ~OrthancServer();

    /// Starts Orthanc and waits until its REST API answers; false and *problem when it cannot run here.
    bool start(QString *problem);

    quint16 dicomPort() const { return m_dicomPort; }
    QString aeTitle() const { return QStringLiteral("ORTHANC"); }

    /// GET of a REST path ("/statistics") as JSON; a null document when it fails.
    QJsonDocument get(const QString &path) const;

    /// The path of the Orthanc program, or empty text when it is not installed.
    static QString program();

    /// A TCP port of this machine that nothing listens on at the moment.
    static quint16 freePort();

private:
    QString m_folder;
    QJsonObject m_settings;
    quint16 m_httpPort = 0;
    quint16 m_dicomPort = 0;
    QProcess m_process;
};
