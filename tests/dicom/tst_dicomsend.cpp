// zedirezov-batch dicom --send against a real PACS: an Orthanc of the test's
// own receives the demo set, keeps each object once when it comes again, and
// a PACS that does not answer ends the run with exit status 1 in good time.

#include "orthancserver.h"

#include "../batch/batchrun.h"

#include "dicom/dcmtksetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

// Orthanc is installed by scripts/install-deps.sh; only a build run by hand without it skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define PACS_ABSENT(reason) QFAIL(reason)
#else
#define PACS_ABSENT(reason) QSKIP(reason)
#endif

class TestDicomSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pacsReceivesTheDemoSet();
    void secondSendAddsNothing();
    void wrongCalledAeTitleIsRefused();
    void pacsWithoutJpegGetsUncompressedObjects();
    void failedStoreIsTriedOnceMore();
    void pacsNotListening();
    void pacsThatNeverAnswers();

private:
    BatchRun send(const QStringList &more = {}) const;
    QJsonObject statistics() const { return m_orthanc->get(u"/statistics"_s).object(); }

    QString m_demo;
    QTemporaryDir m_dir;
    std::unique_ptr<OrthancServer> m_orthanc;
    int m_objects = 0; // as the first send counted them
};

void TestDicomSend::initTestCase()
{
    zedirezov::dicom::initialise();
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
}

void TestDicomSend::cleanupTestCase()
{
    m_orthanc.reset(); // stopped and waited for
}

BatchRun TestDicomSend::send(const QStringList &more) const
{
    return runBatchCommand(QStringList{u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--send"_s,
                                       u"127.0.0.1:%1"_s.arg(m_orthanc->dicomPort()), u"--called-aet"_s,
                                       m_orthanc->aeTitle()}
                           + more);
}

void TestDicomSend::pacsReceivesTheDemoSet()
{
    if (OrthancServer::program().isEmpty())
        PACS_ABSENT("Orthanc is not installed");
    // Orthanc answers C-FIND only from the modalities it knows, unless told to answer any.
    m_orthanc = std::make_unique<OrthancServer>(m_dir.path(), QJsonObject{{u"DicomAlwaysAllowFind"_s, true}});
    QString problem;
    if (!m_orthanc->start(&problem)) {
        m_orthanc.reset();
        PACS_ABSENT(qPrintable(u"Orthanc cannot run here: "_s + problem));
    }
    const BatchRun run = send({u"--verify"_s});
    QCOMPARE(run.status, 3); // the demo set's damaged still and rows without a report
    // As many associations as the studies on their way at once needed, four at most.
    const QRegularExpression total(u"36 patients: 36 archived \\(4 with warnings\\), 0 not completely archived; "
                                   "(\\d+) objects stored over [1-4] associations?; verified\n$"_s);
    const QRegularExpressionMatch match = total.match(run.err);
    QVERIFY2(match.hasMatch(), qPrintable(run.err.right(300)));
    m_objects = match.captured(1).toInt();
    QCOMPARE(run.out.count(u'\n'), m_objects); // the UID of each stored object
    QVERIFY(run.err.contains(u"patient 1 王芳: 6 stills, 1 clip, the report stored\n"_s));
    // Several studies are on their way at once; the summary still tells them in
    // the patients' order, as writing them into a folder one by one does.
    const QString fileSet = m_dir.filePath(u"fileset"_s);
    QVERIFY(QDir().mkpath(fileSet));
    const BatchRun written = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--out"_s, fileSet});
    const auto patientLines = [](const QString &err) {
        return err.split(u'\n').filter(QRegularExpression(u"^patient \\d+ "_s));
    };
    QCOMPARE(patientLines(run.err).size(), 36);
    QCOMPARE(patientLines(run.err), patientLines(written.err));

    const QJsonObject stats = statistics();
    QCOMPARE(stats.value(u"CountPatients"_s).toInt(), 36);
    QCOMPARE(stats.value(u"CountStudies"_s).toInt(), 36);
    QCOMPARE(stats.value(u"CountInstances"_s).toInt(), m_objects);
    // Stills, clips and reports: three series where a patient has all three.
    QVERIFY(stats.value(u"CountSeries"_s).toInt() > 36);

    const QJsonArray patients = m_orthanc->get(u"/patients?expand"_s).array();
    QJsonObject first;
    for (const QJsonValue &patient : patients) {
        const QJsonObject tags = patient.toObject().value(u"MainDicomTags"_s).toObject();
        if (tags.value(u"PatientID"_s).toString() == u"20240001")
            first = tags;
    }
    QCOMPARE(first.value(u"PatientName"_s).toString(), u"王芳"_s);
    QCOMPARE(first.value(u"PatientSex"_s).toString(), u"F"_s);

    // The stills went over as JPEG Baseline, as they are on the disc.
    const QString instance = run.out.section(u'\n', 0, 0);
    const QJsonArray found = m_orthanc->get(u"/instances?expand"_s).array();
    QString syntax;
    for (const QJsonValue &value : found) {
        const QJsonObject object = value.toObject();
        if (object.value(u"MainDicomTags"_s).toObject().value(u"SOPInstanceUID"_s).toString() == instance)
            syntax = QString::fromUtf8(
                QJsonDocument(
                    m_orthanc->get(u"/instances/%1/metadata?expand"_s.arg(object.value(u"ID"_s).toString())).object())
                    .toJson());
    }
    QVERIFY2(syntax.contains(u"1.2.840.10008.1.2.4.50"_s), qPrintable(syntax));
}

void TestDicomSend::secondSendAddsNothing()
{
    if (!m_orthanc)
        QSKIP("no Orthanc running");
    const QJsonObject before = statistics();
    const BatchRun run = send();
    QCOMPARE(run.status, 3);
    QCOMPARE(run.out.count(u'\n'), m_objects);
    const QJsonObject after = statistics();
    for (const QString &count : {u"CountPatients"_s, u"CountStudies"_s, u"CountSeries"_s, u"CountInstances"_s})
        QCOMPARE(after.value(count).toInt(), before.value(count).toInt());
}

void TestDicomSend::wrongCalledAeTitleIsRefused()
{
    if (!m_orthanc)
        QSKIP("no Orthanc running");
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--send"_s,
                                          u"127.0.0.1:%1"_s.arg(m_orthanc->dicomPort()), u"--called-aet"_s,
                                          u"NOT-ORTHANC"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"无法连接 PACS"_s) && run.err.contains(u"(NOT-ORTHANC)"_s), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestDicomSend::pacsWithoutJpegGetsUncompressedObjects()
{
    if (!m_orthanc)
        QSKIP("no Orthanc running");
    QTemporaryDir folder;
    OrthancServer plain(folder.path(), {{u"JpegTransferSyntaxAccepted"_s, false}});
    QString problem;
    QVERIFY2(plain.start(&problem), qPrintable(problem));
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--send"_s,
                                          u"127.0.0.1:%1"_s.arg(plain.dicomPort()), u"--called-aet"_s,
                                          plain.aeTitle()});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(plain.get(u"/statistics"_s).object().value(u"CountInstances"_s).toInt(), 6 + 1 + 1);
    // Stills and clip decoded by DCMTK for it; the report was never JPEG.
    for (const QJsonValue &id : plain.get(u"/instances"_s).array()) {
        const QJsonObject metadata = plain.get(u"/instances/%1/metadata?expand"_s.arg(id.toString())).object();
        QCOMPARE(metadata.value(u"TransferSyntax"_s).toString(), u"1.2.840.10008.1.2.1"_s);
    }
}

void TestDicomSend::failedStoreIsTriedOnceMore()
{
    // DCMTK's storescp told to abort each association once a C-STORE came in, before it answers.
    const QString storescp = QStandardPaths::findExecutable(u"storescp"_s);
    if (storescp.isEmpty())
        PACS_ABSENT("storescp (dcmtk) is not installed");
    QTemporaryDir folder;
    const quint16 port = OrthancServer::freePort();
    QProcess scp;
    scp.setProcessChannelMode(QProcess::MergedChannels);
    scp.start(storescp, {u"-v"_s, u"+xa"_s, u"--abort-after"_s, u"-od"_s, folder.path(), QString::number(port)});
    QVERIFY(scp.waitForStarted());
    QTcpSocket probe;
    for (int i = 0; i < 100 && probe.state() != QAbstractSocket::ConnectedState; ++i) {
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (!probe.waitForConnected(100))
            QThread::msleep(50);
    }
    probe.abort();
    const BatchRun run = runBatchCommand(
        {u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"2"_s, u"--send"_s, u"127.0.0.1:%1"_s.arg(port)});
    scp.terminate();
    scp.waitForFinished();
    const QString log = QString::fromUtf8(scp.readAll());
    QCOMPARE(run.status, 1);
    // Patient 2: three stills and the report, each sent twice, each time on an association of its own.
    QCOMPARE(log.count(u"Received Store Request"_s), 4 * 2);
    QVERIFY2(run.err.contains(u"error: patient 2: still "_s) && run.err.contains(u"c1.jpg not stored: "_s),
             qPrintable(run.err));
    QVERIFY(run.err.contains(u"patient 2 李娜: nothing stored\n"_s));
    QVERIFY(run.out.isEmpty());
}

void TestDicomSend::pacsNotListening()
{
    const quint16 port = OrthancServer::freePort();
    QElapsedTimer clock;
    clock.start();
    const BatchRun run = runBatchCommand(
        {u"--backup-set"_s, m_demo, u"dicom"_s, u"--all"_s, u"--send"_s, u"127.0.0.1:%1"_s.arg(port)});
    QCOMPARE(run.status, 1);
    QVERIFY(clock.elapsed() < 10000); // the connect timeout
    QVERIFY2(run.err.contains(u"无法连接 PACS 127.0.0.1:%1 (ANY-SCP)"_s.arg(port)), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestDicomSend::pacsThatNeverAnswers()
{
    // A peer that takes the connection and says nothing: the association's timeout ends it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QElapsedTimer clock;
    clock.start();
    const BatchRun run = runBatchCommand({u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--send"_s,
                                          u"127.0.0.1:%1"_s.arg(silent.serverPort())});
    QCOMPARE(run.status, 1);
    QVERIFY2(clock.elapsed() < 10000 + 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(run.err.contains(u"无法连接 PACS"_s), qPrintable(run.err));
}

QTEST_MAIN(TestDicomSend)
#include "tst_dicomsend.moc"
