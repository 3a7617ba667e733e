// The record of an archiving run as CSV, read back by Python's csv module (the
// reader scripts use) and checked byte by byte where spreadsheets are strict:
// the byte order mark, CRLF, quoting and the guard against formulas.
#include "batch/archivelog.h"

#include "batchrun.h"
#include "../support/filetree.h"

#include "common/failure.h"
#include "dicom/dcmtksetup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

// Tests the CSV record in three stages: single values go through batch::csvCell, then a file
// written by batch::ArchiveLog is parsed by a Python child process, and last a whole dicom command
// runs with --report and its record is compared with what it listed on standard output. The two
// tests that parse files skip when python3 is not found, and the command test also when the demo
// set is absent. Each test that writes files does so in its own temporary folder, so none relies
// on another's files.
class TestArchiveLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zedirezov::dicom::initialise(); }
    void cells_data();
    void cells();
    void readByCsvReader();
    void unwritableFileNamed();
    void recordOfADicomRun();

private:
    static QJsonArray readCsv(const QString &path);
};

void TestArchiveLog::cells_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << u"王芳"_s << u"王芳"_s;
    // An empty value gives a cell with nothing in it, not a pair of quotes.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << u"a,b"_s << u"\"a,b\""_s;
    QTest::newRow("quote") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
    QTest::newRow("line break") << u"a\nb"_s << u"\"a\nb\""_s;
    // A leading =, +, - or @ gets an apostrophe before it. The apostrophe alone does not call for
    // quotes, so =1+2 becomes '=1+2.
    QTest::newRow("formula") << u"=1+2"_s << u"'=1+2"_s;
    QTest::newRow("plus") << u"+86"_s << u"'+86"_s;
    QTest::newRow("minus") << u"-5"_s << u"'-5"_s;
    QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
    // Both rules at once: the apostrophe goes before the value itself, so it ends up inside the
    // enclosing quotes, and the quotes around x are doubled.
    QTest::newRow("formula with a comma") << u"=HYPERLINK(\"x\",1)"_s << u"\"'=HYPERLINK(\"\"x\"\",1)\""_s;
    // Just the first character decides on the apostrophe; a date with minus signs further in stays
    // as it is.
    QTest::newRow("minus inside kept") << u"2024-03-04"_s << u"2024-03-04"_s;
}

void TestArchiveLog::cells()
{
    QFETCH(QString, value);
    QFETCH(QString, cell);
    QCOMPARE(batch::csvCell(value), cell);
}

void TestArchiveLog::readByCsvReader()
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"record.csv"_s);
    // The second row puts the hard cases together: a formula, a comma with quotes, an empty UID
    // and a CRLF inside a cell.
    const QList<QStringList> rows{
        {u"7"_s, u"王芳"_s, u"/disc/病人图像/7/c1.jpg"_s, u"2.25.1"_s, u"stored"_s, QString()},
        {u"8"_s, u"=cmd|' /C calc'!A0"_s, u"a,b \"c\".avi"_s, QString(), u"not stored"_s, u"line one\r\nline two"_s},
    };
    {
        // The block ends the log's life before the file is opened for reading, so the bytes
        // checked are those of a finished record.
        batch::ArchiveLog log(path);
        for (const QStringList &r : rows)
            log.add(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5));
        log.close();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 4); // three lines and the CRLF inside a quoted cell
    // As many line feeds as CRLF pairs means that no line feed stands alone anywhere in the file.
    QCOMPARE(bytes.count('\n'), 4);

    QProcess reader;
    // newline='' hands line ends to the csv module untouched, so the CRLF inside a cell survives.
    // utf-8-sig drops the byte order mark, which would otherwise stick to the first header cell.
    reader.start(python,
                 {u"-c"_s,
                  u"import csv,json,sys\n"
                  "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                  "    print(json.dumps(list(csv.reader(f))))"_s,
                  path});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonArray read = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    QCOMPARE(read.size(), 3);
    QCOMPARE(read.at(0).toArray().at(3).toString(), u"SOP Instance UID"_s);
    QCOMPARE(read.at(1).toArray().at(1).toString(), u"王芳"_s);
    // The apostrophe is part of the stored data, so a reader gets it back with the value; quoting,
    // by contrast, disappears on reading, as the next cell shows.
    QCOMPARE(read.at(2).toArray().at(1).toString(), u"'=cmd|' /C calc'!A0"_s);
    QCOMPARE(read.at(2).toArray().at(2).toString(), u"a,b \"c\".avi"_s);
    QCOMPARE(read.at(2).toArray().at(5).toString(), u"line one\r\nline two"_s);
}

void TestArchiveLog::unwritableFileNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"no/such/folder/record.csv"_s);
    try {
        // The constructor itself has to throw, as nothing is added or closed here; reaching the
        // next line fails the test.
        batch::ArchiveLog log(path);
        QFAIL("a record in a missing folder was opened");
    } catch (const Failure &failure) {
        QVERIFY2(failure.text().contains(u"record.csv"_s), qPrintable(failure.text()));
    }
}

// Rows come back as arrays of strings, the header first. Python's exit status is not looked at: if
// it fails, its output is no JSON, the array is empty, and the caller's count of rows does not
// match.
QJsonArray TestArchiveLog::readCsv(const QString &path)
{
    QProcess reader;
    reader.start(QStandardPaths::findExecutable(u"python3"_s),
                 {u"-c"_s,
                  u"import csv,json,sys\n"
                  "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                  "    print(json.dumps(list(csv.reader(f))))"_s,
                  path});
    reader.waitForFinished(30000);
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

// `dicom --out --report`: a line per object written, each file left out with
// its reason, and the UIDs those of the objects the run listed.
void TestArchiveLog::recordOfADicomRun()
{
    if (QStandardPaths::findExecutable(u"python3"_s).isEmpty())
        QSKIP("python3 is not installed");
    const QString demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    QTemporaryDir dir;
    const QString set = dir.filePath(u"set"_s);
    // The test spoils one still, so it works on a copy and leaves the demo set as built.
    QVERIFY(testsupport::copyTree(demo, set));
    const QString broken = set + u"/病人图像/20240001/c2.jpg"_s;
    {
        QFile still(broken);
        // The file keeps its name and place but no longer holds a picture, so the run still comes
        // across it and has to account for it.
        QVERIFY(still.open(QIODevice::WriteOnly | QIODevice::Truncate));
        still.write("not a picture");
    }
    const QString record = dir.filePath(u"record.csv"_s);
    const testing::BatchRun run = testing::runBatchCommand({u"--backup-set"_s, set, u"dicom"_s, u"--id"_s, u"1"_s,
                                                            u"--out"_s, dir.filePath(u"out"_s), u"--report"_s, record});
    // Status 3, not 0: the run went through, but one file was left out.
    QVERIFY2(run.status == 3, qPrintable(run.err));
    const QStringList written = run.out.split(u'\n', Qt::SkipEmptyParts);
    const QJsonArray rows = readCsv(record);
    QCOMPARE(rows.size(), 1 + 7 + 1); // the header, 5 stills, the clip and the report, the still left out
    int writtenRows = 0;
    // Starts at 1 to step over the header row.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QJsonArray row = rows.at(i).toArray();
        QCOMPARE(row.size(), 6);
        QCOMPARE(row.at(0).toString(), u"1"_s);
        QCOMPARE(row.at(1).toString(), u"王芳"_s);
        if (row.at(4).toString() == u"left out") {
            QCOMPARE(row.at(2).toString(), QDir::toNativeSeparators(broken));
            // A file left out has no object and so no UID, but must give its reason in the last
            // cell.
            QVERIFY(row.at(3).toString().isEmpty());
            QVERIFY(!row.at(5).toString().isEmpty());
        } else {
            QCOMPARE(row.at(4).toString(), u"written"_s);
            QVERIFY(row.at(3).toString().startsWith(u"2.25."_s));
            ++writtenRows;
        }
    }
    // Standard output has one line for each file written: 7 objects and the DICOMDIR make 8, so 7
    // rows must say "written". With 8 rows after the header, that leaves one for the broken still.
    QCOMPARE(writtenRows, written.size() - 1); // all but the DICOMDIR
}

QTEST_MAIN(TestArchiveLog)
#include "tst_archivelog.moc"
