// zedirezov-batch details, folder and export on the demo backup set, called as
// its main() calls them.
#include "batchrun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using zedirezov::testing::BatchRun;

// Hands argument lists to runBatchCommand and checks the exit status, standard output and standard
// error that come back in a BatchRun. initTestCase sets m_demo, the folder the tests read, and
// skips the class when it holds no dir.fy. folder, exportErrors and errors run once for each row
// of the _data slot named after them, which Qt Test calls first. The export tests write to a
// temporary folder of their own, so no test finds another's output.
class TestBatchCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void details();
    void folder_data();
    void folder();
    void exportPdf();
    void exportErrors_data();
    void exportErrors();
    void errors_data();
    void errors();

private:
    static BatchRun run(const QStringList &args) { return zedirezov::testing::runBatchCommand(args); }
    QString m_demo;
};

void TestBatchCommands::initTestCase()
{
    // The macro has to expand to a string literal: the compiler joins it to "/demo".
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    // A skip in initTestCase skips the test functions too, so they use m_demo without checking it
    // again.
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
}

void TestBatchCommands::details()
{
    const BatchRun r = run({u"--backup-set"_s, m_demo, u"details"_s, u"--id"_s, u"2"_s});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(u'\n');
    // The padding belongs to the expected title, so a change in how it is centred fails here.
    QCOMPARE(lines.first(), u"                        病人详细资料          "_s);
    QCOMPARE(lines.at(1), u"【超 声 号】:20240002"_s);
    // The address over two lines, the telephone on the line after it.
    const int address = int(lines.indexOf(u"【 地  址 】:江宁市建设路14号"_s));
    // indexOf gives -1 for a missing line, and address + 1 would then be 0, the title line.
    // Checking first makes the failure point at the address.
    QVERIFY(address > 0);
    QCOMPARE(lines.at(address + 1), u"幸福小区3栋2单元501室"_s);
    QVERIFY(lines.at(address + 2).startsWith(u"【 电  话 】:"_s));
    QVERIFY(lines.contains(u"【检查结论】:"_s));
}

void TestBatchCommands::folder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("folder"); // below the images root
    QTest::newRow("workstation path") << u"D:\\ploxdata\\病人图像\\20240003"_s << u"/20240003"_s;
    QTest::newRow("last component") << u"D:\\1\\21\\P1203"_s << u"/P1203"_s;
    QTest::newRow("trailing backslash") << u"D:\\data\\P1203\\"_s << u"/P1203"_s;
    // No component is left here, so the images root itself is expected.
    QTest::newRow("only a backslash") << u"\\"_s << u"/"_s;
}

void TestBatchCommands::folder()
{
    QFETCH(QString, stored);
    QFETCH(QString, folder);
    const BatchRun r = run({u"--backup-set"_s, m_demo, u"folder"_s, u"--imagepath"_s, stored});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.trimmed(), QDir::toNativeSeparators(m_demo + u"/病人图像"_s + folder).trimmed());
}

// Neither a failed start nor the exit status is reported. The result is then empty or partial
// text, which the callers' own checks have to catch.
static QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestBatchCommands::exportPdf()
{
    // pdftotext stands for the other three tools used below, which come in the same package.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    // The folder is deleted with this object, so it has to live until the last tool has read the
    // PDF.
    QTemporaryDir out;
    const BatchRun r = run(
        {u"--backup-set"_s, m_demo, u"export"_s, u"--id"_s, u"2"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out.path()});
    QCOMPARE(r.status, 0);
    const QString pdf = out.filePath(
        u"2024-3-4 8.31.34李娜.pdf"_s); // ExportFileName + ".pdf", its time written 8.31.34
    QCOMPARE(r.out.trimmed(), QDir::toNativeSeparators(pdf));
    QVERIFY(QFile::exists(pdf));
    // The filled texts come back as text: vector text with the fonts embedded.
    const QString text = tool(u"pdftotext"_s, {pdf, u"-"_s});
    for (const QString &filled :
         {u"江宁市第一人民医院"_s, u"超声检查报告单"_s, u"李娜"_s, u"MZ100202"_s, u"宫内可见一胎儿"_s})
        QVERIFY2(text.contains(filled), qPrintable(filled));
    // pdffonts, like pdfimages -list below, prints a heading and a dashed rule before its rows;
    // mid(2) drops both.
    const QStringList fonts = tool(u"pdffonts"_s, {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts)
        QVERIFY2(font.contains(u" yes "_s), qPrintable(font)); // emb
    // The logo and the two report pictures of a4p2.fr3.
    const QStringList images = tool(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(images.size(), 3);
    const QString info = tool(u"pdfinfo"_s, {pdf});
    // The line end after the 1 keeps 10 or 12 pages from matching.
    QVERIFY2(QRegularExpression(u"Pages:\\s+1\\n"_s).match(info).hasMatch(), qPrintable(info));
    QVERIFY2(info.contains(u"595 x 842 pts (A4)"_s), qPrintable(info));
}

void TestBatchCommands::exportErrors_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A patient without a report is left out with a warning; one that is not there is an error.
    QTest::newRow("no template file") << u"18"_s << 3 << u"患者 18 没有可导出的报告：%1 中没有报表模板 a4p9.fr3。"_s;
    QTest::newRow("no template named") << u"19"_s << 3 << u"患者 19 没有可导出的报告：记录未指定报表模板。"_s;
    QTest::newRow("no such patient") << u"999"_s << 1 << u"999"_s;
}

void TestBatchCommands::exportErrors()
{
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir out;
    const BatchRun r = run(
        {u"--backup-set"_s, m_demo, u"export"_s, u"--id"_s, id, u"--format"_s, u"pdf"_s, u"--out"_s, out.path()});
    QCOMPARE(r.status, status);
    // The rows are matched as plain text; replace leaves those without %1 alone, where arg would
    // warn about a missing marker.
    message.replace(u"%1"_s, QDir::toNativeSeparators(m_demo + u"/reportformat/"_s));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A patient left out with status 3 must leave the folder as empty as an error does.
    QVERIFY(QDir(out.path()).isEmpty());
}

void TestBatchCommands::errors_data()
{
    // Status 2 goes with a command line that cannot be understood and prints the usage; status 1
    // with a well-formed request that fails.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such id") << QStringList{u"details"_s, u"--id"_s, u"999"_s} << 1 << u"999"_s;
    QTest::newRow("id not a number") << QStringList{u"details"_s, u"--id"_s, u"x"_s} << 2 << u"usage"_s;
    QTest::newRow("details without id") << QStringList{u"details"_s} << 2 << u"usage"_s;
    QTest::newRow("folder without path") << QStringList{u"folder"_s} << 2 << u"usage"_s;
}

void TestBatchCommands::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const BatchRun r = run(QStringList{u"--backup-set"_s, m_demo} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No images root in an empty folder: an error, never a dialog.
    QTemporaryDir empty;
    // This does not depend on the row and is repeated for each.
    const BatchRun missing = run({u"--backup-set"_s, empty.path(), u"folder"_s, u"--imagepath"_s, u"D:\\a\\b"_s});
    QCOMPARE(missing.status, 1);
    QVERIFY(missing.err.contains(u"病人图像"_s));
}

QTEST_MAIN(TestBatchCommands)
#include "tst_batchcommands.moc"
