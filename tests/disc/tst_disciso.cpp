// zedirezov-batch disc --iso: the image read back by xorriso equals the disc's folder byte for
// byte (one disc, a CD, one image a patient), its volume ids as xorriso and blkid read them, an
// image larger than the medium refused with the folder kept and nothing left, and the images
// refused before anything is written: in the disc's folder, in the backup set, for a USB stick.
#include "../batch/batchrun.h"
#include "../support/filetree.h"

#include "batch/discisoimage.h"
#include "dicom/dcmtksetup.h"
#include "discimage/isoimage.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;

#if ZEDIREZOV_REQUIRE_FIXTURES
// Both forms return from the function that uses them, so the macro fits only a void test function,
// and its reason must be a string literal because it is joined to another one here.
#define TOOL_ABSENT(reason) QFAIL("xorriso is required: " reason)
#else
// Used from initTestCase, a skip there keeps the test functions from running at all, just as a
// failure does.
#define TOOL_ABSENT(reason) QSKIP(reason)
#endif

namespace {

// The label volumeIds expects for the Joliet volume id; no run passes this name as an argument.
const QString kHospital = u"江宁市第一人民医院"_s;

// Every file and folder below `folder` with each file's SHA-1, relative to it, sorted.
QStringList treeOf(const QString &folder)
{
    QStringList lines;
    // Hidden and system entries are asked for too, so that a stray dot file in one tree shows up
    // as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // A folder carries this word in place of a hash, which makes an empty folder count in the
        // comparison as well.
        QByteArray hash = "folder";
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        // Paths are relative, so trees at different places give equal lines when their contents
        // are equal.
        lines.append(QDir(folder).relativeFilePath(info.filePath()) + u' ' + QString::fromLatin1(hash));
    }
    // The iterator promises no order; two lists can be compared only once sorted.
    lines.sort();
    return lines;
}

// Gives standard output followed by standard error, not interleaved, so that a caller can both
// search the text and print it when a check fails.
QString runTool(const QString &program, const QStringList &args, int *status = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(180000);
    // A crash becomes -1, so callers need only compare the status with 0.
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Takes the lines of treeOf and cuts each at its first space, leaving the path without the hash.
// It serves where two folders must hold the same entries but their bytes are not compared.
QStringList namesOf(const QString &folder)
{
    QStringList names = treeOf(folder);
    for (QString &name : names)
        name = name.section(u' ', 0, 0);
    return names;
}

// The image's tree as xorriso extracts it.
QStringList extracted(const QString &iso, const QString &folder)
{
    int status = -1;
    // The image is opened for input only, and -osirrox on lets xorriso copy out of it to the disk.
    const QString said = runTool(u"xorriso"_s,
                                 {u"-osirrox"_s, u"on"_s, u"-indev"_s, iso, u"-extract"_s, u"/"_s, folder}, &status);
    // A failure is only logged: the caller compares the resulting tree with a non-empty one, and
    // the mismatch fails the test with xorriso's words beside it.
    if (status != 0)
        qWarning("%s", qPrintable(said));
    // xorriso gives the extracted root the image's permissions; the folder's own are not compared.
    return treeOf(folder);
}

bool haveXorriso()
{
    return !QStandardPaths::findExecutable(u"xorriso"_s).isEmpty();
}

} // namespace

// initTestCase makes three discs with their images once, and the tests after it read them. Tests
// that run the program again use output paths of their own, so they do not disturb the shared
// ones.
class TestDiscIso : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void volumeIdOf_data();
    void volumeIdOf();
    void imageOfEachPatient_data();
    void imageOfEachPatient();
    void imageIsTheFolder_data();
    void imageIsTheFolder();
    void volumeIds_data();
    void volumeIds();
    void mountedImageIsTheFolder();
    void tooSmallAMediumIsRefused();
    void stoppedWhileWritingLeavesNoImage();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();

private:
    BatchRun disc(const QStringList &args);

    // Holds the backup set, discs, images and the mount point, and is deleted with the test
    // object; anything mounted in it has to be unmounted before that.
    QTemporaryDir m_dir;
    // A copy of the built demo set, so the runs do not work on the original.
    QString m_demoSet;
    QString m_today; ///< yyyyMMdd of the runs
    QString m_tree;  ///< the name of patient 7's tree with --per-patient
};

BatchRun TestDiscIso::disc(const QStringList &args)
{
    return testing::runBatchCommand(QStringList{u"--backup-set"_s, m_demoSet, u"disc"_s} + args, false);
}

void TestDiscIso::initTestCase()
{
    zedirezov::dicom::initialise();
    QVERIFY(m_dir.isValid());
    // Checked before the copy and the three runs, which would be wasted without xorriso.
    if (!haveXorriso())
        TOOL_ABSENT("xorriso is not installed");
    m_demoSet = m_dir.filePath(u"demo"_s);
    QVERIFY(testsupport::copyTree(QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo"), m_demoSet));
    // Each name gives both paths: "cd" writes the folder disc-cd and the image cd.iso. The data
    // rows below spell these paths out, so a renamed run must be renamed there too.
    const struct
    {
        QString name;
        QStringList args;
    } runs[] = {
        {u"all"_s, {u"--all"_s}},
        {u"cd"_s, {u"--id"_s, u"1"_s, u"--media"_s, u"cd"_s}},
        {u"perpatient"_s, {u"--id"_s, u"7"_s, u"--per-patient"_s, u"--media"_s, u"bd"_s}},
    };
    // Taken before the runs and compared again after them, because the date becomes part of the
    // volume ids that volumeIds expects.
    m_today = QDate::currentDate().toString(u"yyyyMMdd"_s);
    for (const auto &run : runs) {
        const QString out = m_dir.filePath(u"disc-"_s + run.name);
        const QString iso = m_dir.filePath(run.name + u".iso"_s);
        const BatchRun done = disc(run.args + QStringList{u"--out"_s, out, u"--iso"_s, iso});
        // Some of the demo's rows name no report template: a warning, and the image written all the same.
        QVERIFY2(done.status == 0 || done.status == 3, qPrintable(run.name + u": "_s + done.err));
        QVERIFY2(done.out.contains(QDir::toNativeSeparators(iso).chopped(4)), qPrintable(done.out));
    }
    QVERIFY(m_today == QDate::currentDate().toString(u"yyyyMMdd"_s)); // not run across midnight
    // With --per-patient each patient has a folder of its own below the output folder; only
    // patient 7 was asked for, hence exactly one. Its name also ends the image's name, as in
    // perpatient_TREE.iso.
    const QStringList trees = QDir(m_dir.filePath(u"disc-perpatient"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(trees.size(), 1);
    m_tree = trees.first();
}

void TestDiscIso::volumeIdOf_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("volumeId");
    QTest::newRow("no patient") << QStringList{} << u"ZDZ_20270103"_s;
    QTest::newRow("one") << QStringList{u"20240001"_s} << u"ZDZ_20270103_20240001"_s;
    QTest::newRow("lowest and highest") << QStringList{u"20240036"_s, u"20240001"_s, u"20240017"_s}
                                        << u"ZDZ_20270103_20240001_20240036"_s;
    // As text the order would be 10, 100, 9; by value the lowest is 9 and the highest 100.
    QTest::newRow("by number, not by text") << QStringList{u"10"_s, u"9"_s, u"100"_s} << u"ZDZ_20270103_9_100"_s;
    // A space and a null string do not count, and the one number left is written once, not as 7_7.
    QTest::newRow("blank ones left out") << QStringList{u" "_s, u"7"_s, QString()} << u"ZDZ_20270103_7"_s;
    // Each character outside A-Z, 0-9 and underscore turns into an underscore and letters go to
    // upper case: the two Chinese characters give __3, us-12a gives US_12A. Here 3 sorts below 12.
    QTest::newRow("not d-characters") << QStringList{u"us-12a"_s, u"超声3"_s} << u"ZDZ_20270103___3_US_12A"_s;
    // ZDZ_20270103_ takes 13 characters, the first number 13 more and the underscore one, 27 in
    // all; five digits of the second number fill the 32.
    QTest::newRow("cut at 32") << QStringList{u"1234567890123"_s, u"9234567890123"_s}
                               << u"ZDZ_20270103_1234567890123_92345"_s;
}

void TestDiscIso::volumeIdOf()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, volumeId);
    const QString id = batch::discVolumeId(QDate(2027, 1, 3), numbers);
    QCOMPARE(id, volumeId);
    // The id must also pass the image writer's own check, where an empty string means no error.
    QCOMPARE(discimage::isoVolumeIdError(id), QString());
}

void TestDiscIso::imageOfEachPatient_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("perPatient");
    QTest::newRow("an extension") << u"/d/a.iso"_s << u"/d/a_D1234567.iso"_s;
    // Only the last dot starts the extension, so the patient's part goes between a.b and .iso.
    QTest::newRow("two dots") << u"/d/a.b.iso"_s << u"/d/a.b_D1234567.iso"_s;
    QTest::newRow("no extension") << u"/d/disc"_s << u"/d/disc_D1234567"_s;
}

void TestDiscIso::imageOfEachPatient()
{
    QFETCH(QString, iso);
    QFETCH(QString, perPatient);
    QCOMPARE(batch::perPatientIsoPath(iso, u"D1234567"_s), perPatient);
}

void TestDiscIso::imageIsTheFolder_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("folder");
    QTest::newRow("--all, a DVD") << u"all.iso"_s << u"disc-all"_s;
    QTest::newRow("one patient, a CD") << u"cd.iso"_s << u"disc-cd"_s;
    // TREE is replaced by m_tree in the test function.
    QTest::newRow("--per-patient, a BD") << u"perpatient_TREE.iso"_s << u"disc-perpatient/TREE"_s;
}

void TestDiscIso::imageIsTheFolder()
{
    QFETCH(QString, iso);
    QFETCH(QString, folder);
    iso.replace(u"TREE"_s, m_tree);
    folder.replace(u"TREE"_s, m_tree);
    const QString image = m_dir.filePath(iso);
    QVERIFY2(QFileInfo(image).isFile(), qPrintable(image));
    const QStringList written = treeOf(m_dir.filePath(folder));
    // Without this, two empty trees would compare equal and the test would pass on nothing.
    QVERIFY(written.size() > 5);
    // Each image is extracted to its own folder, all.iso to back-all, so files of one row cannot
    // turn up in another.
    const QString back = m_dir.filePath(u"back-"_s + QFileInfo(iso).completeBaseName());
    QCOMPARE(extracted(image, back), written);
}

void TestDiscIso::volumeIds_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("numbers");
    QTest::newRow("--all: the lowest and highest numbers") << u"all.iso"_s << u"20240001_20240036"_s;
    QTest::newRow("one patient") << u"cd.iso"_s << u"20240001"_s;
    QTest::newRow("--per-patient") << u"perpatient_TREE.iso"_s << u"20240007"_s;
}

void TestDiscIso::volumeIds()
{
    QFETCH(QString, iso);
    QFETCH(QString, numbers);
    iso.replace(u"TREE"_s, m_tree);
    const QString image = m_dir.filePath(iso);
    const QString volumeId = u"ZDZ_"_s + m_today + u'_' + numbers;
    const QString pvd = runTool(u"xorriso"_s, {u"-indev"_s, image, u"-pvd_info"_s});
    // The newline closes the match: without it the id ending in _20240001 would also be found in
    // one ending in _20240001_20240036.
    QVERIFY2(pvd.contains(u"Volume Id    : "_s + volumeId + u'\n'), qPrintable(pvd));
    if (QStandardPaths::findExecutable(u"blkid"_s).isEmpty())
        QSKIP("blkid is not installed: the Joliet volume id is not read");
    // blkid gives the Joliet volume id where it differs from the primary one.
    const QString label = runTool(u"blkid"_s, {u"-p"_s, u"-o"_s, u"value"_s, u"-s"_s, u"LABEL"_s, image}).trimmed();
    // The Joliet id can hold Chinese characters, which the d-characters of the primary id cannot.
    QCOMPARE(label, kHospital);
}

// Mounted as a CD is (the kernel's iso9660, else fuseiso), the image shows the folder.
void TestDiscIso::mountedImageIsTheFolder()
{
    const QString point = m_dir.filePath(u"mounted"_s);
    QVERIFY(QDir().mkpath(point));
    int status = -1;
    QString unmount = u"umount"_s;
    runTool(u"mount"_s, {u"-o"_s, u"loop,ro"_s, m_dir.filePath(u"all.iso"_s), point}, &status);
    // The loop mount usually needs root; where it fails, fuseiso is tried and the matching unmount
    // program is remembered.
    if (status != 0 && !QStandardPaths::findExecutable(u"fuseiso"_s).isEmpty()) {
        unmount = u"fusermount"_s;
        runTool(u"fuseiso"_s, {m_dir.filePath(u"all.iso"_s), point}, &status);
    }
    if (status != 0)
        QSKIP("an ISO image cannot be mounted here (no iso9660 in the kernel, no fuseiso)");
    // Set up only once something is mounted, and run on each way out, a failed comparison
    // included, so the mount is gone before m_dir is deleted.
    const auto done = qScopeGuard([&] {
        QProcess::execute(unmount, unmount == u"umount"_s ? QStringList{point} : QStringList{u"-u"_s, point});
    });
    // Names come first, so a lost or altered name is reported as such before contents are
    // compared.
    QCOMPARE(namesOf(point), namesOf(m_dir.filePath(u"disc-all"_s)));
    QCOMPARE(treeOf(point), treeOf(m_dir.filePath(u"disc-all"_s)));
}

// The demo's patient 1 fills some megabytes: a medium of one megabyte cannot hold it.
void TestDiscIso::tooSmallAMediumIsRefused()
{
    // A folder for this image alone, so the listing at the end shows only what this run left.
    const QString images = m_dir.filePath(u"small"_s);
    QVERIFY(QDir().mkpath(images));
    const QString out = m_dir.filePath(u"disc-small"_s);
    const QString iso = images + u"/small.iso"_s;
    // The program inherits the variable. It is removed right after the run, before any check can
    // return, or later runs would get the tiny medium too.
    qputenv("ZEDIREZOV_DISC_MEDIUM_BYTES", "1000000");
    const BatchRun run = disc({u"--id"_s, u"1"_s, u"--media"_s, u"cd"_s, u"--out"_s, out, u"--iso"_s, iso});
    qunsetenv("ZEDIREZOV_DISC_MEDIUM_BYTES");
    QCOMPARE(run.status, 1);
    // The message must name the image, give the capacity (1000000 bytes read as 1.0 MB), suggest
    // --per-patient and say that the disc's folder is written.
    for (const QString &said : {u"未写光盘映像 "_s + QDir::toNativeSeparators(iso), u"超过所选介质的容量 1.0 MB"_s,
                                u"--per-patient"_s, u"光盘文件夹已写好"_s})
        QVERIFY2(run.err.contains(said), qPrintable(said + u"\n"_s + run.err));
    QVERIFY(QFileInfo(out + u"/INDEX.HTM"_s).isFile());
    QVERIFY(QFileInfo(out + u"/DICOMDIR"_s).isFile());
    // Same patient and medium as the cd run, so the kept folder must have the same entries.
    QCOMPARE(namesOf(out), namesOf(m_dir.filePath(u"disc-cd"_s)));
    // No image, and no temporary one beside it.
    QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A signal while the image is written (its temporary file seen beside FILE) takes that file
// away, and xorriso with it: no image, whole or half, is left.
void TestDiscIso::stoppedWhileWritingLeavesNoImage()
{
    const QString images = m_dir.filePath(u"stopped"_s);
    QVERIFY(QDir().mkpath(images));
    QProcess program;
    // Started directly rather than through disc(), since the signal needs the process id while the
    // program still runs.
    program.start(QStringLiteral(ZEDIREZOV_BATCH_PROGRAM),
                  {u"--backup-set"_s, m_demoSet, u"disc"_s, u"--all"_s, u"--out"_s, m_dir.filePath(u"disc-stopped"_s),
                   u"--iso"_s, images + u"/stopped.iso"_s});
    QVERIFY(program.waitForStarted());
    const QDir folder(images);
    bool seen = false;
    QElapsedTimer timer;
    timer.start();
    while (!seen && program.state() == QProcess::Running && timer.elapsed() < 120000) {
        // The temporary name begins with a dot, so the filter must include hidden files. The loop
        // looks about every half millisecond and gives up when the program ends or after two
        // minutes.
        seen = !folder.entryList({u".stopped.iso.*"_s}, QDir::Files | QDir::Hidden).isEmpty();
        if (!seen)
            QThread::usleep(500);
    }
    if (!seen)
        QSKIP("the image was written before its temporary file was seen");
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    // Retried for up to five seconds, as the folder need not be empty at the very moment the
    // program ends.
    QTRY_COMPARE_WITH_TIMEOUT(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList(),
                              5000);
}

void TestDiscIso::refusedBeforeWriting_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // OUT, SET, NONE and IMAGES stand for real paths filled in by the test function. Status 1 goes
    // with a refused place for the image, 2 with options that do not fit together.
    QTest::newRow("in the disc's folder")
        << QStringList{u"--iso"_s, u"OUT/DISC.ISO"_s} << 1 << u"映像会把自己也收进去"_s;
    QTest::newRow("the disc's folder itself") << QStringList{u"--iso"_s, u"OUT"_s} << 1 << u"映像会把自己也收进去"_s;
    QTest::newRow("in the backup set") << QStringList{u"--iso"_s, u"SET/disc.iso"_s} << 1 << u"光盘不写入备份集"_s;
    QTest::newRow("a folder that is not there") << QStringList{u"--iso"_s, u"NONE/disc.iso"_s} << 1 << u"不存在"_s;
    QTest::newRow("a USB stick") << QStringList{u"--iso"_s, u"IMAGES/disc.iso"_s, u"--media"_s, u"usb"_s} << 2
                                 << u"--iso is for --media cd, dvd or bd; for a USB stick copy the --out folder"_s;
}

void TestDiscIso::refusedBeforeWriting()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(u"never"_s);
    const QString images = m_dir.filePath(u"images"_s);
    QVERIFY(QDir().mkpath(images));
    // The replacement is case-sensitive, so options such as --iso stay as they are.
    args.replaceInStrings(u"OUT"_s, out);
    args.replaceInStrings(u"SET"_s, m_demoSet);
    args.replaceInStrings(u"NONE"_s, m_dir.filePath(u"none"_s));
    args.replaceInStrings(u"IMAGES"_s, images);
    // Hashes taken before the run show afterwards that the backup set was neither added to nor
    // changed.
    const QStringList setBefore = treeOf(m_demoSet);
    const BatchRun run = disc(QStringList{u"--id"_s, u"1"_s, u"--out"_s, out} + args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The disc's folder must not even exist: the refusal has to come before the disc is written,
    // not just before the image.
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(QDir(images).isEmpty());
    QCOMPARE(treeOf(m_demoSet), setBefore);
}

// The class with Q_OBJECT is defined in this source file, so moc's output is included after it.
QTEST_MAIN(TestDiscIso)
#include "tst_disciso.moc"
