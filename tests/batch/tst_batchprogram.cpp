// zedirezov-batch run as a program, as scripts run it: its exit statuses and
// its UTF-8 lines on standard output and standard error. What each command
// writes is tested in-process (tst_batch, tst_batchcommands).

#include "../data/patientfixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

// Every data row runs the built program in a process of its own against one small backup set,
// which initTestCase writes once and the rows share. A row gives the arguments after --backup-set,
// the exit status, the whole of standard output and a part of standard error.
class TestBatchProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first row. It writes dir.fy and nothing else, and the
    // rows about a missing images root and missing templates build on that.
    void initTestCase()
    {
        m_set = m_dir.filePath(u"set"_s);
        QVERIFY(QDir().mkpath(m_set));
        testing::writePatientDatabase(m_set + u"/dir.fy"_s, testing::searchPatients());
    }

    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err"); // a part of standard error
        QTest::newRow("rows found") << QStringList{u"list"_s, u"--csid"_s, u"20240001"_s} << 0
                                    << u"1\t20240001\t王芳\t女\t\t\t\t\t\t\t\t\t张三\t120\n"_s << QString();
        // A criterion that cannot be read as a number is a failure of the run, status 1, unlike
        // the faulty command lines below, which end with 2 and the usage text.
        QTest::newRow("failure") << QStringList{u"list"_s, u"--csid"_s, u"abc"_s} << 1 << QString()
                                 << u"Data type mismatch in criteria expression.\n"_s;
        QTest::newRow("no images root") << QStringList{u"folder"_s, u"--imagepath"_s, u"D:\\a\\b"_s} << 1 << QString()
                                        << u"病人图像"_s;
        QTest::newRow("unknown command") << QStringList{u"lsit"_s} << 2 << QString()
                                         << u"zedirezov-batch: unknown command lsit\nusage:\n"_s;
        QTest::newRow("nothing") << QStringList{} << 2 << QString() << u"usage:\n"_s;
        // No row names a template: each patient is left out with a warning.
        QTest::newRow("export, all skipped")
            << QStringList{u"export"_s, u"--csid"_s, u"20240001"_s, u"--out"_s, m_dir.path()} << 3 << QString()
            << u"skipped: 患者 1 没有可导出的报告：记录未指定报表模板。\n"_s;
        // The folder "nowhere" is not created by the test, so the export has to refuse it rather
        // than make it.
        QTest::newRow("export into no folder")
            << QStringList{u"export"_s, u"--all"_s, u"--out"_s, m_dir.filePath(u"nowhere"_s)} << 1 << QString()
            << u"不存在或不是文件夹"_s;
        QTest::newRow("export without a folder")
            << QStringList{u"export"_s, u"--all"_s} << 2 << QString() << u"export needs --out FOLDER"_s;
    }

    void exitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A password set in the tester's own shell would otherwise be inherited by the program and
        // could change its result.
        env.remove(u"ZEDIREZOV_DATABASE_PASSWORD"_s);
        env.remove(u"XDG_RUNTIME_DIR"_s); // as a script run by cron has it: Qt must not warn of it
        process.setProcessEnvironment(env);
        // The set is put in front for each row, so the row "nothing" still passes --backup-set and
        // lacks only a command.
        process.start(QStringLiteral(ZEDIREZOV_BATCH_PROGRAM), QStringList{u"--backup-set"_s, m_set} + args);
        // False also when the program could not be started at all; errorString() then tells that
        // apart from a run of over 30 seconds.
        QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), out);
        const QString written = QString::fromUtf8(process.readAllStandardError());
        // An empty err asks for an empty standard error. It needs this check of its own, because
        // contains() is true for an empty string and would let any output pass.
        if (err.isEmpty())
            QCOMPARE(written, QString());
        QVERIFY2(written.contains(err), qPrintable(written));
        QVERIFY2(!written.contains(u"XDG_RUNTIME_DIR"_s), qPrintable(written));
    }

private:
    QTemporaryDir m_dir;
    QString m_set;
};

// Without a GUI application: the program under test runs in a child process, and this one only
// starts it and reads its output.
QTEST_GUILESS_MAIN(TestBatchProgram)
#include "tst_batchprogram.moc"
