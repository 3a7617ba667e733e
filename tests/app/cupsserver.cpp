/*
 * Runs a private CUPS scheduler for the tests and drives it through the CUPS command-line tools.
 * start() has to come first: it exports CUPS_SERVER, which the lpadmin and lpstat children
 * inherit, then writes the configuration, launches cupsd and polls until it answers. Queue and job
 * methods each run one or more short-lived tools through tool() and read their exit status or
 * text. The PDFs are looked up in the folder cups-pdf itself is configured with, which lies
 * outside the scheduler's own folder settings.
 */
#include "cupsserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

QString findTool(const QString &name)
{
    // PATH is tried first; the fixed folders serve accounts whose PATH leaves out sbin, where
    // cupsd and lpadmin usually live. The result is empty when neither search finds the tool.
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    return path;
}

const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

} // namespace

// m_socket is built from m_folder, so m_folder must stay declared before it in the class. The path
// is made absolute because it goes into the configuration files and CUPS_SERVER.
CupsServer::CupsServer(const QString &folder)
    : m_folder(QDir(folder).absolutePath()), m_socket(m_folder + QStringLiteral("/cups.sock"))
{}

CupsServer::~CupsServer()
{
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // Asks cupsd to end in order and gives it 15 seconds; the wait after kill() collects the
    // process before the QProcess member is destroyed.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(15000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
}

// Returns standard output and error as one text, so a caller can log an error message. A tool that
// is not found, crashes or runs past 30 seconds gives status -1, which no caller can mistake for
// success.
QString CupsServer::tool(const QString &name, const QStringList &arguments, int *status) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findTool(name), arguments);
    const bool finished = p.waitForFinished(30000);
    if (status)
        *status = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The filters run as the scheduler's unprivileged user: every folder on the
// way to the spool must let it pass.
bool CupsServer::writeConfiguration(QString *problem)
{
    // mkpath also makes the parents, so "etc/ppd" creates the "etc" that becomes ServerRoot.
    for (const char *sub : {"etc/ppd", "state", "cache", "spool", "log"}) {
        if (!QDir().mkpath(m_folder + u'/' + QLatin1StringView(sub))) {
            *problem = QStringLiteral("cannot make %1").arg(m_folder);
            return false;
        }
    }
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(m_folder, open);
    QFile::setPermissions(QFileInfo(m_folder).absolutePath(), open); // the test's temporary folder
    QFile files(m_folder + QStringLiteral("/cups-files.conf"));
    QFile daemon(m_folder + QStringLiteral("/cupsd.conf"));
    if (!files.open(QIODevice::WriteOnly) || !daemon.open(QIODevice::WriteOnly)) {
        *problem = QStringLiteral("cannot write the configuration in %1").arg(m_folder);
        return false;
    }
    // The temporary stream flushes into its file at the end of the statement, and both files close
    // on return, before start() launches cupsd.
    QTextStream(&files) << "ServerRoot " << m_folder << "/etc\n"
                        << "StateDir " << m_folder << "/state\n"
                        << "CacheDir " << m_folder << "/cache\n"
                        << "RequestRoot " << m_folder << "/spool\n"
                        << "ErrorLog " << m_folder << "/log/error_log\n"
                        << "AccessLog " << m_folder << "/log/access_log\n"
                        << "PageLog " << m_folder << "/log/page_log\n"
                        << "SystemGroup root\n";
    QTextStream(&daemon) << "LogLevel warn\n"
                         << "Listen " << m_socket << "\n"
                         << "Browsing No\nWebInterface No\nDefaultAuthType None\n"
                         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    return true;
}

bool CupsServer::start(QString *problem)
{
    // Set first: without a scheduler the print support then finds no printer.
    qputenv("CUPS_SERVER", QFile::encodeName(m_socket));
    // CUPS tools take a default printer from these variables ahead of the server's own, which
    // would hide the queue chosen by setDefault().
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    const QString cupsd = findTool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty() || findTool(QStringLiteral("lpadmin")).isEmpty()
        || findTool(QStringLiteral("lpstat")).isEmpty()) {
        *problem = QStringLiteral("cupsd, lpadmin or lpstat is not installed (package cups)");
        return false;
    }
    if (geteuid() != 0) {
        *problem = QStringLiteral("the scheduler and its cups-pdf backend run only as root");
        return false;
    }
    if (!writeConfiguration(problem))
        return false;
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // The output goes to a file so that the failure message below can quote it.
    m_cupsd.setStandardOutputFile(m_folder + QStringLiteral("/cupsd.out"));
    // "-f" keeps cupsd in the foreground; otherwise it would detach and m_cupsd would no longer be
    // the process that the destructor stops.
    m_cupsd.start(cupsd,
                  {QStringLiteral("-f"), QStringLiteral("-c"), m_folder + QStringLiteral("/cupsd.conf"),
                   QStringLiteral("-s"), m_folder + QStringLiteral("/cups-files.conf")});
    QElapsedTimer waited;
    waited.start();
    // "lpstat -r" exits 0 either way: its text tells.
    while (!tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QStringLiteral("is running"))) {
        if (m_cupsd.state() == QProcess::NotRunning || waited.elapsed() > 20000) {
            QString told;
            // Quotes at most the last 2000 bytes of each log; one that cannot be opened is left
            // out.
            for (const char *log : {"/cupsd.out", "/log/error_log"}) {
                QFile out(m_folder + QLatin1StringView(log));
                if (out.open(QIODevice::ReadOnly))
                    told += QString::fromLocal8Bit(out.readAll().right(2000)).trimmed();
            }
            *problem = QStringLiteral("cupsd did not start (exit %1): %2").arg(m_cupsd.exitCode()).arg(told);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

bool CupsServer::addQueue(const QString &name)
{
    int status = 0;
    // The position of "-E" matters: after "-p" it enables the queue and lets it accept jobs, while
    // before it the option asks for encryption.
    const QString out = tool(QStringLiteral("lpadmin"),
                             {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), kPpd},
                             &status);
    if (status != 0)
        qWarning("lpadmin -p %s: %s", qPrintable(name), qPrintable(out));
    return status == 0;
}

bool CupsServer::setDefault(const QString &name)
{
    int status = 0;
    tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, &status);
    return status == 0;
}

void CupsServer::removeAllQueues()
{
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    const QStringList queues = tool(QStringLiteral("lpstat"), {QStringLiteral("-e")}).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &queue : queues)
        tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue.trimmed()});
}

QStringList CupsServer::completedJobs(const QString &queue) const
{
    // The greedy group gives up only the last number, so a queue name may contain hyphens:
    // "office-a4-12 root" yields queue "office-a4" and job "office-a4-12".
    static const QRegularExpression job(QStringLiteral("^(\\S+)-\\d+\\s"));
    QStringList jobs;
    const QString out = tool(QStringLiteral("lpstat"),
                             {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o")});
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = job.match(line);
        if (m.hasMatch() && (queue.isEmpty() || m.captured(1) == queue))
            jobs << line.section(u' ', 0, 0);
    }
    return jobs;
}

// "Out" of /etc/cups/cups-pdf.conf, with ${HOME} and ${USER} of the printing user.
QString CupsServer::cupsPdfOutputFolder()
{
    // Stays in force when the configuration cannot be read or has no Out line. A commented-out
    // line does not match, and the last matching line wins.
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression outLine(QStringLiteral("^\\s*Out\\s+(\\S.*)$"));
        for (const QString &line : QString::fromLocal8Bit(conf.readAll()).split(u'\n')) {
            const QRegularExpressionMatch m = outLine.match(line);
            if (m.hasMatch())
                out = m.captured(1).trimmed();
        }
    }
    // Runs after the file is read, so the default is expanded too: for root it becomes
    // /var/spool/cups-pdf/root.
    if (const passwd *user = getpwuid(geteuid())) {
        out.replace(QStringLiteral("${HOME}"), QFile::decodeName(user->pw_dir));
        out.replace(QStringLiteral("${USER}"), QFile::decodeName(user->pw_name));
    }
    return out;
}

QStringList CupsServer::outputs() const
{
    // An invalid QDateTime switches the time filter off.
    return outputsSince({});
}

QStringList CupsServer::outputsSince(const QDateTime &since) const
{
    QStringList found;
    const QFileInfoList files =
        QDir(cupsPdfOutputFolder()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // A file written exactly at the given moment counts. The list is in name order, not by
        // time, and is empty when the folder does not exist.
        if (!since.isValid() || file.lastModified() >= since)
            found << file.absoluteFilePath();
    }
    return found;
}
