// zedirezov-batch export over many patients, called as its main() calls it: the
// demo backup set, and small sets written by the project's Jet writer for the
// names, the reports with errors and the templates that are broken or missing.
#include "../data/patientfixture.h"
#include "batchrun.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;

namespace {

const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");

BatchRun run(const QString &set, const QStringList &args)
{
    return testing::runBatchCommand(QStringList{u"--backup-set"_s, set, u"export"_s} + args);
}

// Every entry of a folder, hidden ones (a temporary file left behind) included, below it too.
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

QStringList fileNames(const QString &out)
{
    QStringList names;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        names.append(QFileInfo(line).fileName());
    names.sort();
    return names;
}

// A PDF's bytes without the moment it was written.
QByteArray withoutDate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression date(u"/CreationDate *\\([^)]*\\)"_s);
    return QString::fromLatin1(file.readAll()).remove(date).toLatin1();
}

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

// A backup set with the demo's templates and these rows; no images, no settings file.
QString writeSet(const QString &folder, const QList<QHash<QString, QVariant>> &rows,
                 const QList<jetwriter::Column> &columns = testing::patientColumns())
{
    if (!QDir().mkpath(folder + u"/reportformat"_s))
        return {};
    for (const QString &name : QDir(kTemplates).entryList({u"*.fr3"_s}))
        QFile::copy(kTemplates + u'/' + name, folder + u"/reportformat/"_s + name);
    testing::writePatientDatabase(folder + u"/dir.fy"_s, rows, u"5170264"_s, columns);
    return folder;
}

} // namespace

class TestBatchExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPatient();
    void oneWorkerWritesTheSame();
    void progress_data();
    void progress();
    void patientsOfASearch();
    void brokenAndMissingTemplates();
    void exitStatus_data();
    void exitStatus();
    void names_data();
    void names();
    void fullDisc_data();
    void fullDisc();
    void formats_data();
    void formats();

private:
    QString m_demo;
    QTemporaryDir m_dir;
};

void TestBatchExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
}

// 36 patients: 18 names a template the set lacks, 19 and 30 name none.
void TestBatchExport::everyPatient()
{
    QTemporaryDir out;
    const BatchRun r = run(m_demo, {u"--all"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out.path()});
    QCOMPARE(r.status, 3);
    const QStringList written = fileNames(r.out);
    QCOMPARE(written.size(), 33);
    QCOMPARE(entries(out.path()), written); // and nothing else, no temporary file
    for (const QString &name : {u"2024-3-4 8.31.34李娜.pdf"_s, u"2024-3-6杨秀英.pdf"_s, u"梁浩然.pdf"_s})
        QVERIFY2(written.contains(name), qPrintable(name)); // with time, at midnight, without a report date
    for (const QString &name : written) {
        const QByteArray pdf = withoutDate(out.filePath(name));
        QVERIFY2(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF"), qPrintable(name));
    }
    QVERIFY2(r.err.contains(u"skipped: 患者 18 没有可导出的报告：%1 中没有报表模板 a4p9.fr3。"_s.arg(
                 QDir::toNativeSeparators(m_demo + u"/reportformat/"_s))),
             qPrintable(r.err));
    QVERIFY(r.err.contains(u"skipped: 患者 19 没有可导出的报告：记录未指定报表模板。\n"_s));
    QVERIFY(r.err.contains(u"skipped: 患者 30 没有可导出的报告："_s));
    QVERIFY(r.err.contains(u"\rexporting 36/36"_s));
    QVERIFY(r.err.endsWith(u"\n36 patients: 33 written (0 with errors), 3 skipped, 0 not written\n"_s));
}

void TestBatchExport::progress_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::newRow("terminal") << true;
    QTest::newRow("log") << false;
}

// On a terminal the progress is one line rewritten in place; in a log (standard error not a
// terminal) a whole line at most at each tenth of the 36 patients and at the end, and no carriage
// return at all. How many finish between two lines depends on the workers, so the numbers vary.
void TestBatchExport::progress()
{
    QFETCH(bool, terminal);
    QTemporaryDir out;
    const BatchRun r = testing::runBatchCommand(
        {u"--backup-set"_s, m_demo, u"export"_s, u"--all"_s, u"--format"_s, u"html"_s, u"--out"_s, out.path()},
        terminal);
    QCOMPARE(r.status, 3);
    const qsizetype shown = r.err.count(u"exporting "_s);
    QVERIFY(shown >= 1);
    if (terminal) {
        QCOMPARE(r.err.count(u"\rexporting "_s), shown);
        QVERIFY(r.err.contains(u"\rexporting 36/36\n"_s));
        return;
    }
    QVERIFY2(!r.err.contains(u'\r'), qPrintable(r.err));
    const QStringList progress = r.err.split(u'\n').filter(u"exporting "_s);
    QCOMPARE(progress.size(), shown); // each a whole line
    QVERIFY2(progress.size() <= 10, qPrintable(progress.join(u'|')));
    int lastTenth = 0;
    for (const QString &line : progress) {
        static const QRegularExpression pattern(u"^exporting (\\d+)/36$"_s);
        const QRegularExpressionMatch match = pattern.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const int tenth = match.captured(1).toInt() * 10 / 36;
        QVERIFY2(tenth > lastTenth, qPrintable(line));
        lastTenth = tenth;
    }
    QCOMPARE(progress.last(), u"exporting 36/36"_s);
    QVERIFY(r.err.endsWith(u"\n36 patients: 33 written (0 with errors), 3 skipped, 0 not written\n"_s));
}

// Workers on many threads write what one worker writes, byte for byte.
void TestBatchExport::oneWorkerWritesTheSame()
{
    QTemporaryDir one;
    QTemporaryDir many;
    const BatchRun r1 = run(m_demo, {u"--all"_s, u"--out"_s, one.path(), u"--jobs"_s, u"1"_s});
    const BatchRun r8 = run(m_demo, {u"--all"_s, u"--out"_s, many.path(), u"--jobs"_s, u"8"_s});
    QCOMPARE(r8.status, r1.status);
    QCOMPARE(QString(r8.out).replace(many.path(), one.path()), r1.out); // in the order of the rows
    QCOMPARE(entries(many.path()), entries(one.path()));
    for (const QString &name : entries(one.path()))
        QVERIFY2(withoutDate(many.filePath(name)) == withoutDate(one.filePath(name)), qPrintable(name));
}

void TestBatchExport::patientsOfASearch()
{
    QTemporaryDir out;
    const BatchRun list = testing::runBatchCommand({u"--backup-set"_s, m_demo, u"list"_s, u"--doctor"_s, u"李明"_s});
    const BatchRun r = run(m_demo, {u"--doctor"_s, u"李明"_s, u"--out"_s, out.path()});
    QCOMPARE(r.status, 0);
    QStringList names; // the grid's third column is the name
    for (const QString &row : list.out.split(u'\n', Qt::SkipEmptyParts))
        names.append(row.section(u'\t', 2, 2));
    QCOMPARE(names.size(), 9);
    const QStringList written = fileNames(r.out);
    QCOMPARE(written.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY2(QFileInfo(r.out.split(u'\n').at(i)).completeBaseName().endsWith(names.at(i)), qPrintable(names.at(i)));
    QVERIFY(r.err.endsWith(u"9 patients: 9 written (0 with errors), 0 skipped, 0 not written\n"_s));
}

// A template that cannot be read fails its patients, one that is missing skips
// them; the others are written all the same.
void TestBatchExport::brokenAndMissingTemplates()
{
    const QString set = writeSet(m_dir.filePath(u"templates"_s),
                                 {patient(1, u"王芳"_s, QDateTime(QDate(2024, 3, 4), QTime(8, 0)), u"a4p1.fr3"_s),
                                  patient(2, u"李娜"_s, QDateTime(QDate(2024, 3, 4), QTime(9, 0)), u"a4p2.fr3"_s),
                                  patient(3, u"张伟"_s, QDateTime(QDate(2024, 3, 4), QTime(10, 0)), u"a4p3.fr3"_s),
                                  patient(4, u"刘洋"_s, QDateTime(QDate(2024, 3, 4), QTime(11, 0)), u"a4p4.fr3"_s)});
    QFile broken(set + u"/reportformat/a4p2.fr3"_s);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage");
    broken.close();
    QVERIFY(QFile::remove(set + u"/reportformat/a4p3.fr3"_s));
    QTemporaryDir out;
    const BatchRun r = run(set, {u"--all"_s, u"--out"_s, out.path()});
    QCOMPARE(r.status, 1);
    QCOMPARE(entries(out.path()), (QStringList{u"2024-3-4 11.00.00刘洋.pdf"_s, u"2024-3-4 8.00.00王芳.pdf"_s}));
    QVERIFY2(r.err.contains(u"error: patient 2: "_s), qPrintable(r.err));
    QVERIFY(r.err.contains(u"skipped: 患者 3 没有可导出的报告：%1 中没有报表模板 a4p3.fr3。"_s.arg(
        QDir::toNativeSeparators(set + u"/reportformat/"_s))));
    QVERIFY(r.err.endsWith(u"4 patients: 2 written (0 with errors), 1 skipped, 1 not written\n"_s));
}

void TestBatchExport::exitStatus_data()
{
    QTest::addColumn<QString>("set"); // "demo", or "chart": a set whose template holds a chart, which is not drawn
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("blocked"); // a folder in the way of this file
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("err"); // a part of standard error
    QTest::newRow("every report written") << u"demo"_s << QStringList{u"--id"_s, u"2"_s} << QString() << 0 << 1
                                          << u"1 patient: 1 written (0 with errors)"_s;
    QTest::newRow("written with errors") << u"chart"_s << QStringList{u"--all"_s} << QString() << 3 << 1
                                         << u"warning: patient 1: "_s;
    QTest::newRow("skipped") << u"demo"_s << QStringList{u"--id"_s, u"19"_s} << QString() << 3 << 0
                             << u"skipped: 患者 19 没有可导出的报告"_s;
    QTest::newRow("one not written, the others are")
        << u"demo"_s << QStringList{u"--all"_s} << u"2024-3-4 8.31.34李娜.pdf"_s << 1 << 32 << u"error: patient 2: "_s;
    QTest::newRow("no such patient") << u"demo"_s << QStringList{u"--id"_s, u"999"_s} << QString() << 1 << 0
                                     << u"没有 id 为 999 的病人。"_s;
    QTest::newRow("no patient found") << u"demo"_s << QStringList{u"--name"_s, u"无此人"_s} << QString() << 0 << 0
                                      << u"0 patients: 0 written"_s;
    const auto usage = [](const char *name, const QStringList &args) {
        QTest::newRow(name) << u"demo"_s << args << QString() << 2 << 0 << u"usage:"_s;
    };
    usage("no patients named", {});
    usage("--id and --all", {u"--id"_s, u"2"_s, u"--all"_s});
    usage("--all and a search", {u"--all"_s, u"--name"_s, u"王芳"_s});
    usage("unknown format", {u"--all"_s, u"--format"_s, u"doc"_s});
    usage("no jobs", {u"--all"_s, u"--jobs"_s, u"0"_s});
    usage("jobs not a number", {u"--all"_s, u"--jobs"_s, u"many"_s});
    usage("format without a value", {u"--all"_s, u"--format"_s});
    usage("unknown argument", {u"--all"_s, u"--zip"_s});
}

void TestBatchExport::exitStatus()
{
    QFETCH(QString, set);
    QFETCH(QStringList, args);
    QFETCH(QString, blocked);
    QFETCH(int, status);
    QFETCH(int, written);
    QFETCH(QString, err);
    if (set == u"chart") {
        set = writeSet(m_dir.filePath(u"chart"_s), {patient(1, u"王芳"_s, QVariant())});
        QFile file(set + u"/reportformat/a4p1.fr3"_s);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray chart = R"(<TfrxChartView Name="Chart1" Left="0" Top="60" Width="100" Height="50"/>)";
        const QByteArray withChart = file.readAll().replace("<TfrxMemoView Name=\"hostname\"",
                                                            chart + "<TfrxMemoView Name=\"hostname\"");
        file.resize(0);
        file.write(withChart);
    } else {
        set = m_demo;
    }
    QTemporaryDir out;
    if (!blocked.isEmpty())
        QVERIFY(QDir(out.path()).mkdir(blocked));
    const BatchRun r = run(set, args + QStringList{u"--out"_s, out.path()});
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(fileNames(r.out).size(), written);
    QCOMPARE(entries(out.path()).size(), written + (blocked.isEmpty() ? 0 : 1));
}

void TestBatchExport::names_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one worker") << u"1"_s;
    QTest::newRow("eight workers") << u"8"_s;
}

// Names as the patients hold them: the same twice, letter case apart, ways out
// of the folder, a device name, nothing to name it by but the id. However many
// workers write them, the earlier row keeps the plain name.
void TestBatchExport::names()
{
    QFETCH(QString, jobs);
    const QDateTime at8(QDate(2024, 3, 4), QTime(8, 0));
    const QString set = writeSet(
        m_dir.filePath(u"names"_s + jobs),
        {patient(1, u"王芳"_s, at8), patient(2, u"王芳"_s, at8), patient(3, u"/../../x"_s, QVariant()),
         patient(4, u"/../../x"_s, at8), patient(5, QVariant(), QVariant()), patient(6, u"CON"_s, QVariant()),
         patient(7, u"王芳"_s, QVariant()), patient(8, u"Li Lei"_s, QVariant()), patient(9, u"LI LEI"_s, QVariant())});
    QTemporaryDir above;
    const QString out = above.filePath(u"a/b"_s);
    QVERIFY(QDir().mkpath(out));
    const BatchRun r = run(set, {u"--all"_s, u"--out"_s, out, u"--jobs"_s, jobs});
    QCOMPARE(r.status, 0);
    const QStringList expected{u"2024-3-4 8.00.00王芳.pdf"_s,
                               u"2024-3-4 8.00.00王芳 (2).pdf"_s,
                               u"_.._.._x.pdf"_s,
                               u"2024-3-4 8.00.00_.._.._x.pdf"_s,
                               u"5.pdf"_s,
                               u"_CON.pdf"_s,
                               u"王芳.pdf"_s,
                               u"Li Lei.pdf"_s,
                               u"LI LEI (2).pdf"_s};
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = QDir(out).relativeFilePath(line);
    QCOMPARE(lines, expected); // in the order of the rows
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(entries(out), sorted);
    QCOMPARE(
        entries(above.path()),
        (QStringList{u"a"_s, u"a/b"_s} + QStringList(sorted).replaceInStrings(QRegularExpression(u"^"_s), u"a/b/"_s)));
}

void TestBatchExport::fullDisc_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("file");
    const QString name = u"2024-3-4 8.31.34李娜"_s; // one page, each format over 64 KiB
    for (const QString &format : {u"pdf"_s, u"tiff"_s, u"rtf"_s, u"bmp"_s, u"jpeg"_s, u"html"_s}) {
        const QString extension = format == u"tiff" ? u"tif"_s : format == u"jpeg" ? u"jpg"_s : format;
        QTest::newRow(qPrintable(format)) << format << name + u'.' + extension;
    }
}

// A disc that fills up while a report is written: the report is not written,
// and nothing of it is left. A tmpfs of 64 KiB holds less than any of them.
void TestBatchExport::fullDisc()
{
    QFETCH(QString, format);
    QFETCH(QString, file);
    QTemporaryDir roomy;
    QCOMPARE(run(m_demo, {u"--id"_s, u"2"_s, u"--format"_s, format, u"--out"_s, roomy.path()}).status, 0);
    qint64 size = 0; // an HTML document's pictures beside it included
    for (const QString &entry : entries(roomy.path()))
        size += QFileInfo(roomy.filePath(entry)).isFile() ? QFileInfo(roomy.filePath(entry)).size() : 0;
    QVERIFY(size > 64 * 1024);

    const QString disc = m_dir.filePath(u"disc-"_s + format);
    QVERIFY(QDir().mkpath(disc));
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, disc});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("a small tmpfs cannot be mounted here (that needs root)");
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {disc}); });
    const BatchRun r = run(m_demo, {u"--id"_s, u"2"_s, u"--format"_s, format, u"--out"_s, disc});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u"error: patient 2: 不能写入 "_s + QDir::toNativeSeparators(disc + u'/' + file)),
             qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(entries(disc), QStringList());
}

void TestBatchExport::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("files");
    // Patient 3's long findings take three pages.
    const QString name = u"2024-3-5 8.44.51张伟"_s;
    QTest::newRow("pdf") << u"pdf"_s << QStringList{name + u".pdf"_s};
    QTest::newRow("tiff") << u"tiff"_s << QStringList{name + u".tif"_s};
    QTest::newRow("rtf") << u"rtf"_s << QStringList{name + u".rtf"_s};
    QTest::newRow("html") << u"html"_s << QStringList{name + u".html"_s}; // its pictures in NAME_files
    QTest::newRow("bmp") << u"bmp"_s << QStringList{name + u".bmp"_s, name + u"-2.bmp"_s, name + u"-3.bmp"_s};
    QTest::newRow("jpeg") << u"jpeg"_s << QStringList{name + u".jpg"_s, name + u"-2.jpg"_s, name + u"-3.jpg"_s};
}

void TestBatchExport::formats()
{
    QFETCH(QString, format);
    QFETCH(QStringList, files);
    QTemporaryDir out;
    const BatchRun r = run(m_demo, {u"--id"_s, u"3"_s, u"--format"_s, format, u"--out"_s, out.path()});
    QCOMPARE(r.status, 0);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = QFileInfo(line).fileName();
    QCOMPARE(lines, files);
    QStringList sorted = files;
    sorted.sort();
    const QString pictures = QFileInfo(files.first()).completeBaseName() + u"_files"_s;
    QStringList written = entries(out.path());
    if (format == u"html") {
        QVERIFY(written.removeAll(pictures) == 1);
        QVERIFY(written.removeIf([&](const QString &e) { return e.startsWith(pictures + u'/'); }) > 0);
    }
    QCOMPARE(written, sorted);
    if (format == u"bmp" || format == u"jpeg") {
        for (const QString &file : files) {
            QImageReader reader(out.filePath(file));
            QVERIFY2(reader.canRead(), qPrintable(file));
            QCOMPARE(reader.size(), QSize(794, 1123)); // A4 at 96 dpi
        }
    }
}

QTEST_MAIN(TestBatchExport)
#include "tst_batchexport.moc"
