// zedirezov-batch list, called as its main() calls it: its lines, its escapes,
// its errors and its exit statuses.

#include "../data/patientfixture.h"
#include "batchrun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;

namespace {

// From `workingFolder` when one is given, with the password setting given
// (null: not set, so the default password).
BatchRun runBatch(const QStringList &args, const QString &workingFolder = QString(),
                  const QString &password = QString())
{
    // The variable belongs to the whole process and is not put back afterwards, so each call sets
    // or clears it afresh; otherwise the wrong password of one test would reach the next.
    if (password.isNull())
        qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
    else
        qputenv("ZEDIREZOV_DATABASE_PASSWORD", password.toUtf8());
    // The current folder is shared by the whole process too, so it is restored once the command
    // has run.
    const QString folder = QDir::currentPath();
    if (!workingFolder.isEmpty())
        QDir::setCurrent(workingFolder);
    const BatchRun run = testing::runBatchCommand(args);
    QDir::setCurrent(folder);
    return run;
}

} // namespace

// The tests share one backup set, written once in initTestCase and only read after that; a test
// that needs a damaged or missing set uses another name under the same temporary folder. Commands
// go through runBatch, which fixes the password setting and the current folder for each call.
class TestBatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_set; // a backup set with the search patients

private Q_SLOTS:
    void initTestCase()
    {
        m_set = m_dir.filePath(u"set"_s);
        QVERIFY(QDir().mkpath(m_set));
        QList<QHash<QString, QVariant>> rows = testing::searchPatients();
        // The second patient gets a tab, a CRLF and a backslash, one in each of three fields, for
        // the "escapes" row below.
        rows[1].insert(u"bednum"_s, u"12床\t东"_s);
        rows[1].insert(u"songjianpart"_s, u"外科\r\n二病区"_s);
        rows[1].insert(u"menzhennum"_s, u"MZ\\01"_s);
        testing::writePatientDatabase(m_set + u"/dir.fy"_s, rows);
    }

    void list_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("lines");
        // A line has 14 fields and so 13 tabs; empty fields keep their tabs, here eight of them
        // between the sex and the doctor.
        const QString row1 = u"1\t20240001\t王芳\t女\t\t\t\t\t\t\t\t\t张三\t120"_s;
        const QString row10 = u"10\t20240010\t王芳\t女\t\t\t\t\t\t\t\t\t李四\t120"_s;
        QTest::newRow("by name") << QStringList{u"list"_s, u"--name"_s, u"王芳"_s} << QStringList{row1, row10};
        // Patients 1 and 10 share the name, so the doctor alone has to tell them apart.
        QTest::newRow("name and doctor") << QStringList{u"list"_s, u"--name"_s, u"王芳"_s, u"--doctor"_s, u"李四"_s}
                                         << QStringList{row10};
        QTest::newRow("by csid") << QStringList{u"list"_s, u"--csid"_s, u"20240001"_s} << QStringList{row1};
        // In the output a tab inside a value is a backslash and a t, and a backslash is doubled,
        // so MZ\01 prints as MZ\\01. Raw tabs are left to separate fields, and the patient stays
        // on one line.
        QTest::newRow("escapes")
            << QStringList{u"list"_s, u"--csid"_s, u"20240002"_s}
            << QStringList{u"2\t20240002\t张三\t女\t\t\t外科\\r\\n二病区\t\t12床\\t东\t\tMZ\\\\01\t\t李四\t120"_s};
        // Three spaces are a search text of their own: they find the patient whose name is three
        // spaces, and are not trimmed into a search for everyone.
        QTest::newRow("spaces kept") << QStringList{u"list"_s, u"--name"_s, u"   "_s}
                                     << QStringList{u"6\t6\t   \t女\t\t\t\t\t\t\t\t\t王五\t120"_s};
        // Finding nobody is no error: list() still expects status 0, with no lines.
        QTest::newRow("NULL row") << QStringList{u"list"_s, u"--csid"_s, u"9"_s} << QStringList{};
        // Only ids are given, since the order is the point here: 14, 15, 13, 16 is not the order
        // of the ids.
        QTest::newRow("grouped") << QStringList{u"list"_s, u"--name"_s, u"陈静"_s, u"--group-by-doctor"_s}
                                 << QStringList{u"14"_s, u"15"_s, u"13"_s, u"16"_s};
    }

    void list()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, lines);
        const BatchRun run = runBatch(QStringList{u"--backup-set"_s, m_set} + args);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        // Splitting leaves an empty last piece after the final line break. Empty output splits
        // into that one piece as well, so taking it off leaves no lines, as the "NULL row" case
        // expects.
        QStringList got = run.out.split(u'\n');
        QCOMPARE(got.takeLast(), QString());                      // every line ends with a line break
        // An expected line without a tab marks a case that lists ids, and the output is then cut
        // to its first field. The test for empty comes first because first() needs an element.
        if (!lines.isEmpty() && !lines.first().contains(u'\t')) { // ids only
            for (QString &line : got)
                line = line.section(u'\t', 0, 0);
        }
        QCOMPARE(got, lines);
    }

    void everyRowFromTheCurrentFolder()
    {
        // No --backup-set is given, so the set has to be found through the current folder.
        const BatchRun run = runBatch({u"list"_s}, m_set);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count(u'\n'), 16);
        QVERIFY(run.out.startsWith(u"1\t20240001\t王芳\t"_s));
        // Guards the escapes across the whole list: a raw tab in a value would give a line more
        // than 13 tabs, and a raw line break would split a patient over two short lines.
        for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
            QCOMPARE(line.count(u'\t'), 13);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("csid not a number") << QStringList{u"list"_s, u"--csid"_s, u"abc"_s} << QString()
                                           << u"Data type mismatch in criteria expression.\n"_s;
        // The provider's own text, with the file it was given for.
        QTest::newRow("wrong password") << QStringList{u"list"_s} << u"x517"_s
                                        << u"未连接数据库文件 %1，无法查询：数据库密码不正确。\n"_s.arg(
                                               QDir::toNativeSeparators(m_set + u"/dir.fy"_s));
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(QString, error);
        // The expected error is the whole of standard error, and standard output must stay empty,
        // so a failed list leaves no partial result.
        const BatchRun run = runBatch(QStringList{u"--backup-set"_s, m_set} + args, QString(), password);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, error);
    }

    void damagedDatabase()
    {
        const QString set = m_dir.filePath(u"damaged"_s);
        QVERIFY(QDir().mkpath(set));
        QFile file(set + u"/DIR.FY"_s); // found without regard to case
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
        // Closed before the run, so that all 5000 bytes are in the file when the command reads it.
        file.close();
        const BatchRun run = runBatch({u"--backup-set"_s, set, u"list"_s});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"不是 Jet 数据库"_s), qPrintable(run.err));
        QVERIFY(run.err.endsWith(u"。\n"_s));
    }

    void missingBackupSetIsAnError()
    {
        // The folder is never created; its path is only needed for the message.
        const QString nowhere = m_dir.filePath(u"nowhere"_s);
        const BatchRun run = runBatch({u"--backup-set"_s, nowhere, u"list"_s});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, u"备份集文件夹 %1 不存在。\n"_s.arg(QDir::toNativeSeparators(nowhere)));
    }

    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{u"lsit"_s};
        QTest::newRow("unknown option") << QStringList{u"--folder"_s, m_set, u"list"_s};
        QTest::newRow("set without folder") << QStringList{u"--backup-set"_s};
        QTest::newRow("value missing") << QStringList{u"list"_s, u"--name"_s};
        QTest::newRow("unknown list argument") << QStringList{u"list"_s, u"王芳"_s};
    }

    void wrongUsage()
    {
        QFETCH(QStringList, args);
        // Runs inside a good backup set, so that status 2 can only come from the arguments and not
        // from a set that was not found.
        const BatchRun run = runBatch(args, m_set);
        // Wrong usage is 2, apart from the 1 that the failures above end with.
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(u"usage:"_s), qPrintable(run.err));
        QVERIFY(run.err.contains(u"list [--name TEXT] [--doctor TEXT] [--csid TEXT] [--group-by-doctor]"_s));
    }
};

// Runs with a QCoreApplication, so the list command has to work without a display.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
