// The connection to the backup database: its connection string, the password
// check, the failures a backup set can bring, and that nothing is written.

#include "patientfixture.h"

#include "common/failure.h"
#include "data/connection/connectionstring.h"
#include "data/connection/databasesettings.h"
#include "data/jet/jetdatabase.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "support/sharedfixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

// Opens databases through data::Connection and data::PatientDatabase, some written by
// testing::writePatientDatabase, some real Jet files shared between tests. File and password reach
// the connection either as a composed connection string or directly through open(). A refusal is a
// Failure that leaves the connection closed, and connectFailure() turns the outcome into one text
// for the tables to compare. The tests share m_dir but use names of their own in it, so their
// order does not matter. The last one makes sure that reading leaves a file as it was.
QByteArray sha256(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which cannot be mistaken for a hash, as SHA-256 has
    // 32 bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString fixture(const char *name)
{
    return QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/jet-real/") + QString::fromLatin1(name);
}

/// The failure text of connecting, or an empty text when it connects.
QString connectFailure(const QString &file, const QString &password)
{
    data::PatientDatabase db({file, password});
    try {
        // A wrong password or a damaged file throws here. A missing file does not: open() returns
        // without a connection, and the last line reports that.
        db.open(true);
    } catch (const Failure &failure) {
        // A failure must not leave a connection behind. This text matches none of the expected
        // messages, so the calling test fails on it.
        if (db.connection().isConnected())
            return u"connected despite the failure"_s;
        return failure.text();
    }
    return db.connection().isConnected() ? QString() : u"not connected"_s;
}

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns the path, or an empty text when the file could not be opened or not all bytes were
    // taken. An existing file of that name is replaced.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void connectionString_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::newRow("workstation path") << u"D:\\备份\\dir.fy"_s << u"5170264"_s;
        QTest::newRow("semicolon in the path") << u"/media/cd;1/dir.fy"_s << u"5170264"_s;
        // The file begins after the first "Data Source=". Cutting at the last one would leave only
        // b/dir.fy of this path.
        QTest::newRow("piece-like path") << u"/a;Data Source=b/dir.fy"_s << u"x"_s;
        QTest::newRow("semicolons and equals in the password") << u"/a/dir.fy"_s << u"p;w=d;"_s;
        // The password repeats the very piece that stands before a password. Cutting at its first
        // occurrence gives the whole password back; cutting at the last would give just "x" and
        // push the rest into the path.
        QTest::newRow("password holding the password piece")
            << u"/a/dir.fy"_s << u";Persist Security Info=False;Jet OLEDB:Database Password=x"_s;
        QTest::newRow("empty password") << u"/a/dir.fy"_s << QString();
    }

    void connectionString()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        const QString text = data::composeConnectionString({file, password});
        // The whole text is compared, so the order and the spelling of the pieces are fixed as
        // well, not only what the parser makes of them.
        QCOMPARE(text,
                 u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + file
                     + u";Persist Security Info=False;Jet OLEDB:Database Password="_s + password);
        const auto parsed = data::parseConnectionString(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->databaseFile, file);
        QCOMPARE(parsed->password, password);
    }

    void connectionStringConnects()
    {
        const QString path = m_dir.filePath(u"bystring.fy"_s);
        // No password is passed, and the file gets a default one. The test then tries it without
        // its last digit, which must fail, and in full.
        testing::writePatientDatabase(path, {{{u"id"_s, 1}}});
        data::Connection connection;
        connection.setConnectionString(data::composeConnectionString({path, u"517026"_s}));
        try {
            connection.setConnected(true);
            // QFAIL ends the test, so the checks after the try block run only when the connection
            // was refused.
            QFAIL("connected with a wrong password");
        } catch (const Failure &failure) {
            QCOMPARE(failure.text(), u"数据库密码不正确。"_s);
        }
        QVERIFY(!connection.isConnected());
        connection.setConnectionString(data::composeConnectionString({path, u"5170264"_s}));
        connection.setConnected(true);
        QVERIFY(connection.isConnected());
        // The path went through the connection string and was parsed out again, and must come back
        // unchanged.
        QCOMPARE(connection.databaseFile(), path);
        connection.setConnected(false);
        QVERIFY(!connection.isConnected());
        // databaseFile() speaks of the open database, so it is empty again once the connection is
        // closed.
        QVERIFY(connection.databaseFile().isEmpty());
    }

    void openTakesTheSettingsAsGiven()
    {
        // No text between the settings and the connection: a folder named like
        // the connection string's pieces is just a folder.
        const QString folder = u"x;Jet OLEDB:Database Password=y"_s;
        // Made as a real folder, so that a path cut at the semicolon would lead to no file.
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
        const QString first = m_dir.filePath(folder + u"/dir.fy"_s);
        const QString second = m_dir.filePath(u"other.fy"_s);
        testing::writePatientDatabase(first, {{{u"id"_s, 1}}});
        // This file gets a password of its own, with a semicolon and an equals sign in it, so the
        // settings of one file do not open the other.
        testing::writePatientDatabase(second, {{{u"id"_s, 2}}}, u"p;w=d"_s);
        data::Connection connection;
        connection.open({first, u"5170264"_s});
        QVERIFY(connection.isConnected());
        QCOMPARE(connection.databaseFile(), first);
        connection.open({second, u"p;w=d"_s}); // the connection before is replaced
        QCOMPARE(connection.databaseFile(), second);
        QVERIFY(connection.database()->table(u"patient"));
        try {
            // The first file with the second one's password: right path, wrong password.
            connection.open({first, u"p;w=d"_s});
            QFAIL("connected with a wrong password");
        } catch (const Failure &failure) {
            QCOMPARE(failure.text(), u"数据库密码不正确。"_s);
        }
        // The failed open() has also ended the connection to the second file; there is no falling
        // back to it.
        QVERIFY(!connection.isConnected());
        QVERIFY(connection.databaseFile().isEmpty());
    }

    void foreignConnectionStringIsRefused()
    {
        // The first text names another provider. The second has the right one but lacks the pieces
        // after the file, and a string without its password piece is refused too.
        QVERIFY(!data::parseConnectionString(u"Provider=Other;Data Source=/a/dir.fy"_s));
        QVERIFY(!data::parseConnectionString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/dir.fy"_s));
        data::Connection connection;
        connection.setConnectionString(u"Provider=Other;Password=secret7"_s); // stored, nothing tried
        QVERIFY(!connection.isConnected());
        try {
            // Setting the string did not fail; it is judged only when a connection is asked for.
            connection.setConnected(true);
            QFAIL("connected with a foreign connection string");
        } catch (const Failure &failure) {
            // The failure's text must leave out the password that the refused string carries.
            QVERIFY(!failure.text().contains(u"secret7"_s));
        }
        QVERIFY(!connection.isConnected());
    }

    void connectsThroughASemicolonFolder()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"cd;1=x"_s));
        const QString path = m_dir.filePath(u"cd;1=x/dir.fy"_s);
        testing::writePatientDatabase(path, {{{u"id"_s, 7}}});
        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        QVERIFY(db.connection().isConnected());
        QCOMPARE(db.connection().databaseFile(), path);
        // Empty criteria leave nobody out, so the query stands on the one row written, whose id is
        // 7.
        data::searchPatients(db, {});
        QCOMPARE(db.query().field(u"id").toInt(), 7);
    }

    void password_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Access 2000, right") << fixture("V2000_with-password.mdb") << u"password"_s << true;
        QTest::newRow("Access 2000, wrong") << fixture("V2000_with-password.mdb") << u"5170264"_s << false;
        // Passwords are compared with regard to case.
        QTest::newRow("Access 2000, other case") << fixture("V2000_with-password.mdb") << u"Password"_s << false;
        QTest::newRow("Access 2003, right") << fixture("V2003_with-password.mdb") << u"password"_s << true;
        QTest::newRow("Access 2003, empty") << fixture("V2003_with-password.mdb") << QString() << false;
        // A database without a password takes whatever is given, and also nothing at all.
        QTest::newRow("no password, any given") << fixture("testV2000.mdb") << u"5170264"_s << true;
        QTest::newRow("no password, empty given") << fixture("testV2000.mdb") << QString() << true;
        QTest::newRow("Jet 3, no password") << fixture("nwind-jet3.mdb") << u"5170264"_s << true;
    }

    void password()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Checked before connecting, because a missing file raises no Failure and would be
        // reported as "not connected" instead of as an absent fixture.
        if (!QFileInfo::exists(file))
            FIXTURE_ABSENT("the shared real Jet files are absent");
        QCOMPARE(connectFailure(file, password), accepted ? QString() : u"数据库密码不正确。"_s);
    }

    void passwordOfAWrittenDatabase()
    {
        const QString path = m_dir.filePath(u"pw.fy"_s);
        testing::writePatientDatabase(path, {{{u"id"_s, 1}}}, u"5170264"_s);
        QCOMPARE(connectFailure(path, u"5170264"_s), QString());
        // One character too few here and one too many below: neither a password that begins like
        // the right one nor one that goes on after it may pass.
        QCOMPARE(connectFailure(path, u"517026"_s), u"数据库密码不正确。"_s);
        QCOMPARE(connectFailure(path, u"51702640"_s), u"数据库密码不正确。"_s);
        const QString open = m_dir.filePath(u"open.fy"_s);
        // Written with an empty password, the file is open to any text.
        testing::writePatientDatabase(open, {{{u"id"_s, 1}}}, QString());
        QCOMPARE(connectFailure(open, u"anything"_s), QString());
    }

    void passwordSetting()
    {
        // The variable may be set in the environment the tests are started from, so it is cleared
        // before the default is asked for.
        qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
        QCOMPARE(data::databasePasswordSetting(), u"5170264"_s);
        qputenv("ZEDIREZOV_DATABASE_PASSWORD", "geheim");
        QCOMPARE(data::databasePasswordSetting(), u"geheim"_s);
        // Set but empty is not the same as unset: it means an empty password, where unset means
        // the default.
        qputenv("ZEDIREZOV_DATABASE_PASSWORD", "");
        QCOMPARE(data::databasePasswordSetting(), QString());
        // The environment belongs to the whole process, so the variable is not left behind for
        // later tests.
        qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray random(64 * 1024, '\0');
        // The bytes are worked out from their index, so they are the same in each run. Index 0
        // gives 0; index 1 gives 2654435761 >> 13 = 324027, of which the low byte, 0xBB, is kept.
        for (qsizetype i = 0; i < random.size(); ++i)
            random[i] = char((i * 2654435761u) >> 13);
        QTest::newRow("empty file") << QByteArray() << u"是空的"_s;
        QTest::newRow("random bytes") << random << u"不是 Jet 数据库"_s;
        QTest::newRow("text file") << QByteArray("[autorun]\r\nhostname=x\r\n") << u"不是 Jet 数据库"_s;
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The rows share one file name, and each row replaces the content of the one before.
        const QString path = writeFile(u"bad.fy"_s, bytes);
        const QString failure = connectFailure(path, u"5170264"_s);
        QVERIFY2(failure.contains(message), qPrintable(failure));
        // The password that was tried must not turn up in the message.
        QVERIFY(!failure.contains(u"5170264"_s));
    }

    void truncatedFile()
    {
        const QString whole = m_dir.filePath(u"whole.fy"_s);
        testing::writePatientDatabase(whole, testing::searchPatients());
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The cuts fall early in the file, after 4096 bytes, somewhat beyond that, and 4096 bytes
        // before the end.
        for (const qsizetype cut : {qsizetype(100), qsizetype(4096), qsizetype(5000), bytes.size() - 4096}) {
            const QString path = writeFile(u"cut%1.fy"_s.arg(cut), bytes.left(cut));
            // Connecting may succeed on a file cut after its catalog; the search then fails.
            data::PatientDatabase db({path, u"5170264"_s});
            QString text;
            try {
                db.open(true);
                data::searchPatients(db, {});
                // Each row's text is fetched as well, since a value that lies in the missing part
                // may not be noticed by the search itself.
                for (int row = 0; row < db.query().rowCount(); ++row) {
                    db.query().setCurrentRow(row);
                    db.query().field(u"jinchasuojian").text();
                }
            } catch (const Failure &failure) {
                text = failure.text();
            }
            // It does not matter which step fails, opening, searching or reading, but one of them
            // must.
            QVERIFY2(!text.isEmpty(), qPrintable(u"cut at %1"_s.arg(cut)));
            QVERIFY(!text.contains(u"5170264"_s));
        }
    }

    void missingFileAndFolderAreNoFailure()
    {
        // A path with nothing there and a path that is a folder are treated alike.
        // jet::Database::open by itself fails on both, so PatientDatabase has to look before it
        // opens.
        for (const QString &path : {m_dir.filePath(u"absent.fy"_s), m_dir.filePath(u"folder.fy"_s)}) {
            // Runs in both rounds; the second time the folder is already there, and the result is
            // not looked at.
            QDir(m_dir.path()).mkdir(u"folder.fy"_s);
            data::PatientDatabase db({path, u"5170264"_s});
            db.open(true); // nothing is reported
            QVERIFY(!db.connection().isConnected());
        }
    }

    void reopeningFromAnotherFile()
    {
        const QString first = m_dir.filePath(u"first.fy"_s);
        const QString second = m_dir.filePath(u"second.fy"_s);
        testing::writePatientDatabase(first, {{{u"id"_s, 1}}});
        testing::writePatientDatabase(second, {{{u"id"_s, 2}}, {{u"id"_s, 3}}});
        data::PatientDatabase db({first, u"5170264"_s});
        db.open(true);
        data::searchPatients(db, {});
        QCOMPARE(db.model().rowCount(), 1);
        // This only names the new file; the open() after it makes the switch.
        db.setDatabaseFile(second);
        db.open(true);
        QVERIFY(!db.query().isOpen()); // the grid empties until the next search
        data::searchPatients(db, {});
        // The second file has two patients and the first had one, so the count shows which file
        // was searched.
        QCOMPARE(db.model().rowCount(), 2);
    }

    void fileIsUnchanged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        // An empty file name marks the row whose database the test writes itself.
        QTest::newRow("written") << QString() << u"5170264"_s;
        QTest::newRow("Access 2003") << fixture("V2003_with-password.mdb") << u"password"_s;
    }

    void fileIsUnchanged()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        if (file.isEmpty()) {
            file = m_dir.filePath(u"unchanged.fy"_s);
            testing::writePatientDatabase(file, testing::searchPatients());
        }
        if (!QFileInfo::exists(file))
            FIXTURE_ABSENT("the shared real Jet files are absent");
        const QByteArray before = sha256(file);
        // The time is compared as well as the content, because writing the same bytes again would
        // leave the hash as it was.
        const QDateTime modified = QFileInfo(file).lastModified();
        {
            // The block destroys db before the file is hashed again, so anything written on
            // closing would show.
            data::PatientDatabase db({file, password});
            db.open(true);
            // A real Jet file need not have a patient table. Without one, only opening and closing
            // are tested.
            if (db.connection().database()->table(u"patient")) {
                data::searchPatients(db, {});
                for (int row = 0; row < db.query().rowCount(); ++row) {
                    db.query().setCurrentRow(row);
                    // Reads every column of every row, so that each kind of value in the table is
                    // fetched before the comparison.
                    for (const QString &name : db.query().columnNames())
                        db.query().field(name).text();
                }
                // A second search, now with a name to look for, must leave the file alone too.
                data::searchPatients(db, {u"王芳"_s, QString(), QString(), true});
            }
        }
        QCOMPARE(sha256(file), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
