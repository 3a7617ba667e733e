// A disc folder written as an ISO 9660 image by xorriso, read back by xorriso itself (its own
// extraction, its ISO 9660 names) and by util-linux's blkid (the volume ids); what is refused
// before writing, with the words the user sees.

#include "stoppedrun.h"

#include "discimage/isoimage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QStorageInfo>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

QByteArray run(const QString &program, const QStringList &arguments, int *status = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (status)
        *status = process.exitCode();
    return process.readAllStandardOutput();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(7);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// A disc's tree in small: 8.3 upper-case names, a file without extension, an empty file and folder.
void writeDiscTree(const QString &root)
{
    writeFile(root + u"/README.TXT"_s, "\xEF\xBB\xBF本光盘\r\n"_ba);
    writeFile(root + u"/INDEX.HTM"_s, "<!DOCTYPE html><title>list</title>"_ba);
    writeFile(root + u"/IHE_PDI/P0000001.HTM"_s, "<p>patient</p>"_ba);
    writeFile(root + u"/IHE_PDI/IMG00001.JPG"_s, randomBytes(300000));
    writeFile(root + u"/DICOM/PAT00001/STU00001/SER00001/IM000001"_s, randomBytes(70001));
    writeFile(root + u"/WEB/EMPTY.JS"_s, QByteArray());
    QVERIFY(QDir().mkpath(root + u"/WEB/NOTHING"_s));
}

// Each path under the folder with its bytes ("/" ending a folder's).
QMap<QString, QByteArray> contents(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        const QString name = QDir(root).relativeFilePath(entry.filePath());
        QFile file(entry.filePath());
        if (entry.isDir())
            out.insert(name + u'/', {});
        else if (file.open(QIODevice::ReadOnly))
            out.insert(name, file.readAll());
    }
    return out;
}

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(u"^\\."_s));
}

} // namespace

class TestIsoImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readBack();
    void dashedNames();
    void mounted();
    void refused_data();
    void refused();
    void stoppedBySignal();

private:
    QTemporaryDir m_dir;
};

void TestIsoImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(u"xorriso"_s).isEmpty())
        QSKIP("xorriso is not installed");
}

void TestIsoImage::readBack()
{
    const QString tree = m_dir.filePath(u"disc"_s);
    writeDiscTree(tree);
    const QString iso = m_dir.filePath(u"disc.iso"_s);
    writeFile(iso, "an older image");
    const QString why = discimage::writeIsoImage(tree, iso, u"20270103_U1234"_s,
                                                 u"上海市第一人民医院超声科:B/超声诊断中心"_s, 700'000'000);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(QFileInfo(iso).size() % 2048, 0);
    QCOMPARE(hiddenFiles(m_dir.path()), QStringList());

    const QString back = m_dir.filePath(u"back"_s);
    int status = -1;
    run(u"xorriso"_s, {u"-osirrox"_s, u"on"_s, u"-indev"_s, iso, u"-extract"_s, u"/"_s, back}, &status);
    QCOMPARE(status, 0);
    QCOMPARE(contents(back), contents(tree));

    // The plain ISO 9660 tree (no Rock Ridge, no Joliet): Level 1 names, 8 characters, a dot, 3.
    const QString listed = QString::fromUtf8(
        run(u"xorriso"_s, {u"-read_fs"_s, u"ecma119"_s, u"-indev"_s, iso, u"-find"_s, u"/"_s}));
    static const QRegularExpression level1(u"^[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{0,3})?(;1)?$"_s);
    int names = 0;
    for (const QString &line : listed.split(u'\n', Qt::SkipEmptyParts)) {
        const QString path = line.trimmed().remove(u'\'');
        for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
            QVERIFY2(level1.match(part).hasMatch(), qPrintable(path));
            ++names;
        }
    }
    QVERIFY2(names >= 12, qPrintable(listed));

    // blkid reads both descriptors and gives the Joliet name where it differs from the primary one.
    if (!QStandardPaths::findExecutable(u"blkid"_s).isEmpty()) {
        const QString label =
            QString::fromUtf8(run(u"blkid"_s, {u"-p"_s, u"-o"_s, u"value"_s, u"-s"_s, u"LABEL"_s, iso})).trimmed();
        QCOMPARE(label, u"上海市第一人民医院超声科_B_超"_s); // its first 16 characters
    }
    const QString pvd = QString::fromUtf8(run(u"xorriso"_s, {u"-indev"_s, iso, u"-pvd_info"_s}));
    QVERIFY2(pvd.contains(QRegularExpression(u"Volume Id\\s*:\\s*20270103_U1234\\n"_s)), qPrintable(pvd));
}

// Names that a program would take for options are still files, and a relative folder is found.
void TestIsoImage::dashedNames()
{
    const QString tree = m_dir.filePath(u"-end"_s);
    writeDiscTree(tree);
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    const QString why = discimage::writeIsoImage(u"-end"_s, u"-commit.iso"_s, u"DASHED"_s, QString(), 700'000'000);
    QDir::setCurrent(before);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString back = m_dir.filePath(u"dashed-back"_s);
    run(u"xorriso"_s,
        {u"-osirrox"_s, u"on"_s, u"-indev"_s, m_dir.filePath(u"-commit.iso"_s), u"-extract"_s, u"/"_s, back});
    QCOMPARE(contents(back), contents(tree));
}

// Mounted as a disc: by the kernel's iso9660 where it has one, else through FUSE (a container's
// kernel may lack it), the files equal the folder's.
void TestIsoImage::mounted()
{
    const QString tree = m_dir.filePath(u"mounted"_s);
    writeDiscTree(tree);
    const QString iso = m_dir.filePath(u"mounted.iso"_s);
    const QString why = discimage::writeIsoImage(tree, iso, u"MOUNTED"_s, u"医院"_s, 700'000'000);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString point = m_dir.filePath(u"point"_s);
    QVERIFY(QDir().mkpath(point));
    int status = -1;
    QString unmount = u"umount"_s;
    run(u"mount"_s, {u"-o"_s, u"loop,ro"_s, iso, point}, &status);
    if (status != 0 && !QStandardPaths::findExecutable(u"fuseiso"_s).isEmpty()) {
        unmount = u"fusermount"_s;
        run(u"fuseiso"_s, {iso, point}, &status);
    }
    if (status != 0)
        QSKIP("an ISO image cannot be mounted here (no iso9660 in the kernel, no fuseiso)");
    const auto done = qScopeGuard([&] {
        QProcess::execute(unmount, unmount == u"umount"_s ? QStringList{point} : QStringList{u"-u"_s, point});
    });
    QCOMPARE(contents(point), contents(tree));
}

void TestIsoImage::refused_data()
{
    QTest::addColumn<QString>("volumeId");
    QTest::addColumn<qint64>("medium");
    QTest::addColumn<qint64>("largeFile"); ///< a sparse file of this size beside the tree; 0 none
    QTest::addColumn<QString>("isoName");
    QTest::addColumn<QStringList>("words");

    const QStringList volumeIdWords{u"不能用作 ISO 9660 卷标"_s, u"1 至 32 个大写英文字母、数字或 _"_s};
    QTest::newRow("volume id lower case") << u"disc_1"_s << 700'000'000ll << 0ll << u"out.iso"_s << volumeIdWords;
    QTest::newRow("volume id of 33") << QString(33, u'A') << 700'000'000ll << 0ll << u"out.iso"_s << volumeIdWords;
    QTest::newRow("volume id empty") << QString() << 700'000'000ll << 0ll << u"out.iso"_s << volumeIdWords;
    QTest::newRow("volume id not ASCII") << u"医院"_s << 700'000'000ll << 0ll << u"out.iso"_s << volumeIdWords;
    QTest::newRow("over the medium") << u"DISC"_s << 300'000ll << 0ll << u"out.iso"_s
                                     << QStringList{u"超过所选介质的容量 0.3 MB（300,000 字节）"_s, u"--per-patient"_s,
                                                    u"缩小所选的病人范围"_s, u"（6 个文件）"_s,
                                                    u"光盘映像将有 0.9 MB（"_s};
    QTest::newRow("a file of 4 GiB")
        << u"DISC"_s << 25'000'000'000ll << 4294967296ll << u"out.iso"_s
        << QStringList{u"4.29 GB（4,294,967,296 字节），超过 ISO 9660 光盘映像中单个文件的上限 4 GiB"_s,
                       u"--per-patient"_s, u"BIG.DCM"_s};
    QTest::newRow("a file of 5 GiB") << u"DISC"_s << 25'000'000'000ll << 5368709120ll << u"out.iso"_s
                                     << QStringList{u"5.37 GB"_s, u"上限 4 GiB"_s};
    QTest::newRow("image inside its folder")
        << u"DISC"_s << 700'000'000ll << 0ll << u"tree/DISC.ISO"_s << QStringList{u"不能写在它所收的文件夹"_s};
}

void TestIsoImage::refused()
{
    QFETCH(QString, volumeId);
    QFETCH(qint64, medium);
    QFETCH(qint64, largeFile);
    QFETCH(QString, isoName);
    QFETCH(QStringList, words);

    QTemporaryDir dir;
    const QString tree = dir.filePath(u"tree"_s);
    writeDiscTree(tree);
    if (largeFile > 0) {
        QFile big(tree + u"/DICOM/BIG.DCM"_s);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(largeFile)); // sparse: nothing of it is on the disc
    }
    const QString iso = dir.filePath(isoName);
    const QString why = discimage::writeIsoImage(tree, iso, volumeId, u"医院"_s, medium);
    QVERIFY2(why.startsWith(u"未写光盘映像 %1："_s.arg(QDir::toNativeSeparators(iso))), qPrintable(why));
    for (const QString &word : words)
        QVERIFY2(why.contains(word), qPrintable(why));
    QVERIFY(!QFile::exists(iso));
    QCOMPARE(hiddenFiles(dir.path()), QStringList());

    // The size it claims is the size of the image once a medium holds it.
    static const QRegularExpression claimed(u"将有 [\\d.]+ [MG]B（([\\d,]+) 字节）"_s);
    if (const QRegularExpressionMatch m = claimed.match(why); m.hasMatch()) {
        QVERIFY(discimage::writeIsoImage(tree, iso, volumeId, QString(), medium * 100).isEmpty());
        QCOMPARE(QFileInfo(iso).size(), m.captured(1).remove(u',').toLongLong());
    }
}

// SIGTERM while xorriso writes: neither the temporary image nor a xorriso that would write it on.
void TestIsoImage::stoppedBySignal()
{
    QTemporaryDir dir;
    // xorriso refuses an image the disc has no room for: the 1.5 GB written out whole need it.
    if (QStorageInfo(dir.path()).bytesAvailable() < 3LL * 1024 * 1024 * 1024)
        QSKIP("less than 3 GB free in the temporary folder, where the image of 1.5 GB is written");
    const QString tree = dir.filePath(u"tree"_s);
    writeDiscTree(tree);
    QFile big(tree + u"/DICOM/LARGE.DCM"_s);
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(1'500'000'000)); // sparse, but written out whole into the image: seconds of writing
    big.close();
    QVERIFY(QDir().mkpath(dir.filePath(u"images"_s)));
    testing::checkStoppedRun(u"iso"_s, tree, dir.filePath(u"images/DISC.ISO"_s));
}

QTEST_GUILESS_MAIN(TestIsoImage)
#include "tst_isoimage.moc"
