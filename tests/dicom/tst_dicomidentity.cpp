// zedirezov-batch dicom over discs of one workstation written by the project's
// Jet writer: the same examination on a later disc, which holds one patient
// more, keeps its UIDs; another hospital, name, sex or room shares none; a
// report dated again stays in its study. Two runs write the same bytes, the
// report's PDF dated by the examination. Names and texts as a PACS reads them.

#include "dicomtestfiles.h"

#include "../batch/batchrun.h"
#include "data/patientfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <dcmtk/dcmdata/dcuid.h>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::testing;

// The tools are installed by scripts/install-deps.sh; only a build run by hand without them skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define TOOL_ABSENT(reason) QFAIL("the DICOM tools are required: " reason)
#else
#define TOOL_ABSENT(reason) QSKIP(reason)
#endif

namespace {

const QString kHospital = u"江宁市第一人民医院"_s;
const QString kTemplates = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tools/makedemo/templates");

using Row = QHash<QString, QVariant>;

Row patientRow(int id, const QString &name, const QString &sex)
{
    const QDateTime when(QDate(2024, 3, 3 + id), QTime(8, 10 + id, 17));
    Row row{{u"id"_s, id},
            {u"csid"_s, 20240000.0 + id},
            {u"name"_s, name},
            {u"sex"_s, sex},
            {u"age"_s, QString::number(30 + id)},
            {u"ageunit"_s, u"岁"_s},
            {u"shenqingdoc"_s, u"张建国医生"_s},
            {u"jianchapart"_s, u"腹部"_s},
            {u"shebeixinghao"_s, u"GE LOGIQ E9"_s},
            {u"WorkRoomName"_s, u"B超%1室"_s.arg(id % 2 + 1)},
            {u"baogaoriqi"_s, when},
            {u"baogaoshijian"_s, when.time().toString(u"HH:mm:ss"_s)},
            {u"rep_format"_s, u"a4p1.fr3"_s},
            {u"imagepath"_s, u"D:\\ploxdata\\病人图像\\%1"_s.arg(20240000 + id)}};
    row.insert(id % 2 ? u"menzhennum"_s : u"zhuyuannum"_s, u"%1%2"_s.arg(id % 2 ? u"MZ"_s : u"ZY"_s).arg(100200 + id));
    return row;
}

QList<Row> firstDiscRows()
{
    return {patientRow(1, u"王芳"_s, u"女"_s), patientRow(2, u"李雷"_s, u"男"_s), patientRow(3, u"张伟"_s, u"男"_s)};
}

/// What a disc holds: the hospital of its Autorun.inf and the patient table.
struct Disc
{
    QString hospital = kHospital;
    QList<Row> rows = firstDiscRows();
    QList<jetwriter::Column> columns = patientColumns();
};

// The patient's files: two stills, a report picture, and a clip for the first
// patient; the same bytes on every disc.
bool writePatientFolder(const QString &folder, int id)
{
    if (!QDir().mkpath(folder))
        return false;
    bool written = writeFile(folder + u"/c1.jpg"_s, jpegOf(testPicture(id * 3)))
                   && writeFile(folder + u"/c2.jpg"_s, jpegOf(testPicture(id * 3 + 1)))
                   && writeFile(folder + u"/rpt1.jpg"_s, jpegOf(testPicture(id * 3 + 2)));
    if (id == 1) {
        QList<QByteArray> frames;
        for (int i = 0; i < 3; ++i)
            frames.append(jpegOf(testPicture(40 + i)));
        written = written && writeFile(folder + u"/clip1.avi"_s, aviOf(frames, 250000, {160, 120}));
    }
    return written;
}

// The demo's template with the time of printing on it, as many real templates have.
QByteArray templateWithPrintingTime()
{
    QFile file(kTemplates + u"/a4p1.fr3"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray fr3 = file.readAll();
    const qsizetype band = fr3.indexOf("<TfrxReportTitle");
    return fr3.insert(fr3.indexOf('>', band) + 1, "<TfrxMemoView Name=\"PrintedAt\" Left=\"10\" Top=\"10\" "
                                                  "Width=\"300\" Height=\"20\" Text=\"[Date] [Time]\"/>");
}

bool writeDisc(const QString &folder, const Disc &disc)
{
    const QByteArray fr3 = templateWithPrintingTime();
    if (!fr3.contains("PrintedAt") || !QDir().mkpath(folder + u"/reportformat"_s)
        || !writeFile(folder + u"/reportformat/a4p1.fr3"_s, fr3))
        return false;
    writePatientDatabase(folder + u"/dir.fy"_s, disc.rows, u"5170264"_s, disc.columns);
    for (const Row &row : disc.rows) {
        const int id = row.value(u"id"_s).toInt();
        if (!writePatientFolder(folder + u"/病人图像/%1"_s.arg(20240000 + id), id))
            return false;
    }
    const QString autorun = u"[autorun]\r\nhostname=%1\r\n"_s.arg(disc.hospital);
    return writeFile(folder + u"/Autorun.inf"_s, autorun.toUtf8());
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The UIDs of one written object.
struct ObjectUids
{
    QString study;
    QString series;
    QString instance;
};

// Each object of a File-set by its examination, its class and its number: what
// tells the same object apart on another disc.
using Archive = QMap<QString, ObjectUids>;

QString objectKey(const QString &file)
{
    return attributeOf(file, DCM_StudyID) + u'/' + attributeOf(file, DCM_SOPClassUID) + u'/'
           + attributeOf(file, DCM_InstanceNumber);
}

// The object files under `folder`, the DICOMDIR left out, by their path in it.
QStringList objectFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() != u"DICOMDIR")
            files.append(QDir(folder).relativeFilePath(path));
    }
    files.sort();
    return files;
}

QSet<QString> allUids(const Archive &archive)
{
    QSet<QString> uids;
    for (const ObjectUids &o : archive)
        uids << o.study << o.series << o.instance;
    return uids;
}

// The PDF a report object holds.
QByteArray encapsulatedPdf(const QString &file)
{
    DcmFileFormat format;
    const Uint8 *bytes = nullptr;
    unsigned long count = 0;
    if (format.loadFile(QFile::encodeName(file).constData()).bad()
        || format.getDataset()->findAndGetUint8Array(DCM_EncapsulatedDocument, bytes, &count).bad())
        return {};
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(count));
}

// Lines of dcmdump's output for one tag, the item's nesting and all.
QStringList dumpLines(const QString &dump, const QString &tag)
{
    QStringList lines;
    for (const QString &line : dump.split(u'\n')) {
        if (line.trimmed().startsWith(u'(' + tag + u')'))
            lines.append(line.trimmed());
    }
    return lines;
}

} // namespace

class TestDicomIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void laterDiscKeepsTheUids();
    void otherDisc_data();
    void otherDisc();
    void tableWithoutRoomAndDevice();
    void twoRunsWriteTheSameBytes();
    void reportDatedByTheExamination_data();
    void reportDatedByTheExamination();
    void dciodvfyFindsNoError();
    void dcmdumpShowsTheValues_data();
    void dcmdumpShowsTheValues();
    void wrongIssuer_data();
    void wrongIssuer();

private:
    QString disc(const QString &name, const Disc &disc);
    Archive archive(const QString &set, const QStringList &extra = {});

    QTemporaryDir m_dir;
    Archive m_first; // the first disc's objects
    QString m_demo;
    QString m_demoRuns[2]; // two runs over the demo set, with an issuer
    QString m_oddNames;    // a run over a disc whose names need mending
    int m_archives = 0;
};

QString TestDicomIdentity::disc(const QString &name, const Disc &d)
{
    const QString folder = m_dir.filePath(u"discs/"_s + name);
    return writeDisc(folder, d) ? folder : QString();
}

Archive TestDicomIdentity::archive(const QString &set, const QStringList &extra)
{
    const QString out = m_dir.filePath(u"out/%1"_s.arg(++m_archives));
    QDir().mkpath(out);
    const BatchRun run =
        runBatchCommand(QStringList{u"--backup-set"_s, set, u"dicom"_s, u"--all"_s, u"--out"_s, out} + extra);
    if (run.status != 0)
        qWarning("%s", qPrintable(run.err));
    Archive objects;
    for (const QString &relative : objectFiles(out)) {
        const QString file = QDir(out).filePath(relative);
        objects.insert(objectKey(file), {attributeOf(file, DCM_StudyInstanceUID),
                                         attributeOf(file, DCM_SeriesInstanceUID),
                                         attributeOf(file, DCM_SOPInstanceUID)});
    }
    return objects;
}

void TestDicomIdentity::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString first = disc(u"first"_s, {});
    QVERIFY(!first.isEmpty());
    m_first = archive(first);
    // Three patients, each two stills and the report; the first a clip too.
    QCOMPARE(m_first.size(), 3 * 3 + 1);
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    // Names that DICOM's separators, control characters and lengths would break.
    Disc odd;
    odd.rows[0].insert(u"name"_s, u"王\\芳"_s);
    odd.rows[0].insert(u"shenqingdoc"_s, u"张建国\\李明"_s);
    odd.rows[1].insert(u"name"_s, u"Li^Lei=Li\t\nLei"_s);
    odd.rows[1].insert(u"sex"_s, QVariant());
    odd.rows[2].insert(u"name"_s, QString(30, u'张'));
    m_oddNames = m_dir.filePath(u"odd names"_s);
    QVERIFY(QDir().mkpath(m_oddNames));
    const BatchRun run = runBatchCommand({u"--backup-set"_s, disc(u"odd names"_s, odd), u"dicom"_s, u"--all"_s,
                                          u"--out"_s, m_oddNames, u"--issuer"_s, u"江宁一院 HIS"_s,
                                          u"--patient-id-column"_s, u"menzhennum"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
}

void TestDicomIdentity::laterDiscKeepsTheUids()
{
    // The later disc: the rows again and one patient more, first in its table, in another folder.
    Disc later;
    later.rows.prepend(patientRow(4, u"陈静"_s, u"女"_s));
    const QString set = disc(u"later"_s, later);
    QVERIFY(!set.isEmpty());
    QVERIFY(bytesOf(set + u"/dir.fy"_s) != bytesOf(m_dir.filePath(u"discs/first/dir.fy"_s)));
    const Archive second = archive(set);
    QCOMPARE(second.size(), m_first.size() + 3);
    for (auto it = m_first.cbegin(); it != m_first.cend(); ++it) {
        QVERIFY2(second.contains(it.key()), qPrintable(it.key()));
        const ObjectUids &again = second.value(it.key());
        QCOMPARE(again.study, it->study);
        QCOMPARE(again.series, it->series);
        QCOMPARE(again.instance, it->instance);
    }
    Archive added = second;
    for (const QString &key : m_first.keys())
        added.remove(key);
    QVERIFY(allUids(added).intersect(allUids(m_first)).isEmpty());
    // Archived twice from the same disc, a second later: the same again (the report printed at the same time).
    QTest::qSleep(1100);
    QCOMPARE(allUids(archive(set)), allUids(second));
}

void TestDicomIdentity::otherDisc_data()
{
    // A disc like the first with one thing changed, and what its objects share with the first's.
    QTest::addColumn<QString>("column"); // empty: the hospital name
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shared"); // "none", or "study": study, series and stills, another report
    QTest::newRow("another hospital name") << QString() << QVariant(u"江宁市第二人民医院"_s) << u"none"_s;
    QTest::newRow("the same ids, other names") << u"name"_s << QVariant(u"赵敏"_s) << u"none"_s;
    QTest::newRow("the same ids, another sex") << u"sex"_s << QVariant(u"未知"_s) << u"none"_s;
    QTest::newRow("another room") << u"WorkRoomName"_s << QVariant(u"B超9室"_s) << u"none"_s;
    QTest::newRow("a re-dated report") << u"baogaoriqi"_s << QVariant(QDateTime(QDate(2025, 1, 2), QTime(10, 0)))
                                       << u"study"_s;
}

void TestDicomIdentity::otherDisc()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, shared);
    Disc other;
    if (column.isEmpty())
        other.hospital = value.toString();
    for (Row &row : other.rows) {
        if (!column.isEmpty())
            row.insert(column, column == u"name" ? QVariant(value.toString() + row.value(u"id"_s).toString()) : value);
    }
    const Archive archived = archive(disc(QString::fromLatin1(QTest::currentDataTag()), other));
    QCOMPARE(archived.size(), m_first.size());
    if (shared == u"none") {
        const QSet<QString> common = allUids(archived).intersect(allUids(m_first));
        QVERIFY2(common.isEmpty(), qPrintable(QStringList(common.cbegin(), common.cend()).join(u' ')));
        return;
    }
    // The same examinations: the report dated again is another instance of the report series.
    for (auto it = m_first.cbegin(); it != m_first.cend(); ++it) {
        const ObjectUids &again = archived.value(it.key());
        QCOMPARE(again.study, it->study);
        QCOMPARE(again.series, it->series);
        const bool report = it.key().contains(QLatin1StringView(UID_EncapsulatedPDFStorage));
        QCOMPARE(again.instance == it->instance, !report);
    }
}

void TestDicomIdentity::tableWithoutRoomAndDevice()
{
    Disc older;
    older.columns.removeIf([](const jetwriter::Column &c) {
        return c.name == u"WorkRoomName" || c.name == u"shebeixinghao";
    });
    const QString set = disc(u"older table"_s, older);
    const QString out = m_dir.filePath(u"older"_s);
    QVERIFY(QDir().mkpath(out));
    const BatchRun run = runBatchCommand({u"--backup-set"_s, set, u"dicom"_s, u"--all"_s, u"--out"_s, out});
    QCOMPARE(run.status, 0);
    const QStringList files = objectFiles(out);
    QCOMPARE(files.size(), m_first.size());
    for (const QString &file : files)
        QCOMPARE(attributeOf(QDir(out).filePath(file), DCM_ManufacturerModelName), QString());
}

void TestDicomIdentity::twoRunsWriteTheSameBytes()
{
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    for (int i = 0; i < 2; ++i) {
        m_demoRuns[i] = m_dir.filePath(u"demo run %1"_s.arg(i + 1));
        QVERIFY(QDir().mkpath(m_demoRuns[i]));
        const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--out"_s,
                                              m_demoRuns[i], u"--issuer"_s, u"江宁一院 HIS"_s});
        QCOMPARE(run.status, 3); // the demo's damaged still and rows without a report
        if (i == 0)
            QTest::qSleep(1100); // a clock that ticks between the runs
    }
    const QStringList files = objectFiles(m_demoRuns[0]);
    QVERIFY(files.size() > 100);
    QCOMPARE(objectFiles(m_demoRuns[1]), files);
    int reports = 0;
    for (const QString &file : files) {
        const QByteArray bytes = bytesOf(QDir(m_demoRuns[0]).filePath(file));
        QVERIFY2(bytes == bytesOf(QDir(m_demoRuns[1]).filePath(file)), qPrintable(file));
        reports += bytes.contains("application/pdf") ? 1 : 0;
    }
    QCOMPARE(reports, 36 - 3); // three rows name no template the set holds
}

void TestDicomIdentity::reportDatedByTheExamination_data()
{
    QTest::addColumn<int>("patient");
    QTest::addColumn<QString>("created");
    QTest::newRow("date with its time") << 1 << u"D:20240304081817"_s;
    QTest::newRow("midnight: the report time") << 6 << u"D:20240306092442"_s;
}

void TestDicomIdentity::reportDatedByTheExamination()
{
    QFETCH(int, patient);
    QFETCH(QString, created);
    if (m_demoRuns[0].isEmpty())
        QSKIP("the demo backup set has not been archived");
    QByteArray pdf;
    for (const QString &file : objectFiles(m_demoRuns[0])) {
        const QString path = QDir(m_demoRuns[0]).filePath(file);
        if (attributeOf(path, DCM_StudyID) == QString::number(patient)
            && attributeOf(path, DCM_SOPClassUID) == QLatin1StringView(UID_EncapsulatedPDFStorage))
            pdf = encapsulatedPdf(path);
    }
    QVERIFY(pdf.startsWith("%PDF-"));
    const QRegularExpression dates(u"/(CreationDate|ModDate) *\\(([^)]*)\\)"_s);
    QStringList found;
    for (auto it = dates.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        found.append(it.next().captured(2));
    QCOMPARE(found, QStringList{created});
    // No other date or document id that a clock or a random number could make.
    QVERIFY(!pdf.contains("/ID") && !pdf.contains("/Metadata") && !pdf.contains("xmp"));
}

void TestDicomIdentity::dciodvfyFindsNoError()
{
    if (!haveTool(u"dciodvfy"_s))
        TOOL_ABSENT("dciodvfy (dicom3tools) is not installed");
    QStringList files;
    for (const QString &folder : {m_demoRuns[0], m_oddNames}) {
        if (folder.isEmpty())
            continue;
        for (const QString &file : objectFiles(folder))
            files.append(QDir(folder).filePath(file));
    }
    QVERIFY(files.size() > 100);
    for (const QString &file : files) {
        QProcess process;
        process.start(u"dciodvfy"_s, {file});
        QVERIFY(process.waitForFinished(60000));
        const QString messages = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        QVERIFY2(!messages.contains(u"Error"_s), qPrintable(file + u"\n"_s + messages));
    }
}

void TestDicomIdentity::dcmdumpShowsTheValues_data()
{
    QTest::addColumn<int>("patient");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("lines"); // dcmdump's lines of the tag, up to the value's end
    QTest::newRow("backslash in the name") << 1 << u"0010,0010"_s << QStringList{u"(0010,0010) PN [王 芳]"_s};
    QTest::newRow("caret, equals, tab, line break") << 2 << u"0010,0010"_s
                                                   << QStringList{u"(0010,0010) PN [Li Lei Li  Lei]"_s};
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
    QTest::newRow("other IDs' issuers") << 1 << u"0010,0021"_s
                                        << QStringList{u"(0010,0021) LO [江宁一院 HIS]"_s,
                                                       u"(0010,0021) LO [档案号]"_s, u"(0010,0021) LO [门诊号]"_s};
    QTest::newRow("other IDs' type") << 2 << u"0010,0022"_s
                                     << QStringList{u"(0010,0022) CS [TEXT]"_s, u"(0010,0022) CS [TEXT]"_s};
    QTest::newRow("an inpatient's other IDs") << 2 << u"0010,0020"_s
                                              << QStringList{u"(0010,0020) LO [20240002]"_s,
                                                             u"(0010,0020) LO [20240002]"_s,
                                                             u"(0010,0020) LO [ZY100202]"_s};
}

void TestDicomIdentity::dcmdumpShowsTheValues()
{
    QFETCH(int, patient);
    QFETCH(QString, tag);
    QFETCH(QStringList, lines);
    if (!haveTool(u"dcmdump"_s))
        TOOL_ABSENT("dcmdump (dcmtk) is not installed");
    QString file;
    for (const QString &relative : objectFiles(m_oddNames)) {
        const QString path = QDir(m_oddNames).filePath(relative);
        if (attributeOf(path, DCM_StudyID) == QString::number(patient))
            file = path;
    }
    QVERIFY(!file.isEmpty());
    QStringList shown;
    for (const QString &line : dumpLines(toolOutput(u"dcmdump"_s, {file}), tag)) {
        const qsizetype end = line.indexOf(u']');
        shown.append(end > 0 ? line.first(end + 1) : line.first(line.indexOf(u')', line.indexOf(u'(', 1)) + 1));
    }
    QCOMPARE(shown, lines);
}

void TestDicomIdentity::wrongIssuer_data()
{
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("message");
    const QString text = u"--issuer needs a text of 1 to 64 bytes of UTF-8 without \\ or control characters, not "_s;
    QTest::newRow("empty") << QString() << u"--issuer needs a value"_s;
    QTest::newRow("blank") << u"   "_s << text + u"   "_s;
    QTest::newRow("a backslash") << u"HIS\\2"_s << text + u"HIS\\2"_s;
    QTest::newRow("a tab") << u"HIS\t2"_s << text + u"HIS\t2"_s;
    QTest::newRow("65 bytes") << QString(65, u'x') << text + QString(65, u'x');
    QTest::newRow("22 Chinese characters") << QString(22, u'院') << text + QString(22, u'院');
}

void TestDicomIdentity::wrongIssuer()
{
    QFETCH(QString, issuer);
    QFETCH(QString, message);
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_dir.filePath(u"discs/first"_s), u"dicom"_s, u"--all"_s,
                                          u"--out"_s, m_dir.path(), u"--issuer"_s, issuer});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

QTEST_MAIN(TestDicomIdentity)
#include "tst_dicomidentity.moc"
