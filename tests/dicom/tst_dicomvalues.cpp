// zedirezov-batch dicom's values as a PACS reads them: names with DICOM's
// separators, control characters and too many characters mended and cut, as
// dcmdump shows them; unknown sex empty; the device model; --issuer and the
// workstation's numbers beside the Patient ID; dciodvfy finds no error in any
// object of these and of the demo set.

#include "workstationdiscs.h"

#include "../batch/batchrun.h"

#include "dicom/dcmtksetup.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

namespace {

// Lines of dcmdump's output for one tag, the item's nesting and all.
QStringList dumpLines(const QString &dump, const QString &tag)
{
    QStringList lines;
    for (const QString &line : dump.split(u'\n')) {
        // Elements inside sequence items are indented in the dump, so trimming first lets them
        // match along with the top-level one. The lines keep the dump's order.
        if (line.trimmed().startsWith(u'(' + tag + u')'))
            lines.append(line.trimmed());
    }
    return lines;
}

} // namespace

// Qt Test calls initTestCase first, and the folders it fills are shared by the later tests, which
// only read them.
class TestDicomValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dciodvfyFindsNoError();
    void dcmdumpShowsTheValues_data();
    void dcmdumpShowsTheValues();
    void wrongIssuer_data();
    void wrongIssuer();

private:
    void archiveOddNames();

    QTemporaryDir m_dir;
    QString m_first;    // a disc as its workstation wrote it
    QString m_oddNames; // a run over a disc whose names need mending
    // Stays empty when the demo set is not built, which dciodvfyFindsNoError takes as its sign to
    // expect fewer files.
    QString m_demoRun;  // a run over the demo set
};

void TestDicomValues::initTestCase()
{
    zedirezov::dicom::initialise();
    QVERIFY(m_dir.isValid());
    m_first = m_dir.filePath(u"first"_s);
    QVERIFY(writeDisc(m_first, {}));
    // Comes before the check for the demo set, since the early return below would otherwise leave
    // dcmdumpShowsTheValues without objects.
    archiveOddNames();
    const QString demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(demo + u"/dir.fy"_s))
        return; // dciodvfy checks the odd names' objects alone
    m_demoRun = m_dir.filePath(u"demo"_s);
    QVERIFY(QDir().mkpath(m_demoRun));
    const BatchRun run = runBatchCommand(
        {u"--backup-set"_s, demo, u"dicom"_s, u"--all"_s, u"--out"_s, m_demoRun, u"--issuer"_s, u"江宁一院 HIS"_s});
    QCOMPARE(run.status, 3); // the demo's damaged still and rows without a report
}

void TestDicomValues::archiveOddNames()
{
    // Names that DICOM's separators, control characters and lengths would break.
    Disc odd;
    // A single backslash once C++ has read the literal. DICOM separates multiple values with it,
    // so left in place it would make two values of one name.
    odd.rows[0].insert(u"name"_s, u"王\\芳"_s);
    odd.rows[0].insert(u"shenqingdoc"_s, u"张建国\\李明"_s);
    // A caret separates the components of a DICOM person name and an equals sign its component
    // groups. Each of the four characters is expected to become one space, hence the two spaces
    // before the last Lei.
    odd.rows[1].insert(u"name"_s, u"Li^Lei=Li\t\nLei"_s);
    // A null value stands for a sex the workstation did not record.
    odd.rows[1].insert(u"sex"_s, QVariant());
    // Each of these characters takes 3 bytes in UTF-8, 90 in all. The expected 21 take 63 bytes,
    // and a 22nd would make 66, over the limit of 64.
    odd.rows[2].insert(u"name"_s, QString(30, u'张'));
    const QString oddDisc = m_dir.filePath(u"odd disc"_s);
    QVERIFY(writeDisc(oddDisc, odd));
    m_oddNames = m_dir.filePath(u"odd names"_s);
    QVERIFY(QDir().mkpath(m_oddNames));
    const BatchRun run = runBatchCommand({u"--backup-set"_s, oddDisc, u"dicom"_s, u"--all"_s, u"--out"_s, m_oddNames,
                                          u"--issuer"_s, u"江宁一院 HIS"_s, u"--patient-id-column"_s, u"menzhennum"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
}

void TestDicomValues::dciodvfyFindsNoError()
{
    if (!haveTool(u"dciodvfy"_s))
        TOOL_ABSENT("dciodvfy (dicom3tools) is not installed");
    QStringList files;
    for (const QString &folder : {m_demoRun, m_oddNames}) {
        // An empty path means the current directory to QDir, so a demo run that was not made must
        // be passed over.
        if (folder.isEmpty())
            continue;
        for (const QString &file : objectFiles(folder))
            files.append(QDir(folder).filePath(file));
    }
    // Without a minimum, a run that wrote nothing would pass, as the loop below would have no file
    // to check.
    QVERIFY(files.size() >= (m_demoRun.isEmpty() ? 10 : 110));
    for (const QString &file : files) {
        QProcess process;
        process.start(u"dciodvfy"_s, {file});
        QVERIFY(process.waitForFinished(60000));
        const QString messages = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        // The verdict rests on the word Error in either output stream, not on the exit status, so
        // warnings alone do not fail the test.
        QVERIFY2(!messages.contains(u"Error"_s), qPrintable(file + u"\n"_s + messages));
    }
}

void TestDicomValues::dcmdumpShowsTheValues_data()
{
    QTest::addColumn<int>("patient");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("lines"); // dcmdump's lines of the tag, up to the value's end
    QTest::newRow("backslash in the name") << 1 << u"0010,0010"_s << QStringList{u"(0010,0010) PN [王 芳]"_s};
    QTest::newRow("caret, equals, tab, line break")
        << 2 << u"0010,0010"_s << QStringList{u"(0010,0010) PN [Li Lei Li  Lei]"_s};
    QTest::newRow("30 Chinese characters cut to 64 bytes")
        << 3 << u"0010,0010"_s << QStringList{u"(0010,0010) PN [%1]"_s.arg(QString(21, u'张'))};
    QTest::newRow("backslash in the referring physician")
        << 1 << u"0008,0090"_s << QStringList{u"(0008,0090) PN [张建国 李明]"_s};
    QTest::newRow("unknown sex: empty") << 2 << u"0010,0040"_s << QStringList{u"(0010,0040) CS (no value available)"_s};
    QTest::newRow("known sex") << 1 << u"0010,0040"_s << QStringList{u"(0010,0040) CS [F]"_s};
    QTest::newRow("device model") << 1 << u"0008,1090"_s << QStringList{u"(0008,1090) LO [GE LOGIQ E9]"_s};
    // Patient ID from the outpatient number; the workstation's numbers kept beside it.
    QTest::newRow("Patient ID chosen") << 1 << u"0010,0020"_s
                                       << QStringList{u"(0010,0020) LO [MZ100201]"_s, u"(0010,0020) LO [20240001]"_s,
                                                      u"(0010,0020) LO [MZ100201]"_s};
    // The first line is the object's own issuer, from --issuer. The other two belong to the items
    // that hold the workstation's numbers.
    QTest::newRow("other IDs' issuers") << 1 << u"0010,0021"_s
                                        << QStringList{u"(0010,0021) LO [江宁一院 HIS]"_s, u"(0010,0021) LO [档案号]"_s,
                                                       u"(0010,0021) LO [门诊号]"_s};
    QTest::newRow("other IDs' type") << 2 << u"0010,0022"_s
                                     << QStringList{u"(0010,0022) CS [TEXT]"_s, u"(0010,0022) CS [TEXT]"_s};
    // The run chose menzhennum, yet this patient's main ID is 20240002, the same number as in the
    // first item. The second item holds the inpatient number.
    QTest::newRow("an inpatient's other IDs")
        << 2 << u"0010,0020"_s
        << QStringList{u"(0010,0020) LO [20240002]"_s, u"(0010,0020) LO [20240002]"_s, u"(0010,0020) LO [ZY100202]"_s};
}

void TestDicomValues::dcmdumpShowsTheValues()
{
    QFETCH(int, patient);
    QFETCH(QString, tag);
    QFETCH(QStringList, lines);
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump (dcmtk) is not installed");
    QString file;
    for (const QString &relative : objectFiles(m_oddNames)) {
        const QString path = QDir(m_oddNames).filePath(relative);
        // The Study ID carries the patient's number in the workstation's rows. A later match
        // replaces an earlier one, so one object per patient is dumped.
        if (attributeOf(path, DCM_StudyID) == QString::number(patient))
            file = path;
    }
    QVERIFY(!file.isEmpty());
    QStringList shown;
    for (const QString &line : dumpLines(toolOutput(u"dcmdump"_s, {file}), tag)) {
        const qsizetype end = line.indexOf(u']');
        // Drops dcmdump's trailing length and tag name. A bracketed value ends at its bracket. For
        // "(0010,0040) CS (no value available)" there is none: the search from 1 skips the tag's
        // own parenthesis, finds the next at 15 and its closing one at 34, and keeps 35
        // characters.
        shown.append(end > 0 ? line.first(end + 1) : line.first(line.indexOf(u')', line.indexOf(u'(', 1)) + 1));
    }
    QCOMPARE(shown, lines);
}

void TestDicomValues::wrongIssuer_data()
{
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("message");
    const QString text = u"--issuer needs a text of 1 to 64 bytes of UTF-8 without \\ or control characters, not "_s;
    QTest::newRow("empty") << QString() << u"--issuer needs a value"_s;
    QTest::newRow("blank") << u"   "_s << text + u"   "_s;
    QTest::newRow("a backslash") << u"HIS\\2"_s << text + u"HIS\\2"_s;
    QTest::newRow("a tab") << u"HIS\t2"_s << text + u"HIS\t2"_s;
    QTest::newRow("65 bytes") << QString(65, u'x') << text + QString(65, u'x');
    // Only 22 characters but 66 bytes, which shows that the limit counts bytes.
    QTest::newRow("22 Chinese characters") << QString(22, u'院') << text + QString(22, u'院');
}

void TestDicomValues::wrongIssuer()
{
    QFETCH(QString, issuer);
    QFETCH(QString, message);
    const BatchRun run = runBatchCommand(
        {u"--backup-set"_s, m_first, u"dicom"_s, u"--all"_s, u"--out"_s, m_dir.path(), u"--issuer"_s, issuer});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Standard output lists what was stored, so it must stay empty when the arguments are refused.
    QVERIFY(run.out.isEmpty());
}

QTEST_MAIN(TestDicomValues)
#include "tst_dicomvalues.moc"
