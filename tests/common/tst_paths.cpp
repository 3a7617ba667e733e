// Paths of the backup set: workstation paths as text, and files found
// without regard to case as Windows would find them.
#include "common/backupset.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

// Resolves names written the Windows way, with backslashes and in any case, against files made in
// a temporary folder, and checks the paths that BackupSet derives from its folder. A part found on
// disc takes the disc's spelling, and a part not found keeps its own. Each test has its own
// QTemporaryDir, so they do not depend on each other.
class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void resolveIn_data();
    void resolveIn();
    void backupSetFiles();
    void parentFolder();
    void fileExists();
};

void TestPaths::resolveIn_data()
{
    QTest::addColumn<QStringList>("onDisc");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("exact") << QStringList{u"dir.fy"_s} << u"dir.fy"_s << u"dir.fy"_s;
    QTest::newRow("upper case on disc") << QStringList{u"DIR.FY"_s} << u"dir.fy"_s << u"DIR.FY"_s;
    // Both the folder and the file differ in case from the disc, so each part of the path has to
    // be looked up by itself.
    QTest::newRow("backslash path") << QStringList{u"ReportFormat/A4P1.FR3"_s} << u"reportformat\\a4p1.fr3"_s
                                    << u"ReportFormat/A4P1.FR3"_s;
    QTest::newRow("Chinese folder") << QStringList{u"病人图像/P1/c1.jpg"_s} << u"病人图像\\P1\\C1.JPG"_s
                                    << u"病人图像/P1/c1.jpg"_s;
    QTest::newRow("missing kept as written") << QStringList{} << u"logo\\a.bmp"_s << u"logo/a.bmp"_s;
    // LOGO is found and takes the disc's spelling; a.bmp is not in it and stays as written, which
    // gives LOGO/a.bmp.
    QTest::newRow("missing below a found folder")
        << QStringList{u"LOGO/x.bmp"_s} << u"logo\\a.bmp"_s << u"LOGO/a.bmp"_s;
    QTest::newRow("empty is the folder itself") << QStringList{} << QString() << QString();
    // Both files match without regard to case, so the exact spelling has to decide. This needs a
    // file system that tells case apart.
    QTest::newRow("exact wins over a case variant")
        << QStringList{u"Dir.fy"_s, u"dir.fy"_s} << u"dir.fy"_s << u"dir.fy"_s;
}

void TestPaths::resolveIn()
{
    QFETCH(QStringList, onDisc);
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    QTemporaryDir dir;
    for (const QString &file : onDisc) {
        // For a file without a folder the path is ".", which is there already, so mkpath has
        // nothing to make.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(file).path()));
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // An empty name leaves the folder with a trailing slash, as the slash is added in any case.
    QCOMPARE(paths::resolveIn(dir.path(), name), dir.path() + u'/' + resolved);
}

void TestPaths::backupSetFiles()
{
    QTemporaryDir dir;
    // The folders are made but dir.fy is not, so the database path below is expected in its
    // default spelling.
    QVERIFY(QDir(dir.path()).mkpath(u"REPORTFORMAT"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"病人图像"_s));
    const BackupSet set(dir.path());
    const QString base = QDir::toNativeSeparators(dir.path() + u'/');
    QCOMPARE(set.folder(), base);
    QCOMPARE(set.databaseFile(), base + u"dir.fy"_s);
    // The template folder ends with a separator, the images root does not; code that appends a
    // file name must mind the difference.
    QCOMPARE(set.templateFolder(), base + u"REPORTFORMAT"_s + QDir::separator());
    QCOMPARE(set.imagesRoot(), base + u"病人图像"_s);
}

void TestPaths::parentFolder()
{
    QTemporaryDir dir;
    const QString set = dir.filePath(u"set1"_s);
    QVERIFY(QDir().mkpath(set));
    QCOMPARE(BackupSet(set).parentFolder(), QDir::toNativeSeparators(dir.path() + u'/'));
    // The root has no folder above it and is its own parent.
    QCOMPARE(BackupSet(QDir::rootPath()).parentFolder(), QDir::toNativeSeparators(QDir::rootPath()));
}

void TestPaths::fileExists()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"dir.fy"_s));
    QVERIFY(!paths::fileExists(dir.filePath(u"dir.fy"_s))); // a folder does not count
    QVERIFY(paths::folderExists(dir.filePath(u"dir.fy"_s)));
    QVERIFY(!paths::fileExists(dir.filePath(u"none"_s)));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
