// DCMTK's process-wide set-up: nothing is made or sent before a program has called
// dicom::initialise(), and a data dictionary DCMTK cannot load is a message naming
// its files (from the batch tool, whose main makes the set-up), never objects
// written without the attributes' names.

#include "common/failure.h"
#include "dicom/dcmtksetup.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

class TestDcmtkSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In this order: the first runs before this process has initialised.
    void refusedBeforeInitialise();
    void readyAfterInitialise();
    void batchToolWithoutDictionary();
};

void TestDcmtkSetup::refusedBeforeInitialise()
{
    try {
        dicom::checkReady();
        QFAIL("checkReady() passed before initialise()");
    } catch (const Failure &failure) {
        QCOMPARE(failure.text(), u"DICOM 部分未初始化：程序须先调用 dicom::initialise()。"_s);
    }
}

void TestDcmtkSetup::readyAfterInitialise()
{
    qunsetenv("TCP_NODELAY");
    dicom::initialise();
    dicom::initialise(); // a second call does nothing
    dicom::checkReady();
    QCOMPARE(qgetenv("TCP_NODELAY"), QByteArray("1"));
}

void TestDcmtkSetup::batchToolWithoutDictionary()
{
    const QString demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    QTemporaryDir dir;
    const QString out = dir.filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DCMDICTPATH"_s, dir.filePath(u"missing/dicom.dic"_s));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZEDIREZOV_BATCH_PROGRAM),
                  {u"--backup-set"_s, demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--out"_s, out});
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(u"无法载入 DCMTK 的数据字典 %1，不能生成 DICOM 对象"_s.arg(
                 QDir::toNativeSeparators(dir.filePath(u"missing/dicom.dic"_s)))),
             qPrintable(err));
    QVERIFY(QDir(out).isEmpty());
}

QTEST_GUILESS_MAIN(TestDcmtkSetup)
#include "tst_dcmtksetup.moc"
