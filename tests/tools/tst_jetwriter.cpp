// The writer's files read back through libmdb, an independent reader.

#include "support/mdboracle.h"

#include "data/jet/jetformat.h"
#include "jetwriter.h"

#include "common/failure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "testtexts.h"
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using jetwriter::Column;
using jetwriter::ColumnType;

namespace {

using testing::chinese;

// Writes Jet files with jetwriter and compares what mdboracle reads from them with the values put
// in. What libmdb does not report, such as long-value pages, the password field and the equality
// of two files, is checked on the raw bytes. A patient-like row is computed from its number alone,
// so a test can build the expected values again while reading. A Database is used in one of two
// ways: made without a path and ended with write(path), or made with a path, streaming, and ended
// with finish().
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the pages that hold long values, which shows whether a memo was stored inside its row or
// outside. They have the type byte 0x01 of a data page, but carry the text LVAL at offset 4, where
// a table's data page has the number of its owner. An unreadable file counts as 0.
int lvalPages(const QString &path)
{
    const QByteArray bytes = fileBytes(path);
    int count = 0;
    // Starts at the second page, as the first is the file's header.
    for (qsizetype p = 4096; p + 8 <= bytes.size(); p += 4096)
        count += bytes[p] == 0x01 && bytes.mid(p + 4, 4) == "LVAL";
    return count;
}

// Five columns of different types, filled up with text columns c5 to c49. A column's number is
// also its index, so c10 is value 10 of patientLikeRow().
QList<Column> patientLikeColumns()
{
    QList<Column> cols{{u"id"_s, ColumnType::LongInteger},
                       {u"csid"_s, ColumnType::Double},
                       {u"name"_s, ColumnType::Text, 50},
                       {u"jinchasuojian"_s, ColumnType::Memo},
                       {u"baogaoriqi"_s, ColumnType::DateTime}};
    for (int k = cols.size(); k < 50; ++k)
        cols.append({u"c%1"_s.arg(k), ColumnType::Text, 50});
    return cols;
}

// The values for row i, in the order of patientLikeColumns(); both must keep the length 50, since
// addRow() refuses a row of another length. Indexes that are not set stay invalid variants and are
// written as NULL.
QVariantList patientLikeRow(int i)
{
    QVariantList v(50);
    v[0] = i;
    v[1] = 20100000.0 + i;
    v[2] = u"王%1"_s.arg(i);
    // Every 500th row has a memo of 5000 bytes, too long for one long-value row; the others have
    // 20 to 159 characters and stay inline. Row 141 gets 20 + 1 = 21 characters.
    v[3] = i % 500 == 0 ? chinese(2500) : chinese(20 + i % 140);
    // Row 500 gets 2011-05-16 20:20:07: 500 days after the start, hour 500 % 24 = 20, minute 500 %
    // 60 = 20.
    v[4] = QDateTime(QDate(2010, 1, 1).addDays(i % 5000), QTime(i % 24, i % 60, 7));
    v[10] = u"字段%1"_s.arg(i % 97);
    return v;
}

} // namespace

// Each test makes its own Database and file. The limits tried here come from the 4096-byte page: a
// row must fit in one, and only a memo can be moved out of its row.
class TestJetWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;
    // A new name at each call, f1.mdb, f2.mdb and so on, so that no test or data row reads a file
    // left by another.
    QString nextPath() { return m_dir.filePath(u"f%1.mdb"_s.arg(++m_count)); }

private slots:
    void everyType_data();
    void everyType();
    void textOutsideTheBasicPlane();
    void memos_data();
    void memos();
    void fullRowMovesMemoOut();
    void refusedRowLeavesNoLongValue();
    void rowCounts_data();
    void rowCounts();
    void usageMaps_data();
    void usageMaps();
    void wideTableDefinition();
    void severalTables();
    void passwordField_data();
    void passwordField();
    void refusals_data();
    void refusals();
    void deterministic();
};

void TestJetWriter::everyType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    using T = ColumnType;
    // The type travels as an int, which everyType() casts back and also compares with the type
    // number libmdb reports.
    const auto row = [](const char *name, T t, QVariant v, QString e) { QTest::newRow(name) << int(t) << v << e; };
    row("boolean true", T::Boolean, true, u"1"_s);
    row("boolean false", T::Boolean, false, u"0"_s);
    row("byte", T::Byte, 200, u"200"_s);
    row("integer lowest", T::Integer, -32768, u"-32768"_s);
    row("integer highest", T::Integer, 32767, u"32767"_s);
    row("long lowest", T::LongInteger, std::numeric_limits<qint32>::min(), u"-2147483648"_s);
    row("long highest", T::LongInteger, std::numeric_limits<qint32>::max(), u"2147483647"_s);
    // Currency holds ten-thousandths: 123400 is 12.3400. The same scale makes 922337203685477.5807
    // the largest value, the highest signed 64-bit integer divided by 10000.
    row("currency value", T::Currency, QVariant::fromValue(jet::Currency{123400}), u"12.3400"_s);
    row("currency negative text", T::Currency, u"-0.5"_s, u"-0.5000"_s);
    row("currency largest text", T::Currency, u"922337203685477.5807"_s, u"922337203685477.5807"_s);
    row("currency number", T::Currency, 80.5, u"80.5000"_s);
    row("single", T::Single, 1.5f, u"1.5"_s);
    row("double fraction", T::Double, 0.1, u"0.1"_s);
    row("double large", T::Double, -2.5e10, u"-25000000000"_s);
    row("double tiny", T::Double, 1e-300, u"1e-300"_s);
    row("date at midnight", T::DateTime, QDateTime(QDate(2024, 3, 14), QTime(0, 0)), u"2024-03-14 00:00:00"_s);
    row("date with time", T::DateTime, QDateTime(QDate(2024, 3, 14), QTime(14, 35, 20)), u"2024-03-14 14:35:20"_s);
    row("date as QDate", T::DateTime, QDate(2000, 2, 29), u"2000-02-29 00:00:00"_s);
    row("date in 1900", T::DateTime, QDateTime(QDate(1900, 1, 1), QTime(12, 0)), u"1900-01-01 12:00:00"_s);
    // The clock reading is stored as it stands. A conversion to local time would shift the hour on
    // a machine outside UTC.
    row("date in utc keeps wall clock", T::DateTime, QDateTime(QDate(2038, 1, 19), QTime(3, 14, 7), Qt::UTC),
        u"2038-01-19 03:14:07"_s);
    row("text ascii (compressed)", T::Text, u"abc"_s, u"abc"_s);
    row("text chinese", T::Text, u"王芳"_s, u"王芳"_s);
    row("text workstation path (mixed)", T::Text, u"D:\\病人图像\\20240001"_s, u"D:\\病人图像\\20240001"_s);
    // The first character is U+4E00, whose low byte in UTF-16 is zero; code that takes a single
    // zero byte for the end of the text would lose it.
    row("text with U+4E00", T::Text, u"一切正常"_s, u"一切正常"_s);
    row("text Latin-1 accents", T::Text, u"Müller café"_s, u"Müller café"_s);
    row("text quotes and comma", T::Text, u"O'Brien \"quoted\", comma"_s, u"O'Brien \"quoted\", comma"_s);
    row("text 255 characters", T::Text, chinese(255), chinese(255));
    // Empty text and NULL read the same through libmdb, so this row shows that empty text is
    // accepted, not how it differs from NULL.
    row("text empty", T::Text, QString(u""_s), QString());
    row("memo with line breaks", T::Memo, u"肝脏：正常。\r\n胆囊：未见异常。\r\nLiver OK."_s,
        u"肝脏：正常。\r\n胆囊：未见异常。\r\nLiver OK."_s);
    row("memo empty", T::Memo, QString(u""_s), QString());
}

// Each value in a two-row table: the value, then NULL (false for a Boolean).
void TestJetWriter::everyType()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    const ColumnType t = ColumnType(type);
    const QString path = nextPath();
    {
        jetwriter::Database db;
        // The size 255 is passed for every type, though it is the text rows that need it: the
        // longest has exactly 255 characters.
        auto &table = db.addTable(u"t"_s, {{u"k"_s, ColumnType::LongInteger}, {u"v"_s, t, 255}});
        table.addRow({1, value});
        table.addRow({2, QVariant()});
        db.write(path);
    }
    const auto dump = mdboracle::readTable(path, u"t"_s);
    QVERIFY(dump);
    QCOMPARE(dump->columns.size(), 2);
    // The enum's values are the file's own type numbers, so they can be compared without a table
    // between them.
    QCOMPARE(dump->columns[1].type, type);
    QCOMPARE(dump->rows.size(), 2);
    QCOMPARE(dump->rows[0], (QStringList{u"1"_s, expected}));
    // A Boolean has no NULL to read back: the invalid variant comes out as 0.
    QCOMPARE(dump->rows[1], (QStringList{u"2"_s, t == ColumnType::Boolean ? u"0"_s : QString()}));
}

// libmdb turns characters outside the BMP into "??": only the structure can be checked.
void TestJetWriter::textOutsideTheBasicPlane()
{
    const QString path = nextPath();
    jetwriter::Database db;
    auto &table = db.addTable(
        u"t"_s, {{u"a"_s, ColumnType::Text, 10}, {u"m"_s, ColumnType::Memo}, {u"after"_s, ColumnType::Text}});
    // The rare character takes two UTF-16 units, hence the two question marks expected below. The
    // last column shows that the extra unit does not shift the value after it.
    table.addRow({u"𠮷野家"_s, u"x𠮷y"_s, u"后"_s});
    db.write(path);
    const auto dump = mdboracle::readTable(path, u"t"_s);
    QVERIFY(dump);
    QCOMPARE(dump->rows.value(0), (QStringList{u"??野家"_s, u"x??y"_s, u"后"_s}));
}

void TestJetWriter::memos_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedLvalPages");
    QTest::newRow("inline, short") << chinese(100) << 0;
    // 512 characters of two bytes are 1024 bytes, the longest inline memo tried here.
    QTest::newRow("inline, 1024 bytes") << chinese(512) << 0;
    // Uncompressed this would be 2000 bytes and leave the row, so 0 pages also proves the
    // compression.
    QTest::newRow("inline, 1000 ascii compressed") << QString(1000, u'a') << 0;
    QTest::newRow("one LVAL row, 1800 bytes") << chinese(900) << 1;
    // 2038 characters are 4076 bytes and fill one long-value row. One character more, 4078 bytes,
    // needs a chain of two, each on its own page.
    QTest::newRow("one LVAL row, largest (4076 bytes)") << chinese(2038) << 1;
    QTest::newRow("chain of two rows (4078 bytes)") << chinese(2039) << 2;
    QTest::newRow("chain, 6000 bytes") << chinese(3000) << 2;
    // 120000 bytes over rows of at most 4076 bytes give 29.4, so 30 pages.
    QTest::newRow("chain, 60000 characters") << chinese(60000) << 30;
    // Stored at two bytes a character, 6000 bytes: one page would be enough if it were compressed.
    QTest::newRow("ascii 3000, not compressed") << QString(3000, u'b') << 2;
}

void TestJetWriter::memos()
{
    QFETCH(QString, text);
    QFETCH(int, expectedLvalPages);
    const QString path = nextPath();
    jetwriter::Database db;
    auto &table = db.addTable(
        u"t"_s, {{u"k"_s, ColumnType::LongInteger}, {u"m"_s, ColumnType::Memo}, {u"tail"_s, ColumnType::Text}});
    // The text after the memo shows that the columns behind it are still found, whether the memo
    // is inline, in a long-value row, in a chain or NULL.
    table.addRow({1, text, u"尾"_s});
    table.addRow({2, QVariant(), u"next"_s});
    db.write(path);
    const auto dump = mdboracle::readTable(path, u"t"_s);
    QVERIFY(dump);
    QCOMPARE(dump->rows.size(), 2);
    // Compared before the text itself, so that a memo cut short is reported by its length and not
    // by up to 60000 characters.
    QCOMPARE(dump->rows[0][1].size(), text.size());
    QCOMPARE(dump->rows[0], (QStringList{u"1"_s, text, u"尾"_s}));
    QCOMPARE(dump->rows[1], (QStringList{u"2"_s, QString(), u"next"_s}));
    QCOMPARE(lvalPages(path), expectedLvalPages);
}

// A memo that would fit inline goes to an LVAL row when the row's other values fill it.
void TestJetWriter::fullRowMovesMemoOut()
{
    const QString path = nextPath();
    QList<Column> cols;
    QVariantList values;
    // Seven texts of 255 characters take 7 * 510 = 3570 bytes. The memo of 800 bytes is under the
    // inline limit, but together they make 4370, more than a page.
    for (int k = 0; k < 7; ++k) {
        cols.append({u"t%1"_s.arg(k), ColumnType::Text, 255});
        values.append(chinese(255));
    }
    cols.append({u"m"_s, ColumnType::Memo});
    values.append(chinese(400));
    jetwriter::Database db;
    db.addTable(u"t"_s, cols).addRow(values);
    db.write(path);
    const auto dump = mdboracle::readTable(path, u"t"_s);
    QVERIFY(dump);
    QCOMPARE(dump->rows.value(0).value(7), chinese(400));
    QCOMPARE(dump->rows.value(0).value(6), chinese(255));
    // The one page is the memo's: had it stayed inline, the count would be 0.
    QCOMPARE(lvalPages(path), 1);
}

// A row that addRow() refuses must leave nothing behind, not even the pages of its memo, and the
// table must take further rows.
void TestJetWriter::refusedRowLeavesNoLongValue()
{
    const QString path = nextPath();
    QList<Column> cols;
    QVariantList values;
    // 45 texts of 50 characters are 4500 bytes, too many for a page even with the memo moved out.
    // The memo of 6000 bytes would need two long-value pages.
    for (int k = 0; k < 45; ++k) {
        cols.append({u"t%1"_s.arg(k), ColumnType::Text, 50});
        values.append(chinese(50));
    }
    cols.append({u"m"_s, ColumnType::Memo});
    values.append(chinese(3000));
    jetwriter::Database db;
    auto &t = db.addTable(u"t"_s, cols);
    QVERIFY_THROWS_EXCEPTION(Failure, t.addRow(values));
    // The same table again, with 45 NULLs and a memo short enough to stay inline.
    values = QVariantList(46);
    values[45] = u"短"_s;
    t.addRow(values);
    db.write(path);
    // Any page counted here would come from the refused row.
    QCOMPARE(lvalPages(path), 0);
    const auto dump = mdboracle::readTable(path, u"t"_s);
    QVERIFY(dump);
    QCOMPARE(dump->rows.size(), 1);
    QCOMPARE(dump->rows[0].last(), u"短"_s);
}

void TestJetWriter::rowCounts_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("no rows") << 0;
    QTest::newRow("one row") << 1;
    // The page counts in these names fit the one-column table. A patient row has at least 40 bytes
    // of memo, so that table fills a page much sooner.
    QTest::newRow("255 rows, one full page") << 255;
    QTest::newRow("256 rows, a second page") << 256;
    QTest::newRow("5000 rows, a reference map") << 5000;
}

void TestJetWriter::rowCounts()
{
    QFETCH(int, rows);
    const QString path = nextPath();
    {
        // A path given here selects streaming, the mode that finish() ends.
        jetwriter::Database db(path); // streaming
        // The reference is used after the next addTable(), so adding a table must not invalidate
        // it.
        auto &small = db.addTable(u"small"_s, {{u"k"_s, ColumnType::LongInteger}});
        auto &patient = db.addTable(u"patient"_s, patientLikeColumns());
        for (int i = 1; i <= rows; ++i) {
            // The two tables grow in turn, so their pages are filled side by side and rows must
            // still go to the right table.
            small.addRow({i});
            patient.addRow(patientLikeRow(i));
        }
        QCOMPARE(patient.rowCount(), rows);
        db.finish();
    }
    const auto small = mdboracle::readTable(path, u"small"_s);
    const auto patient = mdboracle::readTable(path, u"patient"_s);
    QVERIFY(small && patient);
    QCOMPARE(small->rows.size(), rows);
    // The count kept in the file and the rows really found must both match; a wrong page map can
    // break the second alone.
    QCOMPARE(small->storedRowCount, rows);
    QCOMPARE(patient->rows.size(), rows);
    QCOMPARE(patient->storedRowCount, rows);
    QCOMPARE(patient->columns.size(), 50);
    for (int i = 1; i <= rows; ++i) {
        QCOMPARE(small->rows[i - 1][0], QString::number(i));
        const QStringList &r = patient->rows[i - 1];
        const QVariantList want = patientLikeRow(i);
        QCOMPARE(r[0], QString::number(i));
        QCOMPARE(r[2], want[2].toString());
        QCOMPARE(r[3], want[3].toString());
        QCOMPARE(r[4], want[4].toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(r[10], want[10].toString());
        // A column that patientLikeRow() does not set, to show that NULLs between and after values
        // stay NULL.
        QCOMPARE(r[11], QString());
    }
}

void TestJetWriter::usageMaps_data()
{
    QTest::addColumn<int>("mapType");
    QTest::newRow("inline") << int(jetwriter::MapType::Inline);
    QTest::newRow("reference") << int(jetwriter::MapType::Reference);
}

void TestJetWriter::usageMaps()
{
    QFETCH(int, mapType);
    const QString path = nextPath();
    jetwriter::Database db;
    // Forces the kind of page map for a table of medium size, so that both kinds are tried on the
    // same rows. It is set before the table is added.
    db.setMapType(jetwriter::MapType(mapType));
    auto &t = db.addTable(u"patient"_s, patientLikeColumns());
    for (int i = 1; i <= 300; ++i)
        t.addRow(patientLikeRow(i));
    db.write(path);
    const auto dump = mdboracle::readTable(path, u"patient"_s);
    QVERIFY(dump);
    QCOMPARE(dump->rows.size(), 300);
    // The last row is reached only if the map covers the table's last page.
    QCOMPARE(dump->rows.last().value(2), u"王300"_s);
}

// 181 columns need a definition over several pages.
void TestJetWriter::wideTableDefinition()
{
    const QString path = nextPath();
    QList<Column> cols;
    QVariantList values;
    for (int k = 0; k < 181; ++k) {
        // The names alone take at least 181 * 24 * 2 = 8688 bytes in UTF-16, more than two pages.
        // Every third column, from 0 on, is a number, the others are text.
        cols.append({u"column_with_a_long_name_%1"_s.arg(k), k % 3 ? ColumnType::Text : ColumnType::LongInteger, 10});
        values.append(k % 3 ? QVariant(u"值%1"_s.arg(k)) : QVariant(k));
    }
    jetwriter::Database db;
    db.addTable(u"wide"_s, cols).addRow(values);
    db.write(path);
    const auto dump = mdboracle::readTable(path, u"wide"_s);
    QVERIFY(dump);
    QCOMPARE(dump->columns.size(), 181);
    QCOMPARE(dump->columns.last().name, u"column_with_a_long_name_180"_s);
    // The last two columns, one of each type: 179 % 3 is 2, so text, and 180 % 3 is 0, so a
    // number. They are described at the very end of the definition.
    QCOMPARE(dump->rows.value(0).value(179), u"值179"_s);
    QCOMPARE(dump->rows.value(0).value(180), u"180"_s);
}

void TestJetWriter::severalTables()
{
    const QString path = nextPath();
    jetwriter::Database db;
    db.addTable(u"patient"_s, {{u"id"_s, ColumnType::LongInteger}}).addRow({7});
    db.addTable(u"病人"_s, {{u"名字"_s, ColumnType::Text}}).addRow({u"张三"_s});
    db.addTable(u"empty"_s, {{u"b"_s, ColumnType::Boolean}});
    db.write(path);
    // Tables are listed in the order they were added, with a name outside ASCII intact and the
    // table without rows present.
    QCOMPARE(mdboracle::tableNames(path), (QStringList{u"patient"_s, u"病人"_s, u"empty"_s}));
    QCOMPARE(mdboracle::readTable(path, u"病人"_s)->rows, (QList<QStringList>{{u"张三"_s}}));
    QCOMPARE(mdboracle::readTable(path, u"empty"_s)->rows.size(), 0);
}

void TestJetWriter::passwordField_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("storedStart"); // the field after RC4, before the day mask is removed
    // The worked example of the format notes: created 2024-03-01 09:30, mask 28 B1 00 00.
    QTest::newRow("default password") << u"5170264"_s
                                      << QByteArray::fromHex("1DB131001FB130001AB136001CB1000028B10000");
    QTest::newRow("no password: the mask alone")
        << QString() << QByteArray::fromHex("28B1000028B1000028B1000028B1000028B10000");
    // The first character is U+5BC6, bytes C6 5B: with 28 B1 they give EE EA. The second, U+7801,
    // stays 01 78.
    QTest::newRow("chinese") << u"密码"_s << QByteArray::fromHex("EEEA017828B1000028B10000");
}

// libmdb ignores the password; the stored field is checked against known bytes.
void TestJetWriter::passwordField()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, storedStart);
    const QString path = nextPath();
    jetwriter::Database db;
    db.setPassword(password);
    db.addTable(u"t"_s, {{u"k"_s, ColumnType::LongInteger}}).addRow({1});
    db.write(path);
    QByteArray header = fileBytes(path).left(4096);
    // The 128 bytes from 0x18 are stored combined with a fixed keystream. XOR undoes itself, so
    // the same step uncovers them, including the password field at 0x42 and the creation date at
    // 0x72.
    for (int k = 0; k < 128; ++k)
        header[0x18 + k] = char(header[0x18 + k] ^ jet::format::HeaderKeystream[k]);
    QCOMPARE(header.mid(0x42, storedStart.size()).toHex(), storedStart.toHex());
    // Days since 1899-12-30: 45352 is 2024-03-01, and 9.5 / 24 is 09:30. The test sets no date, so
    // the writer uses this fixed one and not the clock, without which equal input could not give
    // equal files.
    QCOMPARE(qFromLittleEndian<double>(header.constData() + 0x72), 45352.0 + 9.5 / 24);
    QCOMPARE(header.mid(0x18, 4).toHex(), QByteArray("00010000"));
    QCOMPARE(mdboracle::readTable(path, u"t"_s)->rows.size(), 1);
}

void TestJetWriter::refusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("value");
    using T = ColumnType;
    // Six characters against a size of 5. The other rows pass a size of 0, as their types have no
    // length to check.
    QTest::newRow("text longer than its column") << int(T::Text) << 5 << QVariant(u"123456"_s);
    QTest::newRow("integer out of range") << int(T::Integer) << 0 << QVariant(40000);
    QTest::newRow("long out of range") << int(T::LongInteger) << 0 << QVariant(qint64(1) << 33);
    QTest::newRow("byte negative") << int(T::Byte) << 0 << QVariant(-1);
    // Currency keeps four decimals, so a fifth could only be stored by rounding; the value is
    // refused instead.
    QTest::newRow("currency text with five decimals") << int(T::Currency) << 0 << QVariant(u"1.23456"_s);
    QTest::newRow("currency not a number") << int(T::Currency) << 0 << QVariant(u"abc"_s);
    QTest::newRow("double not a number") << int(T::Double) << 0 << QVariant(u"abc"_s);
    QTest::newRow("date not a date") << int(T::DateTime) << 0 << QVariant(u"yesterday"_s);
}

void TestJetWriter::refusals()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, value);
    jetwriter::Database db;
    auto &t = db.addTable(u"t"_s, {{u"v"_s, ColumnType(type), size}});
    QVERIFY_THROWS_EXCEPTION(Failure, t.addRow({value}));
    // The row is counted only once it is accepted.
    QCOMPARE(t.rowCount(), 0);
}

// The same input must give the same bytes, whether the file is built in memory or streamed. The
// second half checks misuse that must throw.
void TestJetWriter::deterministic()
{
    const auto build = [](jetwriter::Database &db) {
        db.setPassword(u"5170264"_s);
        auto &t = db.addTable(u"patient"_s, patientLikeColumns());
        // 600 rows include row 500 with its chained memo, so long-value pages are compared too.
        for (int i = 1; i <= 600; ++i)
            t.addRow(patientLikeRow(i));
    };
    const QString a = nextPath(), b = nextPath(), c = nextPath();
    {
        jetwriter::Database db;
        build(db);
        db.write(a);
    }
    {
        jetwriter::Database db;
        build(db);
        db.write(b);
    }
    {
        jetwriter::Database db(c);
        build(db);
        db.finish();
    }
    QCOMPARE(fileBytes(a), fileBytes(b));
    QCOMPARE(fileBytes(a), fileBytes(c));
    // A file is whole pages, with no partial one at the end.
    QCOMPARE(fileBytes(a).size() % 4096, 0);

    // Rows of wrong length and passwords of 21 characters are refused at once.
    jetwriter::Database db;
    QVERIFY_THROWS_EXCEPTION(Failure, db.setPassword(QString(21, u'x')));
    auto &t = db.addTable(u"t"_s, {{u"a"_s, ColumnType::Text}});
    // Two values for a table of one column.
    QVERIFY_THROWS_EXCEPTION(Failure, t.addRow({1, 2}));
    QList<Column> full;
    QVariantList values;
    // Again 4500 bytes of text, this time without a memo that could be moved out.
    for (int k = 0; k < 45; ++k) {
        full.append({u"t%1"_s.arg(k), ColumnType::Text, 50});
        values.append(chinese(50));
    }
    QVERIFY_THROWS_EXCEPTION(Failure, db.addTable(u"full"_s, full).addRow(values));

    // Nothing is added once the file is written.
    db.write(nextPath());
    // Rows and a second write, even to a new path, are refused after write(): a Database describes
    // one file and is then closed.
    QVERIFY_THROWS_EXCEPTION(Failure, t.addRow({u"late"_s}));
    QVERIFY_THROWS_EXCEPTION(Failure, db.write(nextPath()));
}

QTEST_GUILESS_MAIN(TestJetWriter)
#include "tst_jetwriter.moc"
