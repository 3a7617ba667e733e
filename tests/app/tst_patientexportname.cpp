// The name a patient's report is exported under, and the file name offered for it.
#include "app/core/patientexportname.h"
#include "app/core/reportfilling.h"
#include "report/export/filenames.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

// Checks as tables how a patient's export name is built and how it becomes a file name, with no
// window or file involved. Each test method runs once per row of its _data partner and fetches the
// columns by name. The first pair joins report date, name and id into the export name; the others
// pass such names on to safeFileBaseName, alone or with the Portable rule. The rows are
// independent and share no state.
class TestPatientExportName : public QObject
{
    Q_OBJECT

private slots:
    void exportName_data();
    void exportName();
    void suggestedName_data();
    void suggestedName();
    void batchName_data();
    void batchName();
    void neverADotName_data();
    void neverADotName();
};

void TestPatientExportName::exportName_data()
{
    QTest::addColumn<QDateTime>("reportDate");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QDate day(2009, 12, 31);
    QTest::newRow("date and time") << QDateTime(day, QTime(15, 24, 5)) << u"王芳"_s << u"2009-12-31 15:24:05王芳"_s;
    // A time of exactly 00:00 counts as no time, so the date stands without it; 15:24:05 in the
    // row above is written out.
    QTest::newRow("midnight: the date alone") << QDateTime(day, QTime(0, 0)) << u"王芳"_s << u"2009-12-31王芳"_s;
    QTest::newRow("no report date: the name alone") << QDateTime() << u"王芳"_s << u"王芳"_s;
    // The id 22 is a last resort: a date alone is enough to keep it out.
    QTest::newRow("no name") << QDateTime(day, QTime(0, 0)) << QString() << u"2009-12-31"_s;
    QTest::newRow("neither: the id") << QDateTime() << QString() << u"22"_s;
    // The name is tested for being empty, not trimmed, so three blanks come back unchanged and the
    // id is not used.
    QTest::newRow("blanks are a name") << QDateTime() << u"   "_s << u"   "_s;
}

void TestPatientExportName::exportName()
{
    QFETCH(QDateTime, reportDate);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(app::patientExportName({reportDate, name, u"22"_s}, app::DateTimeTexts::defaults()), expected);
}

void TestPatientExportName::suggestedName_data()
{
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kept") << u"2024-3-4 8:31:34李娜"_s << u"2024-3-4 8:31:34李娜"_s;
    // Every slash becomes one underscore while the dots stay: /../../x turns into _.._.._x, a
    // single path component.
    QTest::newRow("no way out of the folder") << u"/../../x"_s << u"_.._.._x"_s;
    QTest::newRow("a date before it") << u"2024-3-4/../../x"_s << u"2024-3-4_.._.._x"_s;
    QTest::newRow("control characters") << u"王\t芳\n"_s << u"王_芳_"_s;
    QTest::newRow("reserved on Windows") << u"CON"_s << u"_CON"_s;
    // The part before the extension decides, in any letter case, so com1.txt is caught although it
    // is longer than the device name.
    QTest::newRow("reserved, any case and extension") << u"com1.txt"_s << u"_com1.txt"_s;
    QTest::newRow("not reserved") << u"CONSOLE"_s << u"CONSOLE"_s;
}

void TestPatientExportName::suggestedName()
{
    QFETCH(QString, exportName);
    QFETCH(QString, expected);
    QCOMPARE(report::safeFileBaseName(exportName), expected);
}

// The batch tool's names, for any disc: the window's suggestion in the form FAT and NTFS hold.
void TestPatientExportName::batchName_data()
{
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("batch");
    QTest::newRow("the report's time") << u"2024-3-4 8:18:17王芳"_s << u"2024-3-4 8:18:17王芳"_s
                                       << u"2024-3-4 8.18.17王芳"_s;
    // U+202E, which reverses the display order of what follows, is dropped and not replaced by an
    // underscore, under both rules.
    QTest::newRow("a name turned around") << u"王芳\u202Egpj.exe"_s << u"王芳gpj.exe"_s << u"王芳gpj.exe"_s;
    QTest::newRow("a trailing dot") << u"Dr. Li."_s << u"Dr. Li."_s << u"Dr. Li"_s;
    QTest::newRow("a device") << u"PRN"_s << u"_PRN"_s << u"_PRN"_s;
}

void TestPatientExportName::batchName()
{
    QFETCH(QString, exportName);
    QFETCH(QString, window);
    QFETCH(QString, batch);
    QCOMPARE(report::safeFileBaseName(exportName), window);
    QCOMPARE(report::safeFileBaseName(exportName, report::NameRule::Portable), batch);
}

void TestPatientExportName::neverADotName_data()
{
    QTest::addColumn<QString>("exportName");
    QTest::newRow("empty") << QString();
    QTest::newRow(".") << u"."_s;
    QTest::newRow("..") << u".."_s;
}

void TestPatientExportName::neverADotName()
{
    QFETCH(QString, exportName);
    const QString name = report::safeFileBaseName(exportName);
    // An empty result would name the folder itself, so the null string in the first row has to
    // yield some name.
    QVERIFY(!name.isEmpty());
    QVERIFY(name != u"."_s && name != u".."_s);
}

// Needs no display: the macro creates a QCoreApplication, which is enough for string functions.
QTEST_GUILESS_MAIN(TestPatientExportName)
#include "tst_patientexportname.moc"
