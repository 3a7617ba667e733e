#pragma once

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>

/// A CUPS scheduler of the test's own: configuration, state, spool, logs and
/// its socket in one folder, so that it touches neither a scheduler of the
/// machine nor its queues. start() points this process (and the lpadmin and
/// lpstat it runs) at it through CUPS_SERVER, also when it cannot start, so
/// that the print support then sees no printer at all. Queues are cups-pdf
/// queues; cups-pdf writes a job's PDF into the output folder its own
/// configuration names (the printing user's ~/PDF on Debian).
class CupsServer
{
public:
    explicit CupsServer(const QString &folder);
    ~CupsServer(); ///< stops the scheduler

    /// Starts cupsd and waits until it answers; false and *problem when it cannot run here.
    bool start(QString *problem);

    bool addQueue(const QString &name);
    bool setDefault(const QString &name);
    void removeAllQueues();

    /// The completed jobs ("QUEUE-N"), of one queue or of all.
    QStringList completedJobs(const QString &queue = {}) const;
    /// The PDFs in cups-pdf's output folder, and those written since a moment.
    QStringList outputs() const;
    QStringList outputsSince(const QDateTime &since) const;

private:
    QString tool(const QString &name, const QStringList &arguments, int *status = nullptr) const;
    bool writeConfiguration(QString *problem);
    static QString cupsPdfOutputFolder();

    QString m_folder;
    QString m_socket;
    QProcess m_cupsd;
};
