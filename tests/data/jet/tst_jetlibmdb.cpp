// The reader against libmdb, the independent reader, on real files written by
// Microsoft software, on a small generated file and on copies changed here:
// pages encoded with a database key, Jet 3 rows longer than 256 bytes.

#include "data/jet/jetdatabase.h"
#include "data/jet/jetformat.h"
#include "support/mdboracle.h"
#include "support/sharedfixtures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using jet::ColumnType;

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

// The value counts ten-thousandths. Padding to five digits keeps one digit before the point: 5
// becomes "00005" and then "0.0005", -12345 becomes "-1.2345".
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
        // The format drops the milliseconds; adding half a second first turns that into rounding.
        // 12:00:00.600 becomes 12:00:01.100 and prints as 12:00:01, while 12:00:00.400 stays at
        // 12:00:00.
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
    case ColumnType::OleObject: return true; // libmdb gives no usable text for raw bytes
    case ColumnType::Guid: return asLibmdb(ours, type) == theirs.toUpper();
    default: return asLibmdb(ours, type) == theirs;
    }
}

// Works in place, and a second call with the same key restores the data. The state is set up anew
// on each call, so a page can be decoded without the ones before it.
void rc4(char *data, int size, quint32 key32)
{
    // The key is taken low byte first and repeated over the 256 steps that shuffle the table.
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
            bytes[f::HeaderObscuredOffset + i] = char(quint8(bytes[f::HeaderObscuredOffset + i])
                                                      ^ f::HeaderKeystream[i]);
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
    // The row is built in this order: column count, values, offsets from last to first, jump
    // table, count of variable columns, null mask. The counts take one byte each, which limits the
    // number of columns.
    const int n = int(values.size());
    QByteArray row(1, char(n));
    QList<int> offsets;
    // Offsets count from the start of the row, so the first value lies at 1, behind the column
    // count.
    for (const QByteArray &v : values) {
        offsets.append(int(row.size()));
        row.append(v);
    }
    offsets.append(int(row.size())); // eod
    const int mask = (n + 7) / 8;
    int jumps = 0;
    // The jump table is part of the row length that decides its own size, so the count goes up
    // until both agree. For eleven values of 50 bytes the left side is (565 + jumps) / 256, which
    // is 2, so two entries are used and the row is 568 bytes long.
    while ((int(row.size()) + n + 1 + jumps + 1 + mask - 1) / 256 != jumps)
        ++jumps;
    // The low byte alone is stored, the end of the data first: 551 is kept as 39, and the jump
    // table gives back the missing 512.
    for (int i = n; i >= 0; --i)
        row.append(char(offsets[i] & 0xFF));
    // Entries go from the highest multiple down. Each names the first offset at or beyond it: with
    // values of 50 bytes, 512 is passed at index 11 (551) and 256 at index 6 (301), so the bytes
    // are 11 and 6.
    for (int j = jumps - 1; j >= 0; --j) {
        int first = 0xFF; // an unused last entry
        for (int i = 0; i <= n && first == 0xFF; ++i)
            if (offsets[i] >= 256 * (j + 1))
                first = i;
        row.append(char(first));
    }
    row.append(char(n));
    // One bit per column, set where there is a value. Eleven columns give 0xFF and then 0x07; a
    // multiple of eight fills the last byte too.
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
    // The division rounds down to the start of the page: a match at 5000 lies on page 2, which
    // starts at 4096.
    char *page = file.data() + (at / pageSize) * pageSize;
    QList<QByteArray> a, b;
    for (int i = 0; i < 11; ++i) {
        a.append(QByteArray(50, char('a' + i)));
        // The values of the second row end at 501, below 512, but its offsets and tables bring it
        // to 518 bytes. It thus gets two jump entries, of which the second has nothing to point
        // to.
        b.append(QByteArray(i == 10 ? 50 : 45, char('A' + i)));
    }
    const QByteArray rows[] = {jet3TextRow(a), jet3TextRow(b)};
    // The first eight bytes, with the page type and the owning table, are kept, so the table still
    // finds the page as its own.
    std::memset(page + 8, 0, pageSize - 8);
    int end = pageSize;
    for (int r = 0; r < 2; ++r) {
        // Rows fill the page from its end: the first starts at 2048 - 568 = 1480, the second at
        // 1480 - 518 = 962. Their starts are listed in the same order from byte 10.
        end -= int(rows[r].size());
        std::memcpy(page + end, rows[r].constData(), rows[r].size());
        qToLittleEndian<quint16>(quint16(end), page + 10 + 2 * r);
    }
    qToLittleEndian<quint16>(2, page + 8);
    // Free space is what lies between the last row and the page's head of 14 bytes: 10 up to the
    // row list and two starts of 2 bytes. Here that is 962 - 14 = 948.
    qToLittleEndian<quint16>(quint16(end - 14), page + 2);
    return file;
}
} // namespace

// Same tables, columns, row counts and values as libmdb.
void compareWithLibmdb(const QString &path, bool movedRows)
{
    const std::optional<QList<mdboracle::TableDump>> expected = mdboracle::readTables(path);
    QVERIFY(expected);

    const auto db = jet::Database::open(path);
    QStringList expectedNames;
    for (const mdboracle::TableDump &t : *expected)
        expectedNames.append(t.name);
    QStringList names = db->tableNames();
    if (movedRows) { // libmdb lists the catalog's moved rows last
        names.sort();
        expectedNames.sort();
    }
    QCOMPARE(names, expectedNames);

    for (const mdboracle::TableDump &want : *expected) {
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
                                    .arg(columns[i].size)
                                    .arg(want.columns[i].size)));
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
                                   << asLibmdb(rows[r][k], columns[k].type).left(80) << want.rows[r][k].left(80);
            }
            QVERIFY2(found >= 0, qPrintable(u"%1 row %2"_s.arg(want.name).arg(r)));
            matched[found] = true;
        }
    }
}

class TestJetLibmdb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void againstLibmdb_data();
    void againstLibmdb();
    void encodedPages();
    void jet3JumpTable();

private:
    QTemporaryDir m_dir;
    // Stays empty when the shared Jet 3 sample is absent; the tests that need the file skip on
    // that.
    QString m_longJet3Rows;
};

// Runs before the data functions, so the path is known when againstLibmdb_data puts it into a row.
// An absent sample is no failure here, but one without the expected customer is.
void TestJetLibmdb::initTestCase()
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

void TestJetLibmdb::againstLibmdb_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("movedRows"); // libmdb returns moved rows last
    const char *files[] = {"DateTestDatabase.mdb",  "V2000_with-password.mdb",  "V2003_with-password.mdb",
                           "adox_jet4.mdb",         "delColTestV2000.mdb",      "nwind-jet3.mdb",
                           "overflowTestV2000.mdb", "testUnicodeCompV2003.mdb", "testV2000.mdb"};
    for (const char *f : files)
        QTest::newRow(f) << realFile(QString::fromLatin1(f))
                         << (qstrcmp(f, "overflowTestV2000.mdb") == 0 || qstrcmp(f, "nwind-jet3.mdb") == 0);
    QTest::newRow("generated edge.mdb") << edgeFile() << false;
    QTest::newRow("Jet 3 rows over 256 bytes") << m_longJet3Rows << true;
}

void TestJetLibmdb::againstLibmdb()
{
    QFETCH(QString, path);
    QFETCH(bool, movedRows);
    if (!QFileInfo::exists(path))
        FIXTURE_ABSENT("fixture absent");
    compareWithLibmdb(path, movedRows);
}

void TestJetLibmdb::encodedPages()
{
    QFile plain(edgeFile());
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"encoded.mdb"_s);
    QFile encoded(path);
    QVERIFY(encoded.open(QIODevice::WriteOnly));
    encoded.write(encodedCopy(plain.readAll(), 0x5A17C3E9));
    // Closing writes out the buffer; both readers open the file by its path next.
    encoded.close();

    const std::optional<QList<mdboracle::TableDump>> expected = mdboracle::readTables(path);
    QVERIFY(expected);
    // The table is taken by its place in the catalog below, so the generated file must keep its
    // six tables and memos as the second.
    QCOMPARE(expected->size(), 6);
    const auto db = jet::Database::open(path);
    // The password lies in the header page, where encodedCopy changes nothing but the key. Reading
    // it back shows that the header was hidden again correctly.
    QCOMPARE(db->password(), u"pässwörd"_s);
    const auto table = db->table(u"memos");
    const auto c = table->cursor({0, 1});
    for (const QStringList &want : expected->at(1).rows) {
        QVERIFY(c->next());
        QCOMPARE(QString::number(c->value(0).toInt()), want[0]);
        QCOMPARE(asLibmdbText(c->value(1).toString()), want[1]);
    }
    // Together with the next() calls above this proves the row counts equal, not just the rows
    // that were compared.
    QVERIFY(!c->next());
}

// The expected values are built here the same way as in withLongJet3Rows and not taken from
// libmdb, so a mistake shared by both readers would show. The sizes and letters in the two places
// must be changed together.
void TestJetLibmdb::jet3JumpTable()
{
    if (m_longJet3Rows.isEmpty())
        FIXTURE_ABSENT("fixture absent");
    // What open() returns is not kept, so the table has to go on working without it.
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
        // Customers on other pages are read too and count for nothing. A misread jump entry shifts
        // the value boundaries, the row no longer equals its text, and the total falls short of 2.
        found += row == expected[0] || row == expected[1];
    }
    QCOMPARE(found, 2);
}

QTEST_GUILESS_MAIN(TestJetLibmdb)
#include "tst_jetlibmdb.moc"
