// Out of memory while archiving a patient: zedirezov-batch dicom --out, as a
// child process whose address space is limited (ulimit -v), meets a still it
// cannot hold (a sparse file of gigabytes): the warning names the patient and
// the file, and the patient's other stills, its clip and its report are written.

#include "../support/sanitizer.h"
#include "dicomtestfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

class TestDicomOutOfMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void otherObjectsStillWritten();
};

void TestDicomOutOfMemory::otherObjectsStillWritten()
{
#ifdef ZEDIREZOV_ADDRESS_SANITIZER
    QSKIP("the address sanitizer's shadow memory does not fit under an address space limit");
#endif
    const QString demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    QTemporaryDir dir;
    const QString set = dir.filePath(u"set"_s);
    toolOutput(u"cp"_s, {u"-r"_s, demo, set});
    const QString still = set + u"/病人图像/20240001/c1.jpg"_s;
    QFile file(still);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(6LL * 1024 * 1024 * 1024)); // its JPEG start, then a hole: no disc space taken
    file.close();
    const QString out = dir.filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MALLOC_ARENA_MAX"_s, u"2"_s); // the limit counts address space, not memory used
    process.setProcessEnvironment(environment);
    process.start(u"/bin/sh"_s,
                  {u"-c"_s, u"ulimit -v 2500000 && exec \"$0\" \"$@\""_s, QStringLiteral(ZEDIREZOV_BATCH_PROGRAM),
                   u"--backup-set"_s, set, u"dicom"_s, u"--id"_s, u"1"_s, u"--out"_s, out});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QStringList written = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(process.exitCode(), 3); // stored with a warning
    QVERIFY2(err.contains(u"内存不足：患者 王芳（20240001）的 %1 未归档"_s.arg(QDir::toNativeSeparators(still))),
             qPrintable(err));
    QVERIFY2(err.contains(u"5 stills, 1 clip, the report stored"_s), qPrintable(err));
    QCOMPARE(written.size(), 5 + 1 + 1 + 1); // the DICOMDIR too
    QVERIFY(written.last().endsWith(u"DICOMDIR"_s));
}

QTEST_MAIN(TestDicomOutOfMemory)
#include "tst_dicomoutofmemory.moc"
