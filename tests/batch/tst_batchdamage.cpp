// zedirezov-batch on what a damaged disc can hold: each case ends with its
// message naming the file and its exit status, and the next run, on what is
// sound, reads and exports as usual.
#include "batchrun.h"
#include "support/damagedset.h"

#include "dicom/dcmtksetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;

namespace {

// Damages one thing in a freshly written backup set, runs a command on it, and checks the exit
// status, the message and that a following export still works. init runs before each case and puts
// a new set in m_set and an export folder in m_out. The rows of damage_data name the damage for
// damagedset::damage to apply, and expand fills in the folders, which differ from case to case.
// exportOntoAFullDisc leaves the set sound and exports to a tiny file system instead. native gives
// paths the platform's separators, as the messages are compared in that form.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// m_set and m_out are paths inside m_dir and go stale as soon as init replaces it.
class TestBatchDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zedirezov::dicom::initialise(); }
    void init();
    void damage_data();
    void damage();
    void exportOntoAFullDisc();

private:
    // Held by pointer so that init can swap it: destroying the old object removes the old folder
    // with whatever the last case did to it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_set;
    QString m_out;

    QString expand(QString text) const;
};

void TestBatchDamage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_set = m_dir->filePath(u"set"_s);
    m_out = m_dir->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(m_out));
    testing::damagedset::writeSet(m_set);
    // Keeps a value from the caller's environment out of the cases.
    qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
}

QString TestBatchDamage::expand(QString text) const
{
    // text is a copy, changed in place. Text without a marker comes back unchanged, so damage can
    // pass all arguments through here.
    return text.replace(u"{set}"_s, native(m_set)).replace(u"{out}"_s, native(m_out));
}

void TestBatchDamage::damage_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("args");
    // In these rows 1 goes with a database, set, template or export folder that cannot be used, 3
    // with a report picture that cannot be read, and 0 with damage the export puts up with.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a part of standard error; {set}, {out} stand for the folders
    const QStringList list{u"list"_s};
    const QStringList details{u"details"_s, u"--id"_s, u"1"_s};
    const QStringList exportOne{u"export"_s, u"--id"_s, u"1"_s, u"--out"_s, u"{out}"_s};
    // arg fills in %1 with this text while the {set} in it stays, to be replaced by expand once
    // the case has its folder.
    const QString db = u"{set}/dir.fy"_s;
    const QString notConnected = u"未连接数据库"_s;
    QTest::newRow("dir.fy missing") << u"db missing"_s << list << 1 << u"数据库文件 %1 不存在。"_s.arg(db);
    QTest::newRow("dir.fy missing, details") << u"db missing"_s << details << 1 << u"数据库文件 %1 不存在。"_s.arg(db);
    QTest::newRow("dir.fy missing, export") << u"db missing"_s << exportOne << 1 << u"数据库文件 %1 不存在。"_s.arg(db);
    QTest::newRow("dir.fy a folder") << u"db folder"_s << list << 1 << u"数据库文件 %1 是文件夹，不是文件。"_s.arg(db);
    QTest::newRow("dir.fy a folder, details")
        << u"db folder"_s << details << 1 << u"数据库文件 %1 是文件夹，不是文件。"_s.arg(db);
    // The link exists but its target does not, and the message is that of a missing file.
    QTest::newRow("dir.fy a dangling link")
        << u"db dangling link"_s << list << 1 << u"数据库文件 %1 不存在。"_s.arg(db);
    // Opening a pipe that has no writer normally blocks, so the kind of file has to be known
    // before an ordinary read is tried.
    QTest::newRow("dir.fy a fifo") << u"db fifo"_s << list << 1 << u"数据库文件 %1 是管道，不是普通文件。"_s.arg(db);
    // Reading this device to its end would never finish.
    QTest::newRow("dir.fy /dev/zero") << u"db /dev/zero"_s << list << 1
                                      << u"数据库文件 %1 是设备，不是普通文件。"_s.arg(db);
    QTest::newRow("dir.fy empty") << u"db empty"_s << list << 1 << u"数据库文件 %1 是空的。"_s.arg(db);
    // Pages are 4096 bytes and count from 0. 14436 bytes hold pages 0 to 2 (12288 bytes) and part
    // of page 3, so page 3 is the first one missing and 4 × 4096 = 16384 bytes the least expected.
    // In the next row 24576 bytes are exactly six pages, so page 6 is missing and 7 × 4096 = 28672
    // are needed.
    QTest::newRow("dir.fy truncated")
        << u"db truncated"_s << list << 1
        << u"数据库文件 %1 不完整（已截断）：只有 14436 字节，从第 3 页起缺失，应至少有 16384 字节。"_s.arg(db);
    // The last page (the page maps) cut off: no "damaged at page 2", the file is cut short.
    QTest::newRow("dir.fy cut at a page boundary")
        << u"db cut at a page"_s << list << 1
        << u"数据库文件 %1 不完整（已截断）：只有 24576 字节，从第 6 页起缺失，应至少有 28672 字节。"_s.arg(db);
    QTest::newRow("dir.fy corrupted") << u"db corrupted"_s << list << 1 << u"数据库文件 %1 在第 2 页损坏。"_s.arg(db);
    QTest::newRow("dir.fy another format") << u"db another format"_s << list << 1 << u"%1 不是 Jet 数据库。"_s.arg(db);
    QTest::newRow("dir.fy another password")
        << u"db another password"_s << list << 1 << u"未连接数据库文件 %1，无法查询：数据库密码不正确。"_s.arg(db);
    QTest::newRow("dir.fy without patient")
        << u"db without patient"_s << list << 1 << u"数据库文件 %1 中没有表 patient。"_s.arg(db);
    // With the same damage, details stops at name and export at rep_format: each reports a field
    // it asked for itself.
    QTest::newRow("dir.fy columns missing, details")
        << u"db columns missing"_s << details << 1 << u"Field 'name' not found."_s;
    QTest::newRow("dir.fy columns missing, export")
        << u"db columns missing"_s << exportOne << 1 << u"Field 'rep_format' not found"_s;
    QTest::newRow("backup set missing") << u"set missing"_s << list << 1 << u"备份集文件夹 {set} 不存在。"_s;
    QTest::newRow("backup set a file") << u"set a file"_s << list << 1 << u"备份集 {set} 不是文件夹。"_s;
    const QString fr3 = u"{set}/reportformat/a4p2.fr3"_s;
    // For these three rows naming the template file is enough; the reason given after it is left
    // open.
    QTest::newRow("template malformed") << u"template malformed"_s << exportOne << 1 << fr3;
    QTest::newRow("template truncated") << u"template truncated"_s << exportOne << 1 << fr3;
    QTest::newRow("template empty") << u"template empty"_s << exportOne << 1 << fr3;
    QTest::newRow("template a fifo") << u"template fifo"_s << exportOne << 1
                                     << u"报表模板 %1 是管道，不是普通文件。"_s.arg(fr3);
    QTest::newRow("template a folder") << u"template folder"_s << exportOne << 1
                                       << u"报表模板 %1 是文件夹，不是文件。"_s.arg(fr3);
    // A default QString is contained in any text, so the rows with one check the status and not
    // the message.
    QTest::newRow("template with unknown objects") << u"template unknown objects"_s << exportOne << 0 << QString();
    QTest::newRow("template with huge sizes") << u"template huge sizes"_s << exportOne << 0 << QString();
    QTest::newRow("template with 3000 objects") << u"template many objects"_s << exportOne << 0 << QString();
    const QString rpt2 = u"无法读取图片“{set}/病人图像/P1/rpt2.jpg”："_s;
    QTest::newRow("picture truncated") << u"picture truncated"_s << exportOne << 3 << rpt2;
    QTest::newRow("picture empty") << u"picture empty"_s << exportOne << 3 << rpt2 + u"文件是空的"_s;
    QTest::newRow("picture not an image") << u"picture not an image"_s << exportOne << 3 << rpt2;
    // At 4 bytes a pixel this picture would take 14.4 GB once decoded, so the size has to be
    // refused beforehand.
    QTest::newRow("picture enormous") << u"picture enormous"_s << exportOne << 3
                                      << rpt2 + u"图片尺寸过大（60000 × 60000 像素）"_s;
    QTest::newRow("picture a fifo") << u"picture fifo"_s << exportOne << 3 << rpt2 + u"是管道，不是普通文件"_s;
    // Unlike a report picture, an unusable logo does not change the exit status.
    QTest::newRow("logo a folder") << u"logo a folder"_s << exportOne << 0 << QString();
    QTest::newRow("logo setting empty") << u"logo setting empty"_s << exportOne << 0 << QString();
    QTest::newRow("Autorun.inf binary") << u"Autorun.inf binary"_s << exportOne << 0 << QString();
    QTest::newRow("Autorun.inf with a 1 MB line") << u"Autorun.inf 1 MB line"_s << exportOne << 0 << QString();
    QTest::newRow("Autorun.inf a fifo") << u"Autorun.inf fifo"_s << exportOne << 0 << QString();
    QTest::newRow("export folder under a file")
        << u"out under a file"_s << QStringList{u"export"_s, u"--id"_s, u"1"_s, u"--out"_s, u"{out}/reports"_s} << 1
        << u"导出文件夹 {out}/reports 不存在或不是文件夹。"_s;
    (void)notConnected;
}

void TestBatchDamage::damage()
{
    QFETCH(QString, what);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    testing::damagedset::damage(m_set, m_out, what);
    // A failed check inside the helper returns from the helper alone, so the test has to ask
    // before going on.
    if (QTest::currentTestFailed())
        return;
    QStringList expanded{u"--backup-set"_s, m_set};
    for (const QString &arg : std::as_const(args))
        expanded << expand(arg);
    QElapsedTimer clock;
    clock.start();
    const BatchRun run = testing::runBatchCommand(expanded);
    QVERIFY2(clock.elapsed() < 60000, "no case may hang");
    // The two texts go into one arg call, so a %3 within the output is not taken for a marker.
    QVERIFY2(run.status == status, qPrintable(u"status %1\n%2%3"_s.arg(run.status).arg(run.out, run.err)));
    // expand makes only the folders native; the outer call converts the rest of the path, such as
    // /dir.fy.
    QVERIFY2(run.err.contains(native(expand(message))), qPrintable(run.err));
    // A list that fails must not leave part of its rows on standard output.
    if (status == 1 && args.first() == u"list")
        QCOMPARE(run.out, QString());
    QVERIFY(!run.err.contains(u"5170264"_s)); // never the password
    if (qEnvironmentVariableIsSet("ZEDIREZOV_SHOW_MESSAGES"))
        qInfo().noquote() << run.err;

    // The viewer goes on: with the backup set sound again where the damage
    // was the whole set's, the next patient's report is written as usual.
    if (what.startsWith(u"db") || what.startsWith(u"set") || what.startsWith(u"logo") || what.startsWith(u"out")) {
        // Template, picture and Autorun.inf damage is left in place, so for those cases patient 2
        // has to export from the damaged set, even where patient 1's template could not be read.
        init();
    }
    // Has to follow init, which may have replaced m_dir, and avoids m_out, which the case may have
    // damaged.
    const QString out2 = m_dir->filePath(u"next"_s);
    QVERIFY(QDir().mkpath(out2));
    const BatchRun next = testing::runBatchCommand(
        {u"--backup-set"_s, m_set, u"export"_s, u"--id"_s, u"2"_s, u"--out"_s, out2});
    QVERIFY2(next.status == 0, qPrintable(next.err));
    QCOMPARE(QDir(out2).entryList(QDir::Files).size(), 1);
}

// A disc that fills up: the export fails with the message and leaves no file.
void TestBatchDamage::exportOntoAFullDisc()
{
    const QString disc = m_dir->filePath(u"disc"_s);
    QVERIFY(QDir().mkpath(disc));
    QProcess mount;
    // 16 KiB is meant to be less than the report needs, so writing runs out of space partway.
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=16k"_s, u"tmpfs"_s, disc});
    // waitForFinished is also false when mount cannot be started, so a system without it skips as
    // well.
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("a small tmpfs cannot be mounted here (that needs root)");
    // Runs on an early return from a failed check too; a folder still mounted could not be removed
    // with m_dir.
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {disc}); });
    const BatchRun run = testing::runBatchCommand(
        {u"--backup-set"_s, m_set, u"export"_s, u"--id"_s, u"1"_s, u"--out"_s, disc});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"不能写入 "_s + native(disc)), qPrintable(run.err));
    // Hidden and system entries are listed so that a leftover temporary file is seen.
    QCOMPARE(QDir(disc).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(TestBatchDamage)
#include "tst_batchdamage.moc"
