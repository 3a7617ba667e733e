// zedirezov-batch dicom over discs of one workstation written by the project's
// Jet writer: the same examination on a later disc, which holds one patient
// more, keeps its UIDs (and a PACS that gets both discs holds it once); another
// hospital, name, sex or room shares none; a report dated again stays in its
// study. Two runs write the same bytes, the report's PDF dated by the examination.

#include "orthancserver.h"
#include "workstationdiscs.h"

#include "../batch/batchrun.h"

#include "dicom/dcmtksetup.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <dcmtk/dcmdata/dcuid.h>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::testing;

// Orthanc is installed by scripts/install-deps.sh; only a build run by hand without it skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define PACS_ABSENT(reason) QFAIL(reason)
#else
#define PACS_ABSENT(reason) QSKIP(reason)
#endif

namespace {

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

} // namespace

class TestDicomIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void laterDiscKeepsTheUids();
    void bothDiscsInOnePacs();
    void otherDisc_data();
    void otherDisc();
    void tableWithoutRoomAndDevice();
    void twoRunsWriteTheSameBytes();
    void reportDatedByTheExamination_data();
    void reportDatedByTheExamination();

private:
    QString disc(const QString &name, const Disc &disc);
    Archive archive(const QString &set, const QStringList &extra = {});
    void archiveDemoTwice();

    QTemporaryDir m_dir;
    Archive m_first; // the first disc's objects
    QString m_demo;
    QString m_demoRuns[2]; // two runs over the demo set, with an issuer
    QString m_later;       // the later disc, one patient more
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
    const BatchRun run = runBatchCommand(QStringList{u"--backup-set"_s, set, u"dicom"_s, u"--all"_s, u"--out"_s, out}
                                         + extra);
    if (run.status != 0)
        qWarning("%s", qPrintable(run.err));
    Archive objects;
    for (const QString &relative : objectFiles(out)) {
        const QString file = QDir(out).filePath(relative);
        objects.insert(objectKey(file),
                       {attributeOf(file, DCM_StudyInstanceUID), attributeOf(file, DCM_SeriesInstanceUID),
                        attributeOf(file, DCM_SOPInstanceUID)});
    }
    return objects;
}

void TestDicomIdentity::initTestCase()
{
    zedirezov::dicom::initialise();
    QVERIFY(m_dir.isValid());
    const QString first = disc(u"first"_s, {});
    QVERIFY(!first.isEmpty());
    m_first = archive(first);
    // Three patients, each two stills and the report; the first a clip too.
    QCOMPARE(m_first.size(), 3 * 3 + 1);
    // The later disc: the rows again and one patient more, first in its table, in another folder.
    Disc later;
    later.rows.prepend(patientRow(4, u"陈静"_s, u"女"_s));
    m_later = disc(u"later"_s, later);
    QVERIFY(!m_later.isEmpty());
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (QFile::exists(m_demo + u"/dir.fy"_s)) // else the tests that need it skip
        archiveDemoTwice();
}

void TestDicomIdentity::archiveDemoTwice()
{
    // Into two folders, a second apart.
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            QTest::qSleep(1100); // a clock that ticks between the runs
        const QString out = m_dir.filePath(u"demo run %1"_s.arg(i + 1));
        QVERIFY(QDir().mkpath(out));
        const BatchRun run = runBatchCommand(
            {u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--out"_s, out, u"--issuer"_s, u"江宁一院 HIS"_s});
        QCOMPARE(run.status, 3); // the demo's damaged still and rows without a report
        m_demoRuns[i] = out;
    }
}

void TestDicomIdentity::laterDiscKeepsTheUids()
{
    const QString &set = m_later;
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

void TestDicomIdentity::bothDiscsInOnePacs()
{
    if (OrthancServer::program().isEmpty())
        PACS_ABSENT("Orthanc is not installed");
    QTemporaryDir storage;
    OrthancServer orthanc(storage.path());
    QString problem;
    if (!orthanc.start(&problem))
        PACS_ABSENT(qPrintable(u"Orthanc cannot run here: "_s + problem));
    for (const QString &set : {m_dir.filePath(u"discs/first"_s), m_later}) {
        const BatchRun run = runBatchCommand({u"--backup-set"_s, set, u"dicom"_s, u"--all"_s, u"--send"_s,
                                              u"127.0.0.1:%1"_s.arg(orthanc.dicomPort()), u"--called-aet"_s,
                                              orthanc.aeTitle()});
        QVERIFY2(run.status == 0, qPrintable(run.err));
    }
    // One study per examination, each object once: the later disc added its new patient only.
    const QJsonObject statistics = orthanc.get(u"/statistics"_s).object();
    QCOMPARE(statistics.value(u"CountPatients"_s).toInt(), 4);
    QCOMPARE(statistics.value(u"CountStudies"_s).toInt(), 4);
    QCOMPARE(statistics.value(u"CountInstances"_s).toInt(), int(m_first.size()) + 3);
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
    older.columns.removeIf(
        [](const jetwriter::Column &c) { return c.name == u"WorkRoomName" || c.name == u"shebeixinghao"; });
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
    if (m_demoRuns[0].isEmpty())
        QSKIP("the demo backup set has not been built");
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
    QTest::newRow("no report date: the zero date") << 22 << u"D:18991230000000"_s;
}

void TestDicomIdentity::reportDatedByTheExamination()
{
    QFETCH(int, patient);
    QFETCH(QString, created);
    if (m_demoRuns[0].isEmpty())
        QSKIP("the demo backup set has not been built");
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

QTEST_MAIN(TestDicomIdentity)
#include "tst_dicomidentity.moc"
