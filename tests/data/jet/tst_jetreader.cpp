// The reader against libmdb on real files written by Microsoft software and
// on a small generated file, plus what libmdb cannot show: NULL apart from
// empty text, characters outside the BMP, whole memos, the moved rows' order.

#include "failure.h"
#include "jetdatabase.h"
#include "jetformat.h"
#include "libmdboracle.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using jet::ColumnType;

namespace {

QString realFile(const QString &name)
{
    return QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/jet-real/") + name;
}

QString edgeFile() { return QStringLiteral(ZEDIREZOV_TEST_DATA "/edge.mdb"); }

// libmdb turns each UTF-16 unit of a surrogate pair into '?' and stops at U+0000.
QString asLibmdbText(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    for (QChar &c : text)
        if (c.isSurrogate())
            c = u'?';
    return text;
}

QString currencyText(qint64 v)
{
    const QString digits = QString::number(v < 0 ? -v : v).rightJustified(5, u'0');
    return (v < 0 ? u"-"_s : QString()) + digits.left(digits.size() - 4) + u'.' + digits.right(4);
}

// Our value as the text libmdb gives for it (NULL reads as empty there).
QString asLibmdb(const QVariant &v, ColumnType type)
{
    if (!v.isValid())
        return QString();
    switch (type) {
    case ColumnType::Boolean: return v.toBool() ? u"1"_s : u"0"_s;
    case ColumnType::Currency: return currencyText(v.value<jet::Currency>().tenThousandths);
    case ColumnType::DateTime: {
        const QDateTime t = v.toDateTime().addMSecs(500);
        return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    case ColumnType::Text:
    case ColumnType::Memo: return asLibmdbText(v.toString());
    case ColumnType::Guid: return v.toUuid().toString(QUuid::WithBraces).toUpper();
    default: return v.toString();
    }
}

bool sameValue(const QVariant &ours, const QString &theirs, ColumnType type)
{
    switch (type) {
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Numeric: {
        if (!ours.isValid())
            return theirs.isEmpty();
        bool ok = false;
        const double a = ours.toDouble(), b = theirs.toDouble(&ok);
        const double tolerance = type == ColumnType::Single ? 1e-6 : 1e-12;
        return ok && std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(a));
    }
    case ColumnType::DateTime:
        // libmdb cannot format dates before 1899-12-30 or far in the future.
        return theirs == u"1900-01-00 00:00:00"_s || asLibmdb(ours, type) == theirs;
    case ColumnType::Binary:
    case ColumnType::OleObject:
        return true; // libmdb gives no usable text for raw bytes
    case ColumnType::Guid: return asLibmdb(ours, type) == theirs.toUpper();
    default: return asLibmdb(ours, type) == theirs;
    }
}

void rc4(char *data, int size, quint32 key32)
{
    quint8 key[4] = {quint8(key32), quint8(key32 >> 8), quint8(key32 >> 16), quint8(key32 >> 24)};
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < size; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] = char(quint8(data[n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// The file with a database encoding key: every page but the header RC4-encoded
// with the key XOR its page number.
QByteArray encodedCopy(QByteArray bytes, quint32 key)
{
    namespace f = jet::format;
    auto header = [&bytes] {
        for (int i = 0; i < f::HeaderObscuredLengthJet4; ++i)
            bytes[f::HeaderObscuredOffset + i] =
                char(quint8(bytes[f::HeaderObscuredOffset + i]) ^ f::HeaderKeystream[i]);
    };
    header();
    for (int i = 0; i < 4; ++i)
        bytes[f::HeaderEncodingKeyOffset + i] = char(key >> (8 * i));
    header();
    for (int p = 1; p < bytes.size() / f::PageSizeJet4; ++p)
        rc4(bytes.data() + p * f::PageSizeJet4, f::PageSizeJet4, key ^ quint32(p));
    return bytes;
}

// A Jet 3 row of text columns only, with one-byte offsets and the jump table
// that says where they pass each multiple of 256.
QByteArray jet3TextRow(const QList<QByteArray> &values)
{
    const int n = int(values.size());
    QByteArray row(1, char(n));
    QList<int> offsets;
    for (const QByteArray &v : values) {
        offsets.append(int(row.size()));
        row.append(v);
    }
    offsets.append(int(row.size())); // eod
    const int mask = (n + 7) / 8;
    int jumps = 0;
    while ((int(row.size()) + n + 1 + jumps + 1 + mask - 1) / 256 != jumps)
        ++jumps;
    for (int i = n; i >= 0; --i)
        row.append(char(offsets[i] & 0xFF));
    for (int j = jumps - 1; j >= 0; --j) {
        int first = 0xFF; // an unused last entry
        for (int i = 0; i <= n && first == 0xFF; ++i)
            if (offsets[i] >= 256 * (j + 1))
                first = i;
        row.append(char(first));
    }
    row.append(char(n));
    for (int b = 0; b < mask; ++b)
        row.append(char(b + 1 < mask || n % 8 == 0 ? 0xFF : (1 << (n % 8)) - 1));
    return row;
}

// The Jet 3 sample with the data page of its first customer replaced by two
// rows longer than 256 bytes: one passes 256 and 512, one has an unused jump entry.
QByteArray withLongJet3Rows(QByteArray file)
{
    const int pageSize = jet::format::PageSizeJet3;
    const qsizetype at = file.indexOf("ALFKI");
    if (at < 0)
        return QByteArray();
    char *page = file.data() + (at / pageSize) * pageSize;
    QList<QByteArray> a, b;
    for (int i = 0; i < 11; ++i) {
        a.append(QByteArray(50, char('a' + i)));
        b.append(QByteArray(i == 10 ? 50 : 45, char('A' + i)));
    }
    const QByteArray rows[] = {jet3TextRow(a), jet3TextRow(b)};
    std::memset(page + 8, 0, pageSize - 8);
    int end = pageSize;
    for (int r = 0; r < 2; ++r) {
        end -= int(rows[r].size());
        std::memcpy(page + end, rows[r].constData(), rows[r].size());
        qToLittleEndian<quint16>(quint16(end), page + 10 + 2 * r);
    }
    qToLittleEndian<quint16>(2, page + 8);
    qToLittleEndian<quint16>(quint16(end - 14), page + 2);
    return file;
}

} // namespace

// Same tables, columns, row counts and values as libmdb.
void compareWithLibmdb(const QString &path, bool movedRows)
{
    QList<OracleTable> expected;
    QVERIFY(readWithLibmdb(path, expected));

    const auto db = jet::Database::open(path);
    QStringList expectedNames;
    for (const OracleTable &t : expected)
        expectedNames.append(t.name);
    QStringList names = db->tableNames();
    if (movedRows) { // libmdb lists the catalog's moved rows last
        names.sort();
        expectedNames.sort();
    }
    QCOMPARE(names, expectedNames);

    for (const OracleTable &want : expected) {
        const auto table = db->table(want.name);
        QVERIFY(table);
        QCOMPARE(table->rowCount(), want.storedRowCount);
        const QList<jet::Column> &columns = table->columns();
        QCOMPARE(columns.size(), want.columns.size());
        QList<int> all;
        for (int i = 0; i < columns.size(); ++i) {
            QCOMPARE(columns[i].name, want.columns[i].name);
            QCOMPARE(int(columns[i].type), want.columns[i].type);
            QVERIFY2(columns[i].size == want.columns[i].size,
                     qPrintable(u"%1.%2: %3 / %4"_s.arg(want.name, want.columns[i].name)
                                    .arg(columns[i].size).arg(want.columns[i].size)));
            all.append(i);
        }
        QList<QList<QVariant>> rows;
        const auto cursor = table->cursor(all);
        while (cursor->next()) {
            QList<QVariant> row;
            for (int k = 0; k < all.size(); ++k)
                row.append(cursor->value(k));
            rows.append(row);
        }
        QCOMPARE(rows.size(), want.rows.size());
        QList<bool> matched(rows.size(), false);
        for (int r = 0; r < want.rows.size(); ++r) {
            // Moved rows come in table order here, so look for the row anywhere.
            int found = -1;
            for (int o = movedRows ? 0 : r; o < (movedRows ? rows.size() : r + 1); ++o) {
                bool same = !matched[o];
                for (int k = 0; same && k < columns.size(); ++k)
                    same = sameValue(rows[o][k], want.rows[r][k], columns[k].type);
                if (same) {
                    found = o;
                    break;
                }
            }
            if (found < 0) {
                for (int k = 0; k < columns.size(); ++k)
                    if (!sameValue(rows[r][k], want.rows[r][k], columns[k].type))
                        qWarning() << want.name << "row" << r << columns[k].name
                                   << asLibmdb(rows[r][k], columns[k].type).left(80)
                                   << want.rows[r][k].left(80);
            }
            QVERIFY2(found >= 0, qPrintable(u"%1 row %2"_s.arg(want.name).arg(r)));
            matched[found] = true;
        }
    }
}

class TestJetReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void againstLibmdb_data();
    void againstLibmdb();
    void header_data();
    void header();
    void valueTypes();
    void nullAndEmptyAndNonBmp();
    void wholeMemos();
    void bytesAndSmallNumbers();
    void movedRowsInTableOrder();
    void deletedColumns();
    void wantedColumnsOnly();
    void rowsAgainByPosition_data();
    void rowsAgainByPosition();
    void lookupWithoutCase();
    void encodedPages();
    void jet3();
    void jet3JumpTable();

private:
    QTemporaryDir m_dir;
    QString m_longJet3Rows;
};

void TestJetReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile sample(realFile(u"nwind-jet3.mdb"_s));
    if (!sample.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = withLongJet3Rows(sample.readAll());
    QVERIFY(!bytes.isEmpty());
    m_longJet3Rows = m_dir.filePath(u"long-rows-jet3.mdb"_s);
    QFile out(m_longJet3Rows);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void TestJetReader::againstLibmdb_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("movedRows"); // libmdb returns moved rows last
    const char *files[] = {"DateTestDatabase.mdb", "V2000_with-password.mdb",
                           "V2003_with-password.mdb", "adox_jet4.mdb", "delColTestV2000.mdb",
                           "nwind-jet3.mdb", "overflowTestV2000.mdb",
                           "testUnicodeCompV2003.mdb", "testV2000.mdb"};
    for (const char *f : files)
        QTest::newRow(f) << realFile(QString::fromLatin1(f)) << (qstrcmp(f, "overflowTestV2000.mdb") == 0 || qstrcmp(f, "nwind-jet3.mdb") == 0);
    QTest::newRow("generated edge.mdb") << edgeFile() << false;
    QTest::newRow("Jet 3 rows over 256 bytes") << m_longJet3Rows << true;
}

void TestJetReader::againstLibmdb()
{
    QFETCH(QString, path);
    QFETCH(bool, movedRows);
    if (!QFileInfo::exists(path))
        QSKIP("fixture absent");
    compareWithLibmdb(path, movedRows);
}

void TestJetReader::header_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("created");
    QTest::newRow("Access 2000, protected") << realFile(u"V2000_with-password.mdb"_s) << 4 << 1252
                                            << u"password"_s << u"2022-01-07 16:14:46"_s;
    QTest::newRow("Access 2003, protected") << realFile(u"V2003_with-password.mdb"_s) << 4 << 1252
                                            << u"password"_s << u"2022-01-07 16:26:02"_s;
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
        QSKIP("fixture absent");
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
        QSKIP("fixture absent");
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
    QCOMPARE(texts, (QStringList{u"\U00020BB7野家"_s, QString(), QString(), u"abc plain"_s,
                                 u"D:\\病人图像\\1"_s, u"x\U0001F600y"_s}));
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
        QSKIP("fixture absent");
    const auto table = jet::Database::open(path)->table(u"Table1");
    const auto c = table->cursor({0, 1});
    QStringList rows;
    while (c->next())
        rows.append((c->value(0).toString() + c->value(1).toString()).left(4));
    QCOMPARE(rows, (QStringList{u"row1"_s, u"row2"_s, u"row3"_s, u"row4"_s, u"row5"_s,
                                u"row6"_s, u"row7"_s}));
}

void TestJetReader::deletedColumns()
{
    const QString path = realFile(u"delColTestV2000.mdb"_s);
    if (!QFileInfo::exists(path))
        QSKIP("fixture absent");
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
        QSKIP("fixture absent");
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
        QSKIP("fixture absent");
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

void TestJetReader::encodedPages()
{
    QFile plain(edgeFile());
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"encoded.mdb"_s);
    QFile encoded(path);
    QVERIFY(encoded.open(QIODevice::WriteOnly));
    encoded.write(encodedCopy(plain.readAll(), 0x5A17C3E9));
    encoded.close();

    QList<OracleTable> expected;
    QVERIFY(readWithLibmdb(path, expected));
    QCOMPARE(expected.size(), 5);
    const auto db = jet::Database::open(path);
    QCOMPARE(db->password(), u"pässwörd"_s);
    const auto table = db->table(u"memos");
    const auto c = table->cursor({0, 1});
    for (const QStringList &want : expected[1].rows) {
        QVERIFY(c->next());
        QCOMPARE(QString::number(c->value(0).toInt()), want[0]);
        QCOMPARE(asLibmdbText(c->value(1).toString()), want[1]);
    }
    QVERIFY(!c->next());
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
        QSKIP("fixture absent");
    const auto db = jet::Database::open(path);
    QVERIFY(db->tableNames().contains(u"Umsätze"_s)); // a name in the code page
    const auto table = db->table(u"shippers");
    const auto c = table->cursor({0, 1, 2});
    QStringList rows;
    while (c->next())
        rows.append(u"%1 %2 %3"_s.arg(c->value(0).toInt()).arg(c->value(1).toString(),
                                                                  c->value(2).toString()));
    QCOMPARE(rows, (QStringList{u"1 Speedy Express (503) 555-9831"_s,
                                u"2 United Package (503) 555-3199"_s,
                                u"3 Federal Shipping (503) 555-9931"_s}));
}

void TestJetReader::jet3JumpTable()
{
    if (m_longJet3Rows.isEmpty())
        QSKIP("fixture absent");
    const auto table = jet::Database::open(m_longJet3Rows)->table(u"Customers");
    QList<int> all;
    for (int i = 0; i < 11; ++i)
        all.append(i);
    QStringList expected[2];
    for (int i = 0; i < 11; ++i) {
        expected[0].append(QString(50, QChar(u'a' + i)));
        expected[1].append(QString(i == 10 ? 50 : 45, QChar(u'A' + i)));
    }
    int found = 0;
    const auto c = table->cursor(all);
    while (c->next()) {
        QStringList row;
        for (int k = 0; k < 11; ++k)
            row.append(c->value(k).toString());
        found += row == expected[0] || row == expected[1];
    }
    QCOMPARE(found, 2);
}

QTEST_GUILESS_MAIN(TestJetReader)
#include "tst_jetreader.moc"
