#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

/// A DICOM peer of DCMTK's own (storescp, dcmqrscp) on a free port of this
/// machine, its files in a folder of the test's. Stopped by its pid, and
/// waited for, when the object goes.
class DcmtkPeer
{
public:
    ~DcmtkPeer();

    /// storescp storing into `folder`, with `options` ("+xi", "--sleep-during", "10").
    bool startStorescp(const QString &folder, const QStringList &options, QString *problem);

    /// dcmqrscp with a configuration of its own: AE title "DCMQRSCP", storage
    /// in `folder`/storage, at most `maxAssociations` at once, objects over
    /// `studyQuota` ("100kb") refused as out of resources; `options` such as
    /// "+xy" (JPEG Baseline taken as it is, not only uncompressed objects).
    bool startDcmqrscp(const QString &folder, int maxAssociations, QString *problem, const QStringList &options = {},
                       const QString &studyQuota = QStringLiteral("1024mb"));

    quint16 port() const { return m_port; }
    /// What the peer wrote on its standard output and error so far.
    QString log();

private:
    bool start(const QString &program, const QStringList &args, QString *problem);

    QProcess m_process;
    quint16 m_port = 0;
    QString m_log;
};
