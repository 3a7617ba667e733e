// The jet4write program: a JSON description in, a database libmdb reads out.

#include "support/mdboracle.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the built jet4write program as a separate process and judges it by its exit code, its error
// text and the file it leaves. run() passes a JSON description through a file in the temporary
// folder; the result is then read through mdboracle or, against the prototype, compared byte for
// byte. The exit codes expected here are 0 for a written database, 1 for a refused description and
// 2 for a wrong number of arguments. The tests share the folder and its fixed file names, so a
// later run overwrites the earlier description.
class TestJet4Write : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Returns the program's exit code, or -1 when the input file cannot be opened or the program
    // does not start or end within 60 s. No test expects -1, so both cases fail the caller's
    // comparison.
    int run(const QByteArray &description, const QString &out, QByteArray *errors = nullptr)
    {
        const QString in = m_dir.filePath(u"description.json"_s);
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -1;
        f.write(description);
        // Closed before the program starts, so that no part of the text is still in this process's
        // buffer when it is read.
        f.close();
        QProcess p;
        p.start(QStringLiteral(JET4WRITE_PATH), {in, out});
        if (!p.waitForFinished(60000))
            return -1;
        if (errors)
            *errors = p.readAllStandardError();
        return p.exitCode();
    }

private slots:
    void writesTheDescription();
    void failures_data();
    void failures();
    void sameBytesAsThePrototype_data();
    void sameBytesAsThePrototype();
};

void TestJet4Write::writesTheDescription()
{
    const QString out = m_dir.filePath(u"out.mdb"_s);
    // In the raw string \r\n stays two escape sequences, which the JSON parser turns into the line
    // break. The second row is null except for its id and its boolean.
    const QByteArray description = R"({"password": "5170264", "tables": [
      {"name": "patient", "columns": [
        {"name": "id", "type": "long"}, {"name": "csid", "type": "double"},
        {"name": "name", "type": "text", "size": 50}, {"name": "jinchasuojian", "type": "memo"},
        {"name": "baogaoriqi", "type": "datetime"}, {"name": "fee", "type": "currency"},
        {"name": "paid", "type": "boolean"}, {"name": "n", "type": "integer"}],
       "rows": [[1, 20240001, "王芳", "肝脏：正常。\r\n胆囊：正常。", "2024-03-14T09:41:07", "12.34", true, 7],
                [2, null, null, null, null, null, false, null]]},
      {"name": "empty", "columns": [{"name": "k", "type": "byte"}], "rows": []}]})";
    QCOMPARE(run(description, out), 0);
    QCOMPARE(mdboracle::tableNames(out), (QStringList{u"patient"_s, u"empty"_s}));
    const auto dump = mdboracle::readTable(out, u"patient"_s);
    QVERIFY(dump);
    QCOMPARE(dump->rows.size(), 2);
    // The fee is given as the string "12.34" and comes back with the four decimals of a currency
    // value.
    QCOMPARE(dump->rows[0],
             (QStringList{u"1"_s, u"20240001"_s, u"王芳"_s, u"肝脏：正常。\r\n胆囊：正常。"_s, u"2024-03-14 09:41:07"_s,
                          u"12.3400"_s, u"1"_s, u"7"_s}));
    QCOMPARE(dump->rows[1], (QStringList{u"2"_s, {}, {}, {}, {}, {}, u"0"_s, {}}));
}

void TestJet4Write::failures_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("not JSON") << QByteArray("{tables") << 1 << QByteArray("no JSON description");
    QTest::newRow("unknown type") << QByteArray(
        R"({"tables":[{"name":"t","columns":[{"name":"a","type":"float128"}]}]})")
                                  << 1 << QByteArray("Unknown column type");
    // Three characters against a size of 2. The expected text also pins that the message names the
    // table and the column, t.a.
    QTest::newRow("text too long") << QByteArray(
        R"({"tables":[{"name":"t","columns":[{"name":"a","type":"text","size":2}],"rows":[["abc"]]}]})")
                                   << 1 << QByteArray("t.a: text longer");
}

void TestJet4Write::failures()
{
    QFETCH(QByteArray, description);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    QByteArray errors;
    QCOMPARE(run(description, m_dir.filePath(u"bad.mdb"_s), &errors), exitCode);
    // Only a part of the message is compared; a failure prints the whole error output.
    QVERIFY2(errors.contains(message), errors.constData());

    QProcess usage;
    // One argument in place of the two that run() gives. This does not depend on the data row and
    // is repeated for each.
    usage.start(QStringLiteral(JET4WRITE_PATH), {u"only-one-argument"_s});
    QVERIFY(usage.waitForFinished(10000));
    QCOMPARE(usage.exitCode(), 2);
}

void TestJet4Write::sameBytesAsThePrototype_data()
{
    QTest::addColumn<QString>("rows");
    // An empty value adds no argument below, so the script runs without a row count.
    QTest::newRow("demo: two tables, every memo kind, password") << QString();
    QTest::newRow("20000 generated patients, reference maps") << u"20000"_s;
}

// The reference prototype was proven against two readers; the port writes the same bytes.
void TestJet4Write::sameBytesAsThePrototype()
{
    QFETCH(QString, rows);
    const QString prototype = QStringLiteral(ZEDIREZOV_SHARED_DIR) + u"/tools/jet4-prototype"_s;
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty() || !QFile::exists(prototype + u"/jet4proto.py"_s))
        QSKIP("python3 or the reference prototype is not available");
    const QString expected = m_dir.filePath(u"prototype.mdb"_s);
    const QString description = m_dir.filePath(u"prototype.json"_s);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PYTHONDONTWRITEBYTECODE"_s, u"1"_s); // the shared folder stays as it is
    p.setProcessEnvironment(env);
    // The script gets the prototype's folder and two output paths: the database to compare with
    // and the description that jet4write then reads, so both writers work from the same data.
    QStringList args{QStringLiteral(ZEDIREZOV_TEST_DATA) + u"/prototype_description.py"_s, prototype, expected,
                     description};
    if (!rows.isEmpty())
        args.append(rows);
    p.start(python, args);
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = m_dir.filePath(u"port.mdb"_s);
    QProcess write;
    write.start(QStringLiteral(JET4WRITE_PATH), {description, out});
    QVERIFY(write.waitForFinished(60000));
    QCOMPARE(write.exitCode(), 0);
    QFile a(expected), b(out);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray want = a.readAll(), got = b.readAll();
    // Sizes first: a difference in length is then reported as two numbers.
    QCOMPARE(got.size(), want.size());
    QVERIFY2(got == want, "the writer's bytes differ from the prototype's");
}

// No GUI application object is made, so the test needs no display.
QTEST_GUILESS_MAIN(TestJet4Write)
#include "tst_jet4write.moc"
