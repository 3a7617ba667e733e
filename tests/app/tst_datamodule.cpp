// The data module: its connection, query and grid model are the patient
// database's, its creation handler opens the database, OpenDatabase follows
// its flag and the database file named last.

#include "../data/patientfixture.h"

#include "app/core/datamodule.h"
#include "common/failure.h"
#include "data/patientsearch.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using app::TDM;

// Checks the data module against two small databases written once into a temporary folder, one
// with a single record and one with two, so that a row count tells which file is being read. Each
// test builds its own module from a file and a password, then connects through the creation
// handler or OpenDatabase. Connecting and querying are separate steps: the query stays closed and
// the grid empty until a patient search runs.
class TestDataModule : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_first;
    QString m_second;

private Q_SLOTS:
    void initTestCase()
    {
        m_first = m_dir.filePath(u"first.fy"_s);
        m_second = m_dir.filePath(u"second.fy"_s);
        testing::writePatientDatabase(m_first, {{{u"id"_s, 1}}});
        testing::writePatientDatabase(m_second, {{{u"id"_s, 2}}, {{u"id"_s, 3}}});
        // A folder that carries a database file's extension: the path exists, yet it must count as
        // a missing file.
        QVERIFY(QDir(m_dir.path()).mkdir(u"folder.fy"_s));
    }

    void namesAreTheDatabasesParts()
    {
        TDM dm({m_first, u"5170264"_s});
        // Addresses are compared, not values: the module's members must be the very objects the
        // database works with.
        QCOMPARE(&dm.Mconnect, &dm.database().connection());
        QCOMPARE(&dm.Mqry, &dm.database().query());
        QCOMPARE(&dm.MDC, &dm.database().model());
        QCOMPARE(dm.settings().databaseFile, m_first);
        // Created: not connected, the query closed, the grid's columns without rows.
        QVERIFY(!dm.Mconnect.isConnected());
        QVERIFY(!dm.Mqry.isOpen());
        QCOMPARE(dm.MDC.columnCount(), 13);
        QCOMPARE(dm.MDC.rowCount(), 0);
    }

    void openDatabase_data()
    {
        QTest::addColumn<QString>("file"); // in the temporary folder
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("failure");
        QTest::newRow("connect") << u"first.fy"_s << u"5170264"_s << true << true << QString();
        QTest::newRow("flag off") << u"first.fy"_s << u"5170264"_s << false << false << QString();
        QTest::newRow("missing file: nothing reported") << u"absent.fy"_s << u"5170264"_s << true << false << QString();
        QTest::newRow("a folder is no file") << u"folder.fy"_s << u"5170264"_s << true << false << QString();
        // One digit short of the right password. The failure is expected only with the flag on;
        // the next row has the same password and reports nothing.
        QTest::newRow("wrong password") << u"first.fy"_s << u"517026"_s << true << false << u"数据库密码不正确。"_s;
        QTest::newRow("wrong password, flag off") << u"first.fy"_s << u"517026"_s << false << false << QString();
    }

    void openDatabase()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(bool, connect);
        QFETCH(bool, connected);
        QFETCH(QString, failure);
        TDM dm({m_dir.filePath(file), password});
        QString text;
        // Where nothing is thrown, text stays empty and matches the rows that expect no failure.
        try {
            dm.OpenDatabase(connect);
        } catch (const Failure &caught) {
            text = caught.text();
        }
        QCOMPARE(text, failure);
        QCOMPARE(dm.Mconnect.isConnected(), connected);
        QVERIFY(!dm.Mqry.isOpen());
    }

    void creationConnects()
    {
        TDM dm({m_first, u"5170264"_s});
        dm.DataModuleCreate();
        QVERIFY(dm.Mconnect.isConnected());
        QCOMPARE(dm.Mconnect.databaseFile(), m_first);
        QVERIFY(!dm.Mqry.isOpen()); // only the search opens it
    }

    void openDatabaseAgainUsesTheFileNamedLast()
    {
        TDM dm({m_first, u"5170264"_s});
        dm.DataModuleCreate();
        data::searchPatients(dm.database(), {});
        QCOMPARE(dm.MDC.rowCount(), 1);
        dm.setDatabaseFile(m_second);
        QCOMPARE(dm.Mconnect.databaseFile(), m_first); // not before OpenDatabase
        // Reopening while connected must also drop the old result, or the grid would still show
        // the first file's row.
        dm.OpenDatabase(true);
        QCOMPARE(dm.Mconnect.databaseFile(), m_second);
        QVERIFY(!dm.Mqry.isOpen());
        QCOMPARE(dm.MDC.rowCount(), 0);
        data::searchPatients(dm.database(), {});
        QCOMPARE(dm.Mqry.rowCount(), 2);
        // The flag off is more than "do not connect": it closes a connection and a query that are
        // open.
        dm.OpenDatabase(false); // disconnects
        QVERIFY(!dm.Mconnect.isConnected());
        QVERIFY(!dm.Mqry.isOpen());
    }
};

// A core application is enough here, as no window is created.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
