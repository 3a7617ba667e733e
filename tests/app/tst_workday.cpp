// A whole working day with the viewer (workdaydriver) as an unprivileged user,
// on a copy of the demo backup set that nobody may write: afterwards every
// file of the set has its bytes, modification and change times, and nothing
// appeared beside the set, in the home folder or in the working folder but in
// the export folder, the user's cache and cups-pdf's output folder. Runs as
// root, which it needs to make the user (with its home in the test's folder,
// where cups-pdf writes the print) and to switch to it; skipped otherwise.

#include "../support/filetree.h"
#include "cupsserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Users are made for a run and removed after it, named with the test's process id,
// so that runs side by side do not meet; one that a crashed run left is removed.
constexpr QLatin1StringView kUserPrefix("zedirezov-wd-");

QString userName()
{
    return kUserPrefix + QString::number(QCoreApplication::applicationPid());
}

bool removeUser(const QString &name)
{
    return QProcess::execute(u"userdel"_s, {name}) == 0;
}

// The users of runs whose process is gone.
void removeLeftUsers()
{
    QStringList left;
    setpwent();
    while (const passwd *user = getpwent()) {
        const QString name = QString::fromLocal8Bit(user->pw_name);
        if (name.startsWith(kUserPrefix) && !QFileInfo::exists(u"/proc/"_s + name.mid(kUserPrefix.size())))
            left << name;
    }
    endpwent();
    for (const QString &name : std::as_const(left))
        removeUser(name);
}

/// What a file of the backup set is, as far as writing it could change it.
struct FileState
{
    QByteArray sha256;
    qint64 size = 0;
    mode_t mode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState &o) const
    {
        return sha256 == o.sha256 && size == o.size && mode == o.mode && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

QString describe(const FileState &s)
{
    return u"%1 bytes, mode %2, modified %3.%4, changed %5.%6, sha256 %7"_s.arg(s.size)
        .arg(s.mode, 0, 8)
        .arg(s.modified.tv_sec)
        .arg(s.modified.tv_nsec, 9, 10, QLatin1Char('0'))
        .arg(s.changed.tv_sec)
        .arg(s.changed.tv_nsec, 9, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(s.sha256.toHex()));
}

FileState stateOf(const QString &path)
{
    FileState s;
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.size = st.st_size;
    s.mode = st.st_mode;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    QFile file(path);
    if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        s.sha256 = hash.result();
    }
    return s;
}

/// Every entry under folder (the folder itself included), by its path.
QMap<QString, FileState> snapshot(const QString &folder)
{
    QMap<QString, FileState> all{{folder, stateOf(folder)}};
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all.insert(path, stateOf(path));
    }
    return all;
}

QStringList entries(const QString &folder)
{
    return snapshot(folder).keys();
}

bool chown(const QString &path, uid_t uid, gid_t gid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// Files 0444, folders 0555: the backup set as a burnt disc has it.
void makeReadOnly(const QString &folder)
{
    const auto read = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto pass = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList folders{folder};
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir())
            folders << path;
        else
            QFile::setPermissions(path, read);
    }
    for (const QString &f : std::as_const(folders))
        QFile::setPermissions(f, read | pass);
}

/// The entries that are in after and not in before, and not inside one of allowed.
QStringList appeared(const QStringList &before, const QStringList &after, const QStringList &allowed)
{
    QStringList out;
    for (const QString &path : after) {
        if (before.contains(path))
            continue;
        const bool inside = std::any_of(allowed.cbegin(), allowed.cend(), [&](const QString &folder) {
            return path == folder || path.startsWith(folder + u'/');
        });
        if (!inside)
            out << path;
    }
    return out;
}

} // namespace

class TestWorkday : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nothingWrittenNothingLost();

private:
    bool makeUser(const QString &home);
    bool makeUserFolder(const QString &path);

    QTemporaryDir m_dir;
    QString m_root;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::unique_ptr<CupsServer> m_cups;
    QString m_cupsProblem;
};

void TestWorkday::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("switching to an unprivileged user needs root");
    if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        QSKIP("setpriv (package util-linux) is not installed");
    if (!QFile::exists(QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo/dir.fy")))
        QSKIP("the demo backup set has not been built");
    if (QStandardPaths::findExecutable(u"useradd"_s).isEmpty())
        QSKIP("useradd (package passwd) is not installed");
    // The user must reach every folder on the way; QTemporaryDir makes its own 0700.
    m_root = m_dir.path();
    QVERIFY(makeUser(m_root + u"/home"_s));
    QVERIFY(QFile::setPermissions(m_root,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    m_cups = std::make_unique<CupsServer>(m_root + u"/cups"_s);
    if (!m_cups->start(&m_cupsProblem) || !m_cups->addQueue(u"PDF"_s) || !m_cups->setDefault(u"PDF"_s))
        m_cups.reset();
}

void TestWorkday::cleanupTestCase()
{
    m_cups.reset();
    if (getpwnam(QFile::encodeName(userName()).constData()))
        removeUser(userName());
}

// A system user of its own group, without a login, whose home is in the test's folder.
bool TestWorkday::makeUser(const QString &home)
{
    removeLeftUsers();
    const int status = QProcess::execute(u"useradd"_s,
                                         {u"--system"_s, u"--user-group"_s, u"--no-create-home"_s, u"--home-dir"_s,
                                          home, u"--shell"_s, u"/usr/sbin/nologin"_s, userName()});
    const passwd *user = getpwnam(QFile::encodeName(userName()).constData());
    if (status != 0 || !user)
        return false;
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
    return true;
}

bool TestWorkday::makeUserFolder(const QString &path)
{
    return QDir().mkpath(path) && chown(path, m_uid, m_gid)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestWorkday::nothingWrittenNothingLost()
{
    if (!m_cups)
        QSKIP(qPrintable(u"cupsd cannot run here: "_s + m_cupsProblem));
    const QString disc = m_root + u"/disc"_s;
    const QString backupSet = disc + u"/超声备份"_s;
    const QString home = m_root + u"/home"_s;
    const QString exportFolder = home + u"/导出"_s;
    const QString cache = home + u"/.cache"_s;
    const QString printed = home + u"/PDF"_s; // cups-pdf's Out on Debian, ${HOME}/PDF
    const QString runtime = m_root + u"/runtime"_s;
    const QString work = m_root + u"/work"_s;
    QVERIFY(zedirezov::testsupport::copyTree(QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo"), backupSet));
    makeReadOnly(backupSet);
    for (const QString &folder : {home, exportFolder, cache, runtime, work})
        QVERIFY2(makeUserFolder(folder), qPrintable(folder));

    const QMap<QString, FileState> setBefore = snapshot(backupSet);
    const QStringList discBefore = entries(disc), homeBefore = entries(home), workBefore = entries(work);
    const int jobs = int(m_cups->completedJobs().size());

    QProcess day;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home);
    env.insert(u"USER"_s, userName());
    env.insert(u"LOGNAME"_s, userName());
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"XDG_CACHE_HOME"_s, cache);
    for (const QString &name : {u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_STATE_HOME"_s, u"TMPDIR"_s})
        env.remove(name);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    day.setProcessEnvironment(env); // CUPS_SERVER: the test's scheduler, set by its start()
    day.setWorkingDirectory(work);
    day.setProcessChannelMode(QProcess::MergedChannels);
    day.start(u"setpriv"_s,
              {u"--reuid=%1"_s.arg(m_uid), u"--regid=%1"_s.arg(m_gid), u"--clear-groups"_s, u"--"_s,
               QStringLiteral(ZEDIREZOV_WORKDAY_DRIVER), backupSet, exportFolder});
    QVERIFY(day.waitForStarted());
    const bool finished = day.waitForFinished(600000);
    const QString told = QString::fromLocal8Bit(day.readAll());
    if (!finished)
        day.kill();
    QVERIFY2(finished && day.exitStatus() == QProcess::NormalExit && day.exitCode() == 0, qPrintable(told));
    qInfo("%s", qPrintable(told.trimmed()));
    // The one message of the day: the demo set's still that is cut off before its data.
    QStringList messages;
    for (const QString &line : told.split(u'\n')) {
        if (line.startsWith(u"message: "))
            messages << line.mid(9);
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(u"c2.jpg"_s) && messages[0].contains(u"无法读取"_s), qPrintable(messages[0]));
    // The print reached the queue and cups-pdf wrote it.
    QTRY_VERIFY_WITH_TIMEOUT(m_cups->completedJobs().size() == jobs + 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(printed).entryList({u"*.pdf"_s}, QDir::Files).isEmpty(), 20000);

    // The backup set: every file as it was, none added or removed.
    const QMap<QString, FileState> setAfter = snapshot(backupSet);
    QCOMPARE(setAfter.keys(), setBefore.keys());
    for (auto it = setBefore.cbegin(); it != setBefore.cend(); ++it)
        QVERIFY2(
            setAfter.value(it.key()) == it.value(),
            qPrintable(u"%1: was %2, is %3"_s.arg(it.key(), describe(it.value()), describe(setAfter.value(it.key())))));
    // Nothing beside it, in the home folder or the working folder but the export and the cache.
    for (const auto &[before, folder, allowed] :
         {std::tuple{discBefore, disc, QStringList()},
          std::tuple{homeBefore, home, QStringList{exportFolder, cache, printed}},
          std::tuple{workBefore, work, QStringList()}}) {
        const QStringList added = appeared(before, entries(folder), allowed);
        QVERIFY2(added.isEmpty(), qPrintable(u"written: "_s + added.join(u", "_s)));
    }
    // The six exports are there: PDF, TIFF, RTF, BMP and JPEG pages, HTML.
    const QStringList exported = QDir(exportFolder).entryList(QDir::Files);
    for (const QString &suffix : {u".pdf"_s, u".tif"_s, u".rtf"_s, u".bmp"_s, u".jpg"_s, u".html"_s})
        QVERIFY2(std::any_of(exported.cbegin(), exported.cend(), [&](const QString &f) { return f.endsWith(suffix); }),
                 qPrintable(suffix + u" in "_s + exported.join(u", "_s)));
}

QTEST_GUILESS_MAIN(TestWorkday)
#include "tst_workday.moc"
