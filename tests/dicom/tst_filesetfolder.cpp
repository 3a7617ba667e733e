// A File-set's folder stays whole whatever befalls the runs writing into it:
// runs at once take turns under the folder's lock, a damaged DICOMDIR is
// rebuilt of the objects found, a full disc and a signal leave nothing partial,
// and two folders of the same objects get the same DICOMDIR, byte for byte.

#include "dicomtestfiles.h"

#include "../batch/batchrun.h"

#include "dicom/dcmtksetup.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

namespace {

const QString program = QStringLiteral(ZEDIREZOV_BATCH_PROGRAM);

// Every file under `folder`, relative to it, DICOMDIR left out.
QStringList objectFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (relative != u"DICOMDIR")
            files.append(relative);
    }
    files.sort();
    return files;
}

// What a run left that it should not have: temporaries and empty folders.
// The objects written whole: renamed into place from their temporary names.
QStringList completeObjects(const QString &folder)
{
    static const QRegularExpression object(u"^P[0-9A-F]{7}/S[0-9A-F]{7}/[0-9A-F]{8}$"_s);
    return objectFiles(folder).filter(object);
}

QStringList leftovers(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const bool emptyFolder = info.isDir()
            && QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (emptyFolder
            || (info.isFile()
                && !QRegularExpression(u"/(DICOMDIR|P[0-9A-F]{7}/S[0-9A-F]{7}/[0-9A-F]{8})$"_s).match(path).hasMatch()))
            found.append(QDir(folder).relativeFilePath(path));
    }
    return found;
}

QString dumpOf(const QString &dicomdir)
{
    return toolOutput(u"dcmdump"_s, {dicomdir});
}

// The files the DICOMDIR refers to, relative to its folder, sorted.
QStringList listedFiles(const QString &dump)
{
    QStringList files;
    const QRegularExpression fileId(u"\\(0004,1500\\) CS \\[([^\\]]+)\\]"_s);
    for (auto it = fileId.globalMatch(dump); it.hasNext();)
        files.append(it.next().captured(1).replace(u'\\', u'/'));
    files.sort();
    return files;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program as a script runs it, with the test's temporary folder as its own.
void startProgram(QProcess &process, const QStringList &args, const QString &temporaryFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, temporaryFolder);
    process.setProcessEnvironment(environment);
    process.start(program, args);
}

// Whether the process is stopped (or has ended), as /proc tells it.
bool isStopped(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // gone
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    const char state = end > 0 && end + 2 < text.size() ? text.at(end + 2) : 'Z';
    return state == 'T' || state == 't' || state == 'Z' || state == 'X';
}

} // namespace

class TestFileSetFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void twoFoldersGetTheSameDicomdir();
    void concurrentRunsAreAllListed();
    void runsTakeTurns();
    void damagedDicomdirIsRebuilt_data();
    void damagedDicomdirIsRebuilt();
    void leftoversOfAStoppedRunAreRemoved();
    void signalLeavesNoTemporary_data();
    void signalLeavesNoTemporary();
    void fullDiscLeavesNothingPartial();
    void outFolder_data();
    void outFolder();

private:
    BatchRun archive(const QStringList &choice, const QString &out) const;

    QString m_demo;
    QTemporaryDir m_dir;
};

void TestFileSetFolder::initTestCase()
{
    zedirezov::dicom::initialise();
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump (dcmtk) is not installed");
}

BatchRun TestFileSetFolder::archive(const QStringList &choice, const QString &out) const
{
    return runBatchCommand(QStringList{u"--backup-set"_s, m_demo, u"dicom"_s} + choice + QStringList{u"--out"_s, out});
}

void TestFileSetFolder::twoFoldersGetTheSameDicomdir()
{
    const QString a = m_dir.filePath(u"A"_s);
    const QString b = m_dir.filePath(u"B"_s);
    QCOMPARE(archive({u"--all"_s}, a).status, 3); // the folders are made by the runs
    QCOMPARE(archive({u"--all"_s}, b).status, 3);
    const QByteArray dicomdir = bytesOf(a + u"/DICOMDIR"_s);
    QVERIFY(!dicomdir.isEmpty());
    QVERIFY(dicomdir == bytesOf(b + u"/DICOMDIR"_s));
    const QString dump = dumpOf(a + u"/DICOMDIR"_s);
    QCOMPARE(listedFiles(dump), objectFiles(a));
    QVERIFY(QRegularExpression(u"\\(0002,0003\\) UI \\[2\\.25\\.[1-9][0-9]*\\]"_s).match(dump).hasMatch());
    QVERIFY(dump.contains(u"(0004,1130) CS [ZEDIREZOV]"_s));
    // Patient 22's examination has no date: its study record gets the fixed one, never today's.
    const qsizetype undated = dump.indexOf(u"[梁浩然]"_s);
    QVERIFY(undated > 0);
    const QString record = dump.mid(undated, 1500);
    QVERIFY2(record.contains(u"(0008,0020) DA [19000101]"_s) && record.contains(u"(0008,0030) TM [000000]"_s),
             qPrintable(record));
    QVERIFY(!dump.contains(QDate::currentDate().toString(u"yyyyMMdd"_s)));
    QCOMPARE(leftovers(a), QStringList());
}

void TestFileSetFolder::concurrentRunsAreAllListed()
{
    // Twelve patients at once into one folder: each run waits for the one before.
    const QString out = m_dir.filePath(u"twelve"_s);
    QVERIFY(QDir().mkpath(out));
    const QString temporary = m_dir.filePath(u"twelve-tmp"_s);
    QVERIFY(QDir().mkpath(temporary));
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int id = 1; id <= 12; ++id) {
        runs.push_back(std::make_unique<QProcess>());
        startProgram(*runs.back(),
                     {u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, QString::number(id), u"--out"_s, out},
                     temporary);
    }
    for (const auto &run : runs) {
        QVERIFY(run->waitForFinished(120000));
        QVERIFY2(run->exitCode() == 0 || run->exitCode() == 3, run->readAllStandardError().constData());
    }
    const QString dump = dumpOf(out + u"/DICOMDIR"_s);
    QVERIFY(!dump.isEmpty()); // dcmdump read it without an error
    QCOMPARE(dump.count(u"[PATIENT]"_s), 12);
    QCOMPARE(listedFiles(dump), objectFiles(out));
    QCOMPARE(leftovers(out), QStringList());
    QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestFileSetFolder::runsTakeTurns()
{
    // While the folder is locked, as by another run, a run waits and writes nothing.
    const QString out = m_dir.filePath(u"locked"_s);
    QVERIFY(QDir().mkpath(out));
    const int fd = ::open(QFile::encodeName(out).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    QProcess run;
    startProgram(run, {u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--out"_s, out}, QDir::tempPath());
    QVERIFY(run.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += run.readAllStandardError()).contains("正在等待另一个运行写完"), 10000);
    QThread::msleep(300);
    QCOMPARE(run.state(), QProcess::Running);
    QCOMPARE(objectFiles(out), QStringList());
    ::close(fd);
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(listedFiles(dumpOf(out + u"/DICOMDIR"_s)), objectFiles(out));
    QCOMPARE(objectFiles(out).size(), 6 + 1 + 1);
    // Nothing of the lock is left in the folder.
    QCOMPARE(leftovers(out), QStringList());
}

void TestFileSetFolder::damagedDicomdirIsRebuilt_data()
{
    QTest::addColumn<int>("cut"); // bytes kept of the DICOMDIR; -1: half of it
    QTest::addColumn<QByteArray>("replacement");
    QTest::newRow("cut to half") << -1 << QByteArray();
    QTest::newRow("empty") << 0 << QByteArray();
    QTest::newRow("no DICOM at all") << 0 << QByteArray("PK\x03\x04 not a DICOMDIR\n");
}

void TestFileSetFolder::damagedDicomdirIsRebuilt()
{
    QFETCH(int, cut);
    QFETCH(QByteArray, replacement);
    const QString out = m_dir.filePath(u"damaged-"_s
                                       + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QCOMPARE(archive({u"--id"_s, u"1"_s}, out).status, 0);
    QCOMPARE(archive({u"--id"_s, u"2"_s}, out).status, 0);
    const QString dicomdir = out + u"/DICOMDIR"_s;
    QFile file(dicomdir);
    QVERIFY(file.resize(cut < 0 ? file.size() / 2 : cut));
    QVERIFY(file.open(QIODevice::Append));
    file.write(replacement);
    file.close();
    // A run of another patient lists the earlier ones too, and says what it did.
    const BatchRun run = archive({u"--id"_s, u"3"_s}, out);
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(
                 u"warning: %1 已损坏，无法读取：已按文件夹中的对象重建。\n"_s.arg(QDir::toNativeSeparators(dicomdir))),
             qPrintable(run.err));
    const QString dump = dumpOf(dicomdir);
    QCOMPARE(dump.count(u"[PATIENT]"_s), 3);
    QCOMPARE(listedFiles(dump), objectFiles(out));
    QVERIFY(!QFile::exists(dicomdir + u".BAK"_s));
    // Whole again: the next run has nothing to say of it.
    const BatchRun again = archive({u"--id"_s, u"3"_s}, out);
    QCOMPARE(again.status, 0);
    QVERIFY(!again.err.contains(u"DICOMDIR"_s));
}

void TestFileSetFolder::leftoversOfAStoppedRunAreRemoved()
{
    // A killed run's temporaries, and a file named as an object that is none.
    const QString out = m_dir.filePath(u"stopped"_s);
    QCOMPARE(archive({u"--id"_s, u"1"_s}, out).status, 0);
    const QString object = out + u'/' + objectFiles(out).first();
    const QString folder = QFileInfo(object).absolutePath();
    for (const QString &name : {u"ABCDEF01.part"_s, u"../../DICOMDIR.part"_s}) {
        QFile part(folder + u'/' + name);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(bytesOf(object).left(1000));
    }
    QFile damaged(folder + u"/ABCDEF02"_s);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not DICOM");
    damaged.close();
    QVERIFY(QDir().mkpath(out + u"/P0000000/S0000000"_s));
    const BatchRun run = archive({u"--id"_s, u"2"_s}, out);
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(u"warning: %1 不是完整的 DICOM 文件，未列入 DICOMDIR。\n"_s.arg(
                 QDir::toNativeSeparators(damaged.fileName()))),
             qPrintable(run.err));
    QCOMPARE(leftovers(out), QStringList());
    QStringList listed = listedFiles(dumpOf(out + u"/DICOMDIR"_s));
    listed.append(QDir(out).relativeFilePath(damaged.fileName()));
    listed.sort();
    QCOMPARE(listed, objectFiles(out));
}

void TestFileSetFolder::signalLeavesNoTemporary_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestFileSetFolder::signalLeavesNoTemporary()
{
    QFETCH(int, signal);
    const QString out = m_dir.filePath(u"signal-"_s + QString::number(signal));
    const QString temporary = m_dir.filePath(u"signal-tmp-"_s + QString::number(signal));
    QVERIFY(QDir().mkpath(temporary));
    QProcess run;
    startProgram(run, {u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--out"_s, out}, temporary);
    QVERIFY(run.waitForStarted());
    const qint64 pid = run.processId();
    // The run takes a tenth of a second: stopped between looks, it is caught
    // with objects written and its DICOMDIR not yet.
    bool sent = false;
    for (int look = 0; look < 20000 && !sent && run.state() == QProcess::Running; ++look) {
        ::kill(pid_t(pid), SIGSTOP);
        while (!isStopped(pid))
            QThread::usleep(100);
        // Caught while the first object is still a temporary, the run would leave none.
        sent = !completeObjects(out).isEmpty() && !QFile::exists(out + u"/DICOMDIR"_s);
        if (sent)
            ::kill(pid_t(pid), signal);
        ::kill(pid_t(pid), SIGCONT);
        QThread::usleep(300);
    }
    QVERIFY2(sent, "the run ended before it could be stopped");
    QVERIFY(run.waitForFinished(60000));
    // Ended by the signal itself, as a shell reports it: status 128 + the signal.
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QCOMPARE(run.exitCode(), signal);
    QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(leftovers(out), QStringList()); // no temporary, no empty folder
    // The next run lists the stopped one's objects with its own.
    const QStringList stopped = objectFiles(out);
    QVERIFY(!stopped.isEmpty());
    QCOMPARE(archive({u"--id"_s, u"36"_s}, out).status, 0);
    const QStringList listed = listedFiles(dumpOf(out + u"/DICOMDIR"_s));
    QCOMPARE(listed, objectFiles(out));
    for (const QString &file : stopped)
        QVERIFY2(listed.contains(file), qPrintable(file));
}

void TestFileSetFolder::fullDiscLeavesNothingPartial()
{
    // A 300 KiB disc holds a few of the demo's objects.
    const QString disc = m_dir.filePath(u"disc"_s);
    QVERIFY(QDir().mkpath(disc));
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=300k"_s, u"tmpfs"_s, disc});
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("a small tmpfs cannot be mounted here (that needs root)");
    const auto unmount = qScopeGuard([&disc] { QProcess::execute(u"umount"_s, {disc}); });
    const BatchRun run = archive({u"--all"_s}, disc);
    QCOMPARE(run.status, 1);
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QVERIFY2(run.err.contains(u"：%1\n"_s.arg(reason)), qPrintable(run.err.left(2000)));
    QVERIFY(!run.err.contains(u"I/O suspension"_s));
    QCOMPARE(leftovers(disc), QStringList());
    // What landed is whole, and the summary counts it.
    const QStringList files = objectFiles(disc);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QVERIFY2(!attributeOf(disc + u'/' + file, DCM_SOPInstanceUID).isEmpty(), qPrintable(file));
    QVERIFY2(run.err.endsWith(u"; %1 objects stored\n"_s.arg(files.size())), qPrintable(run.err.right(200)));
    if (QFile::exists(disc + u"/DICOMDIR"_s))
        QCOMPARE(listedFiles(dumpOf(disc + u"/DICOMDIR"_s)), files);
    else
        QVERIFY2(run.err.contains(u"DICOMDIR：%1"_s.arg(reason)), qPrintable(run.err.right(1000)));
}

void TestFileSetFolder::outFolder_data()
{
    QTest::addColumn<QString>("out");     // under the test's folder
    QTest::addColumn<QString>("prepare"); // "file", "folder DICOMDIR" or nothing
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // %1: the out folder, %2: its parent
    QTest::newRow("made when only it is missing") << u"new"_s << QString() << 0 << QString();
    QTest::newRow("made, named with a slash at the end") << u"new2/"_s << QString() << 0 << QString();
    QTest::newRow("its parent never made")
        << u"nosuch/new"_s << QString() << 1
        << u"输出文件夹 %1 不存在，它所在的文件夹 %2 也不存在（只新建最后一级文件夹）。"_s;
    QTest::newRow("a file") << u"file"_s << u"file"_s << 1 << u"输出文件夹 %1 不是文件夹。"_s;
    QTest::newRow("DICOMDIR a folder") << u"dicomdir-folder"_s << u"folder DICOMDIR"_s << 1
                                       << u"%1/DICOMDIR 是一个文件夹，无法写入 DICOMDIR。"_s;
}

void TestFileSetFolder::outFolder()
{
    QFETCH(QString, out);
    QFETCH(QString, prepare);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(u"out-"_s + out);
    if (prepare == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (prepare == u"folder DICOMDIR") {
        QVERIFY(QDir().mkpath(path + u"/DICOMDIR"_s));
    }
    const BatchRun run = archive({u"--id"_s, u"1"_s}, path);
    QCOMPARE(run.status, status);
    if (status == 0) {
        QCOMPARE(listedFiles(dumpOf(path + u"/DICOMDIR"_s)), objectFiles(path));
        return;
    }
    const QString parent = QFileInfo(path).absolutePath();
    message.replace(u"%1"_s, QDir::toNativeSeparators(path)).replace(u"%2"_s, QDir::toNativeSeparators(parent));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(path + u"/P"_s));
    if (out.contains(u"/n"_s))
        QVERIFY(!QFileInfo::exists(parent));
    if (prepare == u"folder DICOMDIR")
        QCOMPARE(objectFiles(path), QStringList()); // refused before any object is written
}

QTEST_MAIN(TestFileSetFolder)
#include "tst_filesetfolder.moc"
