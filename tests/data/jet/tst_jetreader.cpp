// What the reader gives beyond what libmdb can show: NULL apart from empty
// text, characters outside the BMP, whole memos, value types, moved rows in
// table order, the header, rows again by their position.

#include "data/jet/jetdatabase.h"
#include "support/sharedfixtures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

QString realFile(const QString &name)
{
    return QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/jet-real/") + name;
}

QString edgeFile()
{
    return QStringLiteral(ZEDIREZOV_TEST_DATA "/edge.mdb");
}

// libmdb turns each UTF-16 unit of a surrogate pair into '?' and stops at U+0000.
} // namespace

class TestJetReader : public QObject
{
    Q_OBJECT

private slots:
    void header_data();
    void header();
    void valueTypes();
    void datesLibmdbCannotShow();
    void datesAroundTheEpoch();
    void nullAndEmptyAndNonBmp();
    void wholeMemos();
    void bytesAndSmallNumbers();
    void movedRowsInTableOrder();
    void deletedColumns();
    void wantedColumnsOnly();
    void rowsAgainByPosition_data();
    void rowsAgainByPosition();
    void lookupWithoutCase();
    void jet3();
};

void TestJetReader::header_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("created");
    QTest::newRow("Access 2000, protected")
        << realFile(u"V2000_with-password.mdb"_s) << 4 << 1252 << u"password"_s << u"2022-01-07 16:14:46"_s;
    QTest::newRow("Access 2003, protected")
        << realFile(u"V2003_with-password.mdb"_s) << 4 << 1252 << u"password"_s << u"2022-01-07 16:26:02"_s;
    QTest::newRow("no password") << realFile(u"DateTestDatabase.mdb"_s) << 4 << 1252 << QString()
                                 << u"2021-12-02 15:36:08"_s;
    QTest::newRow("Jet 3") << realFile(u"nwind-jet3.mdb"_s) << 3 << 1252 << QString() << QString();
    QTest::newRow("generated, non-ASCII password")
        << edgeFile() << 4 << 1252 << u"pässwörd"_s << u"2024-03-01 09:30:00"_s;
}

void TestJetReader::header()
{
    QFETCH(QString, path);
    QFETCH(int, version);
    QFETCH(int, codePage);
    QFETCH(QString, password);
    QFETCH(QString, created);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto db = jet::Database::open(path);
    QCOMPARE(db->jetVersion(), version);
    QCOMPARE(db->codePage(), codePage);
    QCOMPARE(db->password(), password);
    QCOMPARE(db->creationDate().toString(u"yyyy-MM-dd HH:mm:ss"_s), created);
}

void TestJetReader::valueTypes()
{
    const QString path = realFile(u"testV2000.mdb"_s);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto table = jet::Database::open(path)->table(u"Table1");
    QVERIFY(table);
    const auto c = table->cursor({0, 2, 3, 4, 5, 6, 7, 8});
    QVERIFY(c->next());
    QCOMPARE(c->value(0), QVariant(u"abcdefg"_s));
    QCOMPARE(c->value(1).typeId(), QMetaType::Int); // Byte
    QCOMPARE(c->value(1).toInt(), 2);
    QCOMPARE(c->value(2), QVariant(222));
    QCOMPARE(c->value(3), QVariant(333333333));
    QCOMPARE(c->value(4), QVariant(444.555));
    QCOMPARE(c->value(5).toDateTime(), QDateTime(QDate(1974, 9, 21), QTime(0, 0), Qt::UTC));
    QCOMPARE(c->value(5).toDateTime().timeSpec(), Qt::UTC);
    QCOMPARE(c->value(6).value<jet::Currency>(), jet::Currency{35000});
    QCOMPARE(c->value(7), QVariant(true));
    QVERIFY(c->next());
    QCOMPARE(c->value(7), QVariant(false));
    QVERIFY(!c->next());
    QVERIFY(!c->next());
}

void TestJetReader::datesLibmdbCannotShow()
{
    // Before 1899-12-30 the whole days are negative; far dates are plain numbers.
    const QString path = realFile(u"DateTestDatabase.mdb"_s);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto table = jet::Database::open(path)->table(u"DateTest");
    const auto c = table->cursor({1, 2, 3});
    QStringList dates;
    while (c->next())
        for (int k = 0; k < 3; ++k)
            dates.append(c->value(k).toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    QCOMPARE(dates.mid(3, 9),
             (QStringList{u"9999-01-01 00:00:00"_s, u"9999-01-01 00:00:00"_s, u"9999-01-01 00:00:00"_s,
                          u"1898-01-01 00:00:00"_s, u"1899-01-01 00:00:00"_s, u"1900-01-01 00:00:00"_s,
                          u"0632-01-01 00:00:00"_s, u"0633-01-01 00:00:00"_s, u"0634-01-01 00:00:00"_s}));
}

void TestJetReader::datesAroundTheEpoch()
{
    // The time of day counts forward also before 1899-12-30: -1.25 is 06:00.
    const auto table = jet::Database::open(edgeFile())->table(u"dates");
    const auto c = table->cursor({1});
    QStringList dates;
    while (c->next())
        dates.append(c->value(0).toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    QCOMPARE(dates,
             (QStringList{u"1899-12-29 06:00:00"_s, u"1899-12-30 00:00:00"_s, u"1900-01-01 12:00:00"_s,
                          u"2024-03-14 14:35:20"_s, u"1800-06-15 18:30:00"_s, u"2024-02-29 23:59:59"_s}));
}

void TestJetReader::nullAndEmptyAndNonBmp()
{
    const auto table = jet::Database::open(edgeFile())->table(u"texts");
    QVERIFY(table);
    const auto c = table->cursor({1});
    QStringList texts;
    QList<bool> nulls;
    while (c->next()) {
        texts.append(c->value(0).toString());
        nulls.append(c->value(0).isNull() && !c->value(0).isValid());
    }
    QCOMPARE(texts,
             (QStringList{u"\U00020BB7野家"_s, QString(), QString(), u"abc plain"_s, u"D:\\病人图像\\1"_s,
                          u"x\U0001F600y"_s}));
    QCOMPARE(nulls, (QList<bool>{false, false, true, false, false, false}));
}

void TestJetReader::wholeMemos()
{
    // Empty, inline, one LVAL row, chained LVAL rows, NULL, non-BMP.
    const auto table = jet::Database::open(edgeFile())->table(u"memos");
    QVERIFY(table);
    const auto c = table->cursor({1});
    QList<qsizetype> lengths;
    QStringList last;
    while (c->next()) {
        lengths.append(c->value(0).isValid() ? c->value(0).toString().size() : -1);
        last.append(c->value(0).toString());
    }
    QCOMPARE(lengths, (QList<qsizetype>{0, 10, 2000, 6000, -1, 23}));
    QCOMPARE(last.last(), u"memo \U00020BB7 outside the BMP"_s);
}

void TestJetReader::bytesAndSmallNumbers()
{
    const auto table = jet::Database::open(edgeFile())->table(u"extras");
    QVERIFY(table);
    const auto c = table->cursor({1, 2, 3, 4});
    QVERIFY(c->next());
    QCOMPARE(c->value(0), QVariant(255));
    QCOMPARE(c->value(1), QVariant(1.5f));
    QCOMPARE(c->value(2), QVariant(QByteArray("\x00\x01\xfe\xff", 4)));
    QCOMPARE(c->value(3), QVariant(QByteArray("OLE bytes \x00\x01", 12)));
    QVERIFY(c->next());
    QCOMPARE(c->value(0), QVariant(0));
    QCOMPARE(c->value(1), QVariant(-3.25e-5f));
    QVERIFY(c->value(2).isValid()); // empty, not NULL
    QCOMPARE(c->value(2).toByteArray(), QByteArray());
    QVERIFY(!c->value(3).isValid());
    QVERIFY(c->next());
    QVERIFY(!c->value(0).isValid());
    QVERIFY(!c->value(1).isValid());
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QCOMPARE(c->value(3).toByteArray(), all.repeated(12)); // in an LVAL row
}

void TestJetReader::movedRowsInTableOrder()
{
    const QString path = realFile(u"overflowTestV2000.mdb"_s);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto table = jet::Database::open(path)->table(u"Table1");
    const auto c = table->cursor({0, 1});
    QStringList rows;
    while (c->next())
        rows.append((c->value(0).toString() + c->value(1).toString()).left(4));
    QCOMPARE(rows, (QStringList{u"row1"_s, u"row2"_s, u"row3"_s, u"row4"_s, u"row5"_s, u"row6"_s, u"row7"_s}));
}

void TestJetReader::deletedColumns()
{
    const QString path = realFile(u"delColTestV2000.mdb"_s);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto table = jet::Database::open(path)->table(u"Table1");
    QStringList names;
    for (const jet::Column &col : table->columns())
        names.append(col.name);
    QCOMPARE(names, (QStringList{u"id"_s, u"id2"_s, u"data"_s, u"data2"_s}));
    const auto c = table->cursor({3, 1});
    QVERIFY(c->next());
    QCOMPARE(c->value(0), QVariant(u"foo2"_s));
    QCOMPARE(c->value(1), QVariant(2));
}

void TestJetReader::wantedColumnsOnly()
{
    const QString path = realFile(u"testV2000.mdb"_s);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto table = jet::Database::open(path)->table(u"Table1");
    const auto c = table->cursor({4, 0, 99, -1, 0});
    QVERIFY(c->next());
    QCOMPARE(c->value(0), QVariant(333333333));
    QCOMPARE(c->value(1), QVariant(u"abcdefg"_s));
    QVERIFY(!c->value(2).isValid());
    QVERIFY(!c->value(3).isValid());
    QCOMPARE(c->value(4), QVariant(u"abcdefg"_s));
    QVERIFY(!c->value(5).isValid());
    QVERIFY(!c->value(-1).isValid());
}

void TestJetReader::rowsAgainByPosition_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("table");
    QTest::newRow("moved rows") << realFile(u"overflowTestV2000.mdb"_s) << u"Table1"_s;
    QTest::newRow("Jet 3, memos") << realFile(u"nwind-jet3.mdb"_s) << u"Employees"_s;
    QTest::newRow("memo chains") << edgeFile() << u"memos"_s;
}

void TestJetReader::rowsAgainByPosition()
{
    QFETCH(QString, path);
    QFETCH(QString, table);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto t = jet::Database::open(path)->table(table);
    QList<int> all;
    for (int i = t->columns().size() - 1; i >= 0; --i)
        all.append(i);
    QList<quint32> positions;
    QList<QVariantList> rows;
    const auto c = t->cursor(all);
    while (c->next()) {
        positions.append(c->position());
        QVariantList row;
        for (int k = 0; k < all.size(); ++k)
            row.append(c->value(k));
        rows.append(row);
    }
    QVERIFY(!rows.isEmpty());
    for (qsizetype r = rows.size() - 1; r >= 0; --r)
        QCOMPARE(t->row(positions[r], all), rows[r]);
    QCOMPARE(t->row(positions[0], {0, 99}).size(), 2);
    QVERIFY(!t->row(positions[0], {99}).at(0).isValid());
}

void TestJetReader::lookupWithoutCase()
{
    const auto db = jet::Database::open(edgeFile());
    QVERIFY(db->table(u"TEXTS"));
    QVERIFY(!db->table(u"patient"));
    const auto wide = db->table(u"Wide");
    QCOMPARE(wide->columns().size(), 181); // a definition over several pages
    QCOMPARE(wide->columnIndex(u"COLUMN_WITH_A_RATHER_LONG_NAME_179"), 180);
    QCOMPARE(wide->columnIndex(u"nothing"), -1);
    const auto c = wide->cursor({180});
    QVERIFY(c->next());
    QCOMPARE(c->value(0), QVariant(u"v0_179"_s));
}

void TestJetReader::jet3()
{
    const QString path = realFile(u"nwind-jet3.mdb"_s);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    const auto db = jet::Database::open(path);
    QVERIFY(db->tableNames().contains(u"Umsätze"_s)); // a name in the code page
    const auto table = db->table(u"shippers");
    const auto c = table->cursor({0, 1, 2});
    QStringList rows;
    while (c->next())
        rows.append(u"%1 %2 %3"_s.arg(c->value(0).toInt()).arg(c->value(1).toString(), c->value(2).toString()));
    QCOMPARE(rows,
             (QStringList{u"1 Speedy Express (503) 555-9831"_s, u"2 United Package (503) 555-3199"_s,
                          u"3 Federal Shipping (503) 555-9931"_s}));
}

QTEST_GUILESS_MAIN(TestJetReader)
#include "tst_jetreader.moc"
