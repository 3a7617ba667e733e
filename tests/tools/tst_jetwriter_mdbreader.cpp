// The writer's files read by a second independent reader, the npm package
// mdb-reader (installed into the build folder on first use; skipped without node
// or without the registry). Unlike libmdb it keeps NULL and empty text apart and
// returns characters outside the BMP.

#include "jetwriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "testtexts.h"

using namespace Qt::StringLiterals;
using namespace zedirezov;
using jetwriter::Column;
using jetwriter::ColumnType;

namespace {

// Run by dump() with the database path as its argument; the JSON it prints holds the password and,
// for each table, rows as arrays in column order. Dates are put together from the UTC getters so
// that the text does not shift with the machine's time zone. Buffers become an object with a
// base64 member, which no text value can be mistaken for. The expected values in cases() follow
// these forms.
const char dumpScript[] = R"(import { readFileSync } from "fs";
import MDBReader from "mdb-reader";
const reader = new MDBReader(readFileSync(process.argv[2]));
const pad = (n) => String(n).padStart(2, "0");
const out = { password: reader.getPassword(), tables: {} };
for (const name of reader.getTableNames()) {
  const t = reader.getTable(name);
  const cols = t.getColumns();
  out.tables[name] = { rowCount: t.rowCount, columns: cols.map((c) => c.name), types: cols.map((c) => c.type),
    rows: t.getData().map((r) => cols.map((c) => { const v = r[c.name];
      if (v instanceof Date) return `${v.getUTCFullYear()}-${pad(v.getUTCMonth()+1)}-${pad(v.getUTCDate())} ${pad(v.getUTCHours())}:${pad(v.getUTCMinutes())}:${pad(v.getUTCSeconds())}`;
      if (Buffer.isBuffer(v)) return { base64: v.toString("base64") };
      return v; })) };
}
console.log(JSON.stringify(out));
)";

using testing::chinese;

// One column of the test table, the value written to it and the JSON expected back. Column names
// must differ from case to case, because the script picks values out of a row by name.
struct Case
{
    const char *name;
    Column column;
    QVariant value;
    QJsonValue expected;
};

// Called afresh by values_data() and by values(), which match up by position only: case k is
// column k + 1. The list must therefore come out in the same order on each call.
QList<Case> cases()
{
    using T = ColumnType;
    const auto dt = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    // Currency counts ten-thousandths, so -5000 reads "-0.5000". It is compared as text because a
    // double cannot hold all nineteen digits of the largest value, 922337203685477.5807. The
    // binary value passes its length of 4, since it starts with a zero byte that would otherwise
    // end it.
    return {
        {"boolean", {u"b"_s, T::Boolean}, true, true},
        {"byte", {u"by"_s, T::Byte}, 255, 255},
        {"integer", {u"i"_s, T::Integer}, -32768, -32768},
        {"long",
         {u"l"_s, T::LongInteger},
         std::numeric_limits<qint32>::min(),
         double(std::numeric_limits<qint32>::min())},
        {"currency", {u"cur"_s, T::Currency}, QVariant::fromValue(jet::Currency{-5000}), u"-0.5000"_s},
        {"currency largest", {u"cur2"_s, T::Currency}, u"922337203685477.5807"_s, u"922337203685477.5807"_s},
        {"single", {u"sg"_s, T::Single}, 1.5f, 1.5},
        {"double", {u"d"_s, T::Double}, 20240003.5, 20240003.5},
        {"date with time", {u"dt"_s, T::DateTime}, dt(2024, 3, 14, 14, 35, 20), u"2024-03-14 14:35:20"_s},
        {"date at midnight", {u"dm"_s, T::DateTime}, dt(2024, 3, 14, 0, 0, 0), u"2024-03-14 00:00:00"_s},
        {"date before 1900", {u"d0"_s, T::DateTime}, dt(1899, 12, 29, 6, 0, 0), u"1899-12-29 06:00:00"_s},
        {"text chinese", {u"tc"_s, T::Text, 20}, u"王芳"_s, u"王芳"_s},
        {"text compressed", {u"ta"_s, T::Text, 50}, u"Liver OK, size 12 cm."_s, u"Liver OK, size 12 cm."_s},
        {"text mixed modes", {u"tm"_s, T::Text, 255}, u"D:\\病人图像\\20240001"_s, u"D:\\病人图像\\20240001"_s},
        {"text outside the BMP", {u"tn"_s, T::Text, 20}, u"𠮷野家"_s, u"𠮷野家"_s},
        {"text empty, not NULL", {u"te"_s, T::Text, 20}, QString(u""_s), u""_s},
        {"memo empty, not NULL", {u"me"_s, T::Memo}, QString(u""_s), u""_s},
        {"memo inline", {u"mi"_s, T::Memo}, u"宫内早孕，\r\n请结合临床。"_s, u"宫内早孕，\r\n请结合临床。"_s},
        {"memo outside the BMP", {u"mn"_s, T::Memo}, u"x𠮷y"_s, u"x𠮷y"_s},
        {"memo one LVAL row", {u"m1"_s, T::Memo}, chinese(900), chinese(900)},
        {"memo chain", {u"mc"_s, T::Memo}, chinese(30000), chinese(30000)},
        {"binary",
         {u"bin"_s, T::Binary, 16},
         QByteArray("\x00\x01\x02\xff", 4),
         QJsonObject{{u"base64"_s, u"AAEC/w=="_s}}},
    };
}

} // namespace

class TestJetWriterMdbReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_node;
    QString m_script;
    // Runs the script on one database; an empty object means that node failed, ran out of time or
    // printed no JSON object.
    QJsonObject dump(const QString &path);

private slots:
    void initTestCase();
    void values_data();
    void values();
    void manyRows();
    void password_data();
    void password();
};

// A skip or failure here keeps the other test functions from running, so they can rely on m_node
// and m_script being set.
void TestJetWriterMdbReader::initTestCase()
{
    m_node = QStandardPaths::findExecutable(u"node"_s);
    const QString npm = QStandardPaths::findExecutable(u"npm"_s);
    if (m_node.isEmpty() || npm.isEmpty())
        QSKIP("node or npm is not installed");
    const QString cache = QStringLiteral(ZEDIREZOV_BINARY_DIR) + u"/mdb-reader"_s;
    QDir().mkpath(cache);
    // Only the presence of the package is checked. After a change to the version in the install
    // line, the cache folder has to be removed before the new one is fetched.
    if (!QFile::exists(cache + u"/node_modules/mdb-reader/package.json"_s)) {
        QProcess install;
        install.setWorkingDirectory(cache);
        install.start(npm, {u"install"_s, u"--no-save"_s, u"--no-audit"_s, u"--no-fund"_s, u"mdb-reader@3.2.0"_s});
        // Waits up to three minutes. An npm that cannot be started also ends up here, because
        // waitForFinished() then returns false.
        if (!install.waitForFinished(180000) || install.exitCode() != 0)
            QSKIP("mdb-reader could not be installed from the npm registry");
    }
    // The .mjs ending makes node treat the script as an ES module, which its import lines need. It
    // has to lie beside node_modules, since node looks for "mdb-reader" starting from the script's
    // own folder.
    m_script = cache + u"/dump.mjs"_s;
    QFile script(m_script);
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written again on every run, so an edited script takes effect with an old cache. The data
    // reaches the disk when the QFile is destroyed at the end of this function, before dump() is
    // first called.
    script.write(dumpScript);
}

QJsonObject TestJetWriterMdbReader::dump(const QString &path)
{
    QProcess node;
    node.start(m_node, {m_script, path});
    if (!node.waitForFinished(120000) || node.exitCode() != 0) {
        qWarning("%s", node.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
}

// Column 0 of the table is the key, hence k + 1.
void TestJetWriterMdbReader::values_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QJsonValue>("expected");
    const QList<Case> all = cases();
    for (int k = 0; k < all.size(); ++k)
        QTest::newRow(all[k].name) << k + 1 << all[k].expected;
}

// One table: the key, then one column per case; row 1 holds the values, row 2 NULLs.
void TestJetWriterMdbReader::values()
{
    QFETCH(int, column);
    QFETCH(QJsonValue, expected);
    // Kept between the data rows, so the file is written and node started once for all cases.
    // After a failed dump it stays empty: that data row fails at the row count and the next one
    // tries again.
    static QJsonObject table;
    if (table.isEmpty()) {
        QList<Column> columns{{u"k"_s, ColumnType::LongInteger}};
        // Both lists begin with the key, which keeps their indexes in step with the columns.
        QVariantList values{1}, nulls{2};
        for (const Case &c : cases()) {
            columns.append(c.column);
            values.append(c.value);
            nulls.append(QVariant());
        }
        const QString path = m_dir.filePath(u"values.mdb"_s);
        jetwriter::Database db;
        auto &t = db.addTable(u"values"_s, columns);
        t.addRow(values);
        t.addRow(nulls);
        db.write(path);
        table = dump(path).value(u"tables"_s).toObject().value(u"values"_s).toObject();
    }
    const QJsonArray rows = table.value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), 2);
    // OLE dates before the epoch count the time forward from the day (-1.25 is
    // 1899-12-29 06:00); mdb-reader reads them as a plain line of days.
    QEXPECT_FAIL("date before 1900", "mdb-reader reads dates before 1899-12-30 linearly", Continue);
    // For the date marked above, the stored -1.25 read as a plain line gives 1899-12-28 18:00.
    // Should mdb-reader ever return the right date, the unexpected pass is reported as a failure
    // and the mark has to go.
    QCOMPARE(rows[0].toArray().at(column), expected);
    // A Boolean has no NULL here and comes back as false.
    const bool boolean = cases()[column - 1].column.type == ColumnType::Boolean;
    QCOMPARE(rows[1].toArray().at(column), boolean ? QJsonValue(false) : QJsonValue(QJsonValue::Null));
}

void TestJetWriterMdbReader::manyRows()
{
    const QString path = m_dir.filePath(u"many.mdb"_s);
    {
        // This writer gets its path at the start and ends with finish(), where values() uses
        // write(path). The block destroys it before node opens the file.
        jetwriter::Database db(path);
        auto &t = db.addTable(u"patient"_s,
                              {{u"id"_s, ColumnType::LongInteger},
                               {u"name"_s, ColumnType::Text, 50},
                               {u"jinchasuojian"_s, ColumnType::Memo}});
        // Row 700 and its multiples get a NULL memo; elsewhere the length passed to chinese() is i
        // % 300, so row 299 asks for 299 and row 300 for 0.
        for (int i = 1; i <= 5000; ++i)
            t.addRow({i, u"王%1"_s.arg(i), i % 700 ? QVariant(chinese(i % 300)) : QVariant()});
        db.finish();
    }
    const QJsonObject t = dump(path).value(u"tables"_s).toObject().value(u"patient"_s).toObject();
    QCOMPARE(t.value(u"rowCount"_s).toInt(), 5000);
    const QJsonArray rows = t.value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), 5000);
    // Rows must come back in the order they were added: id i stands at index i - 1.
    for (int i = 1; i <= 5000; ++i) {
        const QJsonArray r = rows[i - 1].toArray();
        QCOMPARE(r[0].toInt(), i);
        QCOMPARE(r[1].toString(), u"王%1"_s.arg(i));
        QCOMPARE(r[2], i % 700 ? QJsonValue(chinese(i % 300)) : QJsonValue(QJsonValue::Null));
    }
}

void TestJetWriterMdbReader::password_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QJsonValue>("expected");
    QTest::newRow("default") << u"5170264"_s << QJsonValue(u"5170264"_s);
    QTest::newRow("twenty characters") << u"abcdefghijklmnopqrst"_s << QJsonValue(u"abcdefghijklmnopqrst"_s);
    QTest::newRow("chinese") << u"密码"_s << QJsonValue(u"密码"_s);
    // Without a password the reader must report null, not an empty text.
    QTest::newRow("none") << QString() << QJsonValue(QJsonValue::Null);
}

void TestJetWriterMdbReader::password()
{
    QFETCH(QString, password);
    QFETCH(QJsonValue, expected);
    const QString path = m_dir.filePath(u"pw.mdb"_s);
    jetwriter::Database db;
    db.setPassword(password);
    // Jet 4 masks the stored password with the file's creation date, so a fixed date makes each
    // run store the same bytes.
    db.setCreationDate(QDateTime(QDate(2009, 5, 17), QTime(16, 2)));
    db.addTable(u"t"_s, {{u"k"_s, ColumnType::LongInteger}}).addRow({1});
    db.write(path);
    // A failed dump() yields an undefined value, which differs from null, so the "none" case
    // cannot pass by accident.
    QCOMPARE(dump(path).value(u"password"_s), expected);
}

QTEST_GUILESS_MAIN(TestJetWriterMdbReader)
#include "tst_jetwriter_mdbreader.moc"
