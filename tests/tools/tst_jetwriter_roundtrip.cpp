// Writer -> the viewer's own Jet reader: every type comes back as the value written.

#include "data/jet/jetdatabase.h"
#include "jetwriter.h"

#include "common/failure.h"

#include <QTemporaryDir>
#include <QTest>

#include "testtexts.h"

using namespace Qt::StringLiterals;
using namespace zedirezov;
using jetwriter::Column;
using jetwriter::ColumnType;

namespace {

using testing::chinese;

// Reads all columns of all rows, in the order the cursor delivers them.
QList<QVariantList> readAll(const jet::Table &table)
{
    QList<int> wanted;
    for (int k = 0; k < table.columns().size(); ++k)
        wanted.append(k);
    QList<QVariantList> rows;
    auto cursor = table.cursor(wanted);
    while (cursor->next()) {
        QVariantList row;
        // The cursor numbers its values by their position in wanted, not by table column. The two
        // agree here only because wanted lists the columns from 0 upwards.
        for (int k = 0; k < wanted.size(); ++k)
            row.append(cursor->value(k));
        rows.append(row);
    }
    return rows;
}

// Dates are written without a zone but read back as UTC with the same clock time: 14:35:20 written
// is 14:35:20 UTC expected.
QDateTime utc(QDate d, QTime t)
{
    return QDateTime(d, t, Qt::UTC);
}

} // namespace

class TestJetWriterRoundTrip : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;
    // Gives a new file for each call, r1.mdb, then r2.mdb and so on, so that no data row reads
    // what an earlier one left behind.
    QString nextPath() { return m_dir.filePath(u"r%1.mdb"_s.arg(++m_count)); }

private slots:
    void values_data();
    void values();
    void rowCounts_data();
    void rowCounts();
    void schema();
    void password_data();
    void password();
};

// The type travels as an int and is cast back in values(). The expected value must have the exact
// QVariant type the reader returns, because values() compares the types as well.
void TestJetWriterRoundTrip::values_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("expected");
    using T = ColumnType;
    const auto row = [](const char *name, T t, int size, QVariant in, QVariant out) {
        QTest::newRow(name) << int(t) << size << in << out;
    };
    row("boolean true", T::Boolean, 0, true, true);
    row("byte", T::Byte, 0, 255, 255);
    row("integer", T::Integer, 0, -32768, -32768);
    row("long lowest", T::LongInteger, 0, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::min());
    row("long highest", T::LongInteger, 0, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max());
    row("currency", T::Currency, 0, QVariant::fromValue(jet::Currency{123400}),
        QVariant::fromValue(jet::Currency{123400}));
    // Currency may also be given as text. This is the lowest amount: times 10000 it is
    // -9223372036854775808, the minimum of a qint64.
    row("currency text", T::Currency, 0, u"-922337203685477.5808"_s,
        QVariant::fromValue(jet::Currency{std::numeric_limits<qint64>::min()}));
    row("single", T::Single, 0, 1.5f, 1.5f);
    row("double", T::Double, 0, 20240003.5, 20240003.5);
    row("double tiny", T::Double, 0, 1e-300, 1e-300);
    row("date with time", T::DateTime, 0, QDateTime(QDate(2024, 3, 14), QTime(14, 35, 20)),
        utc(QDate(2024, 3, 14), QTime(14, 35, 20)));
    // A plain QDate is accepted and comes back as a date and time at midnight.
    row("date at midnight", T::DateTime, 0, QDate(2024, 3, 14), utc(QDate(2024, 3, 14), QTime(0, 0)));
    row("date before the epoch", T::DateTime, 0, QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
        utc(QDate(1899, 12, 29), QTime(6, 0)));
    row("date far ahead", T::DateTime, 0, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
        utc(QDate(9999, 12, 31), QTime(23, 59, 59)));
    row("text compressed", T::Text, 50, u"Liver OK, size 12 cm."_s, u"Liver OK, size 12 cm."_s);
    row("text chinese", T::Text, 50, u"王芳"_s, u"王芳"_s);
    // ASCII and Chinese in one text make compressed storage switch between one and two bytes per
    // character.
    row("text mixed modes", T::Text, 255, u"D:\\病人图像\\20240001"_s, u"D:\\病人图像\\20240001"_s);
    // The first character, U+4E00, is 00 4E in UTF-16LE. A zero byte is the mode switch in Jet 4's
    // compressed text, so this one has to be stored uncompressed.
    row("text U+4E00 not compressible", T::Text, 50, u"一切正常"_s, u"一切正常"_s);
    row("text outside the BMP", T::Text, 20, u"𠮷野家"_s, u"𠮷野家"_s);
    row("text empty, not NULL", T::Text, 20, QString(u""_s), QString(u""_s));
    row("text 255 characters", T::Text, 255, chinese(255), chinese(255));
    row("memo empty, not NULL", T::Memo, 0, QString(u""_s), QString(u""_s));
    row("memo inline", T::Memo, 0, u"宫内早孕，\r\n请结合临床。"_s, u"宫内早孕，\r\n请结合临床。"_s);
    // Compressed, the 1000 letters take about 1000 bytes instead of 2000.
    row("memo inline compressed", T::Memo, 0, QString(1000, u'a'), QString(1000, u'a'));
    // At two bytes a character these are 4076 bytes and, in the next row, 4078: the pair tests
    // both sides of the border between one row on a 4096-byte page and a chain.
    row("memo one LVAL row", T::Memo, 0, chinese(2038), chinese(2038));
    row("memo chain of two", T::Memo, 0, chinese(2039), chinese(2039));
    row("memo chain, 60000 characters", T::Memo, 0, chinese(60000), chinese(60000));
    row("memo outside the BMP", T::Memo, 0, u"x𠮷y"_s, u"x𠮷y"_s);
    row("binary", T::Binary, 16, QByteArray("\x00\x01\x02\xff", 4), QByteArray("\x00\x01\x02\xff", 4));
    row("ole", T::OleObject, 0, QByteArray(5000, '\x7f'), QByteArray(5000, '\x7f'));
}

// Each value between two text columns, then a row of NULLs (false for a Boolean).
void TestJetWriterRoundTrip::values()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, written);
    QFETCH(QVariant, expected);
    const QString path = nextPath();
    {
        // The block ends the writer's life before the reader opens the file.
        jetwriter::Database db;
        auto &t = db.addTable(
            u"t"_s,
            {{u"before"_s, ColumnType::Text, 10}, {u"v"_s, ColumnType(type), size}, {u"after"_s, ColumnType::Memo}});
        t.addRow({u"前"_s, written, u"后"_s});
        t.addRow({QVariant(), QVariant(), QVariant()});
        db.write(path);
    }
    const auto db = jet::Database::open(path);
    // Written as "t" and asked for as "T": table names are found whatever their letter case.
    const auto table = db->table(u"T"_s);
    QVERIFY(table);
    // Compared as numbers, so the reader's type codes must equal the writer's.
    QCOMPARE(int(table->columns().value(1).type), type);
    const QList<QVariantList> rows = readAll(*table);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], QVariant(u"前"_s));
    // QVariant compares numbers across types, so a float 1.5 equals a double 1.5. Checking the
    // type first catches a value that comes back in the wrong one.
    QCOMPARE(rows[0][1].metaType(), expected.metaType());
    QCOMPARE(rows[0][1], expected);
    QCOMPARE(rows[0][2], QVariant(u"后"_s));
    if (ColumnType(type) == ColumnType::Boolean) {
        QCOMPARE(rows[1][1], QVariant(false));
    } else {
        // NULL is an invalid QVariant, while an empty text is a valid one holding an empty string;
        // this keeps the two apart.
        QVERIFY(!rows[1][1].isValid());
    }
    QVERIFY(!rows[1][0].isValid() && !rows[1][2].isValid());
}

void TestJetWriterRoundTrip::rowCounts_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("mapType");
    QTest::newRow("no rows") << 0 << int(jetwriter::MapType::Automatic);
    QTest::newRow("256 rows") << 256 << int(jetwriter::MapType::Automatic);
    QTest::newRow("5000 rows") << 5000 << int(jetwriter::MapType::Automatic);
    // Asks for the reference map by name, so that form is tested with only 300 rows.
    QTest::newRow("300 rows, reference map") << 300 << int(jetwriter::MapType::Reference);
}

void TestJetWriterRoundTrip::rowCounts()
{
    QFETCH(int, rows);
    QFETCH(int, mapType);
    const QString path = nextPath();
    // Used both to write and to check, so it must depend on i alone. Row 700 gives NULL; row 2599
    // asks for 2599 characters, above the 2038 that values_data() puts in one LVAL row, and row
    // 2600 for 0 again.
    const auto memo = [](int i) { return i % 700 ? QVariant(chinese(i % 2600)) : QVariant(); };
    {
        jetwriter::Database db(path);
        // Set before the table is added and its rows are written.
        db.setMapType(jetwriter::MapType(mapType));
        auto &t = db.addTable(u"patient"_s,
                              {{u"id"_s, ColumnType::LongInteger},
                               {u"name"_s, ColumnType::Text, 50},
                               {u"jinchasuojian"_s, ColumnType::Memo}});
        for (int i = 1; i <= rows; ++i)
            t.addRow({i, u"王%1"_s.arg(i), memo(i)});
        db.finish();
    }
    const auto db = jet::Database::open(path);
    const auto table = db->table(u"patient"_s);
    QVERIFY(table);
    // The count the table reports and the rows the cursor delivers are checked separately, since
    // one can be wrong without the other.
    QCOMPARE(table->rowCount(), rows);
    const QList<QVariantList> read = readAll(*table);
    QCOMPARE(read.size(), rows);
    for (int i = 1; i <= rows; ++i) {
        QCOMPARE(read[i - 1][0], QVariant(i));
        QCOMPARE(read[i - 1][1], QVariant(u"王%1"_s.arg(i)));
        QCOMPARE(read[i - 1][2], memo(i));
    }
}

void TestJetWriterRoundTrip::schema()
{
    const QString path = nextPath();
    QList<Column> wide;
    // The 181 names alone come to 4777 characters, or 9554 bytes in UTF-16, so the table
    // definition cannot fit on one 4096-byte page. Even columns are Double and odd ones Text.
    for (int k = 0; k < 181; ++k)
        wide.append({u"column_with_a_long_name_%1"_s.arg(k), k % 2 ? ColumnType::Text : ColumnType::Double, 10});
    {
        jetwriter::Database db;
        db.setCodePage(936);
        db.addTable(u"patient"_s,
                    {{u"id"_s, ColumnType::LongInteger},
                     {u"name"_s, ColumnType::Text, 50},
                     {u"jinchasuojian"_s, ColumnType::Memo}});
        db.addTable(u"病人"_s, {{u"名字"_s, ColumnType::Text}}).addRow({u"张三"_s});
        db.addTable(u"wide"_s, wide);
        db.write(path);
    }
    const auto db = jet::Database::open(path);
    QCOMPARE(db->jetVersion(), 4);
    QCOMPARE(db->codePage(), 936);
    // The list must match exactly: tables in the order they were added, with no system tables
    // among them.
    QCOMPARE(db->tableNames(), (QStringList{u"patient"_s, u"病人"_s, u"wide"_s}));
    const auto patient = db->table(u"PATIENT"_s);
    QVERIFY(patient);
    QCOMPARE(patient->columnIndex(u"JinChaSuoJian"), 2);
    // The reader gives the size in bytes: 50 characters at two bytes each make 100.
    QCOMPARE(patient->columns().value(1).size, 100);
    QCOMPARE(patient->columns().value(2).type, jet::ColumnType::Memo);
    QCOMPARE(readAll(*db->table(u"病人"_s)), (QList<QVariantList>{{u"张三"_s}}));
    const auto w = db->table(u"wide"_s);
    QCOMPARE(w->columns().size(), 181);
    QCOMPARE(w->columns().last().name, u"column_with_a_long_name_180"_s);
    // An unknown name gives a null table rather than a failure, which is why the other lookups are
    // followed by QVERIFY.
    QVERIFY(!db->table(u"missing"_s));
}

void TestJetWriterRoundTrip::password_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("none") << QString();
    QTest::newRow("default") << u"5170264"_s;
    QTest::newRow("twenty characters") << u"abcdefghijklmnopqrst"_s;
    QTest::newRow("chinese") << u"密码"_s;
}

void TestJetWriterRoundTrip::password()
{
    QFETCH(QString, password);
    const QString path = nextPath();
    {
        jetwriter::Database db;
        db.setPassword(password);
        // The creation date takes part in masking the password in Jet 4, so the reader has to undo
        // the mask with this same date.
        db.setCreationDate(QDateTime(QDate(2009, 5, 17), QTime(16, 2)));
        db.addTable(u"t"_s, {{u"k"_s, ColumnType::LongInteger}}).addRow({1});
        db.write(path);
    }
    // QString treats null and empty as equal, so the "none" case accepts either from the reader.
    QCOMPARE(jet::Database::open(path)->password(), password);
}

QTEST_GUILESS_MAIN(TestJetWriterRoundTrip)
#include "tst_jetwriter_roundtrip.moc"
