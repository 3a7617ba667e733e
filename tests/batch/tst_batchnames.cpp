// Names that travel: every export of the demo set copied onto a FAT image by mtools, the
// names of hostile patients (bidirectional controls, line breaks, hundreds of bytes) written
// and told on one line each, and stills whose names are not UTF-8 archived by dicom.
#include "../data/patientfixture.h"
#include "../support/filetree.h"
#include "batchrun.h"

#include "batch/batchoutput.h"
#include "common/localpath.h"
#include "dicom/dcmtksetup.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;

// The tools are installed by scripts/install-deps.sh; only a build run by hand without them skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define TOOL_ABSENT(reason) QFAIL("mtools and dosfstools are required: " reason)
#else
#define TOOL_ABSENT(reason) QSKIP(reason)
#endif

namespace {

const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");

QHash<QString, QVariant> patient(int id, const QVariant &name, const QVariant &reportDate,
                                 const QString &repFormat = u"a4p1.fr3"_s)
{
    return {{u"id"_s, id},
            {u"csid"_s, 20240000.0 + id},
            {u"name"_s, name},
            {u"baogaoriqi"_s, reportDate},
            {u"rep_format"_s, repFormat},
            {u"imagepath"_s, QString()}};
}

// The demo's templates and these rows, the names up to 255 characters long.
QString writeSet(const QString &folder, const QList<QHash<QString, QVariant>> &rows)
{
    if (!QDir().mkpath(folder + u"/reportformat"_s))
        return {};
    for (const QString &name : QDir(kTemplates).entryList({u"*.fr3"_s}))
        QFile::copy(kTemplates + u'/' + name, folder + u"/reportformat/"_s + name);
    QList<jetwriter::Column> columns = testing::patientColumns();
    for (jetwriter::Column &column : columns) {
        if (column.name == u"name")
            column.size = 255;
    }
    testing::writePatientDatabase(folder + u"/dir.fy"_s, rows, u"5170264"_s, columns);
    return folder;
}

// Every file and folder below `folder`, relative to it, sorted.
QStringList entries(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
};

// mtools read and write names in the locale's code set: UTF-8 here.
ToolRun runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    environment.insert(u"MTOOLS_SKIP_CHECK"_s, u"1"_s);
    process.setProcessEnvironment(environment);
    process.start(program, args);
    process.closeWriteChannel(); // a question of mcopy's (a name clash) gets no answer
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Copies the folder's contents onto a new FAT image and lists what the image then holds.
QStringList copiedOntoFat(const QString &folder, const QString &image, QString *why)
{
    qint64 bytes = 0;
    for (const QString &entry : entries(folder))
        bytes += QFileInfo(folder + u'/' + entry).size() + 4096;
    const qint64 kib = std::max<qint64>(8192, bytes / 1024 * 2);
    ToolRun made = runTool(u"mkfs.vfat"_s, {u"-C"_s, image, QString::number(kib)});
    if (made.status != 0) {
        *why = u"mkfs.vfat: "_s + made.err;
        return {};
    }
    QStringList args{u"-s"_s, u"-i"_s, image};
    for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        args.append(folder + u'/' + entry);
    args.append(u"::/"_s);
    const ToolRun copied = runTool(u"mcopy"_s, args);
    if (copied.status != 0 || !copied.err.isEmpty()) {
        *why = u"mcopy (%1): %2"_s.arg(copied.status).arg(copied.err);
        return {};
    }
    const ToolRun listed = runTool(u"mdir"_s, {u"-/"_s, u"-b"_s, u"-i"_s, image, u"::/"_s});
    QStringList names;
    for (QString line : listed.out.split(u'\n', Qt::SkipEmptyParts)) {
        line.remove(QRegularExpression(u"^::/"_s));
        line.remove(QRegularExpression(u"/$"_s));
        names.append(line);
    }
    names.sort();
    return names;
}

bool writeAt(const QByteArray &path, const QByteArray &bytes)
{
    std::FILE *file = std::fopen(path.constData(), "wb");
    const bool written = file && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return file && std::fclose(file) == 0 && written;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBatchNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineEscapes_data();
    void lineEscapes();
    void demoOntoFat_data();
    void demoOntoFat();
    void hostileNames();
    void stillsNotUtf8();

private:
    QString m_demo;
    QTemporaryDir m_dir;
};

void TestBatchNames::initTestCase()
{
    zedirezov::dicom::initialise();
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
}

void TestBatchNames::lineEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << u"2024-3-4 8.18.17王芳.pdf"_s << u"2024-3-4 8.18.17王芳.pdf"_s;
    QTest::newRow("a Windows path") << u"D:\\导出\\王芳.pdf"_s << u"D:\\导出\\王芳.pdf"_s;
    QTest::newRow("line breaks and a tab") << u"李\n娜\r\t"_s << u"李\\n娜\\r\\t"_s;
    QTest::newRow("a terminal's escape") << u"a\x1B[31mb"_s << u"a\\x1B[31mb"_s;
    QTest::newRow("DEL and C1") << u"a\u007Fb\u0085c"_s << u"a\\x7Fb\\x85c"_s;
    QTest::newRow("right-to-left override") << u"王芳\u202Egpj.exe"_s << u"王芳\\u202Egpj.exe"_s;
    QTest::newRow("isolates and marks") << u"\u2066a\u2069\u200F\u061C"_s << u"\\u2066a\\u2069\\u200F\\u061C"_s;
    QTest::newRow("a line separator") << u"a\u2028b"_s << u"a\\u2028b"_s;
    QTest::newRow("a byte that is no UTF-8") << files::decodeLocalName("c8\xFF.jpg") << u"c8\\xFF.jpg"_s;
}

// Each name or message on one line of the summary, showing what it holds.
void TestBatchNames::lineEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(batch::escapeControls(text), line);
}

void TestBatchNames::demoOntoFat_data()
{
    QTest::addColumn<QString>("format");
    for (const char *format : {"pdf", "tiff", "rtf", "bmp", "jpeg", "html"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

// No mount is needed: mtools write the image as FAT, and refuse a name FAT cannot hold
// (a time 8:18:17 among them).
void TestBatchNames::demoOntoFat()
{
    QFETCH(QString, format);
    if (QStandardPaths::findExecutable(u"mcopy"_s).isEmpty()
        || QStandardPaths::findExecutable(u"mkfs.vfat"_s).isEmpty())
        TOOL_ABSENT("mtools or dosfstools are not installed");
    const QString out = m_dir.filePath(u"demo-"_s + format);
    QVERIFY(QDir().mkpath(out));
    const BatchRun r = testing::runBatchCommand(
        {u"--backup-set"_s, m_demo, u"export"_s, u"--all"_s, u"--format"_s, format, u"--out"_s, out});
    QVERIFY2(r.status == 0 || r.status == 3, qPrintable(r.err)); // three rows have no report
    const QStringList written = entries(out);
    QVERIFY(written.size() >= 33);
    QVERIFY(written.contains(u"2024-3-4 8.31.34李娜."_s
                             + (format == u"tiff"       ? u"tif"_s
                                    : format == u"jpeg" ? u"jpg"_s
                                                        : format)));
    QString why;
    const QStringList onImage = copiedOntoFat(out, m_dir.filePath(u"demo-%1.img"_s.arg(format)), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(onImage, written);
}

// Patients whose names would turn a name around, break the summary's lines or run past 255 bytes.
void TestBatchNames::hostileNames()
{
    const QDateTime at8(QDate(2024, 3, 4), QTime(8, 0));
    const QString long100 = QString(100, u'王');
    const QString set = writeSet(m_dir.filePath(u"hostile"_s),
                                 {patient(1, u"王芳\u202Egpj.exe"_s, at8), patient(2, u"李\n娜"_s, QVariant()),
                                  patient(3, long100, QVariant()), patient(4, long100, QVariant()),
                                  patient(5, QString(82, u'王') + u"a"_s, QVariant()), patient(6, u"CON"_s, QVariant()),
                                  patient(7, u"a:b*c?"_s, QVariant()), patient(8, u"张伟. "_s, QVariant()),
                                  patient(9, u"赵敏"_s, QVariant(), u"无\n此模板.fr3"_s)});
    const QString out = m_dir.filePath(u"hostile-out"_s);
    QVERIFY(QDir().mkpath(out));
    const BatchRun r = testing::runBatchCommand({u"--backup-set"_s, set, u"export"_s, u"--all"_s, u"--out"_s, out},
                                                false);
    QCOMPARE(r.status, 3);                                           // one skipped
    const QStringList expected{u"2024-3-4 8.00.00王芳gpj.exe.pdf"_s, // 251 bytes, beside a temporary name of 259 once
                               u"李_娜.pdf"_s,
                               QString(83, u'王') + u".pdf"_s,
                               QString(82, u'王') + u" (2).pdf"_s,
                               QString(82, u'王') + u"a.pdf"_s,
                               u"_CON.pdf"_s,
                               u"a.b_c_.pdf"_s,
                               u"张伟.pdf"_s};
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = QDir(out).relativeFilePath(line);
    QCOMPARE(lines, expected); // one line each, in the order of the rows
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(entries(out), sorted); // no temporary file left
    for (const QString &name : expected)
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
    // The template's name with its line break, told on one line.
    QVERIFY2(r.err.contains(u"skipped: 患者 9 没有可导出的报告：%1 中没有报表模板 无\\n此模板.fr3。\n"_s.arg(
                 QDir::toNativeSeparators(set + u"/reportformat/"_s))),
             qPrintable(r.err));
    for (const QString &line : r.err.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(QRegularExpression(u"^(skipped: |warning: |error: |exporting |9 patients: )"_s).match(line).hasMatch(),
                 qPrintable(line));
    QString why;
    if (!QStandardPaths::findExecutable(u"mcopy"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"mkfs.vfat"_s).isEmpty()) {
        QCOMPARE(copiedOntoFat(out, m_dir.filePath(u"hostile.img"_s), &why), sorted);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
}

// Stills copied from a disc of another code page: found, archived (each its own object, its own
// UID) and not a word of warning.
void TestBatchNames::stillsNotUtf8()
{
    const QString set = m_dir.filePath(u"stills"_s);
    QVERIFY(testsupport::copyTree(m_demo, set));
    const QByteArray folder = QFile::encodeName(set + u"/病人图像/20240003/"_s);
    const QByteArray still = bytesOf(set + u"/病人图像/20240003/c1.jpg"_s);
    QByteArray other = bytesOf(set + u"/病人图像/20240003/c2.jpg"_s);
    QVERIFY(!still.isEmpty() && !other.isEmpty() && still != other);
    QVERIFY(writeAt(folder + "c8\xFF\xFE.jpg", still));
    QVERIFY(writeAt(folder + "c8\xFE\xFF.jpg", other));
    const QString out = m_dir.filePath(u"stills-out"_s);
    QVERIFY(QDir().mkpath(out));
    const BatchRun r = testing::runBatchCommand(
        {u"--backup-set"_s, set, u"dicom"_s, u"--id"_s, u"3"_s, u"--out"_s, out}, false);
    std::filesystem::remove_all(QFile::encodeName(set).toStdString()); // Qt cannot remove such names
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.contains(u"patient 3 张伟: 5 stills, 1 clip, the report stored"_s), qPrintable(r.err));
    QStringList objects = r.out.split(u'\n', Qt::SkipEmptyParts);
    objects.removeIf([](const QString &line) { return line.endsWith(u"DICOMDIR"_s); });
    QCOMPARE(objects.size(), 7);
    QCOMPARE(QSet<QString>(objects.cbegin(), objects.cend()).size(), 7);
    // The stills' coded data is kept as it is: c1.jpg's bytes twice, under c1.jpg and c8\xFF\xFE.jpg.
    int holdingStill = 0;
    for (const QString &object : std::as_const(objects))
        holdingStill += bytesOf(object).contains(still) ? 1 : 0;
    QCOMPARE(holdingStill, 2);
}

QTEST_MAIN(TestBatchNames)
#include "tst_batchnames.moc"
