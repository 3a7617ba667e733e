/*
 * Runs a DCMTK server program as a child process on a loopback port, for tests that need a real
 * DICOM peer. The two public start methods pick the port, build the arguments and hand over to
 * start(), which launches the program and returns true only once the port accepts a connection. On
 * failure they return false with the reason in `problem`. The destructor stops the process
 * together with the children it forked.
 */
#include "dcmtkpeer.h"

#include "orthancserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The processes `pid` forked (dcmqrscp, and storescp --fork, one per association).
QList<pid_t> childrenOf(qint64 pid)
{
    QFile file(u"/proc/%1/task/%1/children"_s.arg(pid));
    QList<pid_t> children;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &number : file.readAll().split(' ')) {
            // The list can end in a space, whose empty piece converts to 0. Dropping it matters:
            // kill() with pid 0 would signal the test's own process group.
            if (const int child = number.trimmed().toInt(); child > 0)
                children.append(pid_t(child));
        }
    }
    return children;
}

} // namespace

DcmtkPeer::~DcmtkPeer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A child still sleeping in a store (--sleep-during) would outlive its parent for minutes.
    const qint64 pid = m_process.processId();
    // Read before the SIGTERM: once the parent is gone its /proc entry goes too, and the children
    // can no longer be found through it.
    const QList<pid_t> children = childrenOf(pid);
    ::kill(pid_t(pid), SIGTERM);
    for (const pid_t child : children)
        ::kill(child, SIGKILL);
    // SIGTERM gets 10 seconds; after that SIGKILL ends the process and the second wait collects
    // it.
    if (!m_process.waitForFinished(10000)) {
        ::kill(pid_t(pid), SIGKILL);
        m_process.waitForFinished(5000);
    }
}

bool DcmtkPeer::startStorescp(const QString &folder, const QStringList &options, QString *problem)
{
    // Chosen before the arguments are built, since the program is told this port and start()
    // probes the same one.
    m_port = OrthancServer::freePort();
    return start(u"storescp"_s, options + QStringList{u"-od"_s, folder, QString::number(m_port)}, problem);
}

bool DcmtkPeer::startDcmqrscp(const QString &folder, int maxAssociations, QString *problem, const QStringList &options,
                              const QString &studyQuota)
{
    m_port = OrthancServer::freePort();
    const QString storage = QDir(folder).filePath(u"storage"_s);
    QDir().mkpath(storage);
    const QString config = QDir(folder).filePath(u"dcmqrscp.cfg"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *problem = u"cannot write "_s + config;
        return false;
    }
    // Storage and quota go in through one two-argument arg() call, which replaces %3 and %4 in a
    // single pass, so a percent sign followed by a digit in the folder's path is not taken for a
    // placeholder.
    file.write(u"NetworkTCPPort = %1\nMaxPDUSize = 16384\nMaxAssociations = %2\n"
               "HostTable BEGIN\nHostTable END\nVendorTable BEGIN\nVendorTable END\n"
               "AETable BEGIN\nDCMQRSCP %3 RW (200, %4) ANY\nAETable END\n"_s.arg(m_port)
                   .arg(maxAssociations)
                   .arg(storage, studyQuota)
                   .toUtf8());
    // Closing flushes the text to disk before dcmqrscp opens the file.
    file.close();
    return start(u"dcmqrscp"_s, options + QStringList{u"-c"_s, config}, problem);
}

QString DcmtkPeer::log()
{
    // readAll() empties the process's buffer, so the pieces are gathered in m_log and each call
    // returns everything so far.
    m_log += QString::fromUtf8(m_process.readAll());
    return m_log;
}

bool DcmtkPeer::start(const QString &program, const QStringList &args, QString *problem)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *problem = program + u" (dcmtk) is not installed"_s;
        return false;
    }
    // As a hospital runs it: Nagle's algorithm on (the sender sets TCP_NODELAY for itself).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"TCP_NODELAY"_s);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(path, args);
    if (!m_process.waitForStarted(10000)) {
        *problem = program + u" does not start: "_s + m_process.errorString();
        return false;
    }
    // A started process may not be listening yet, so the port is tried every 50 ms for about 10
    // seconds. The probe connects and drops the connection without sending any DICOM.
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(50)) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
    }
    *problem = program + u" does not listen on port %1: "_s.arg(m_port) + log();
    return false;
}
