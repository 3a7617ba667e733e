// Damaged and foreign files: each one fails with its own text, or reads
// cleanly, within a second, never crashing, hanging or eating memory. A
// backup set is often a scratched disc.

#include "common/failure.h"
#include "data/jet/jetdatabase.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

// Damages Jet files by cutting them, changing bytes or replacing them outright, then reads each
// copy whole. The helper readAll() turns a Failure into its text and a clean read into an empty
// one, and the tests hold that text against the messages allowed. The copies go to m_dir under
// fixed names, so each one replaces the one before. Memory is judged once, in cleanupTestCase,
// because the peak covers the whole process and so the tests run before it.
QString edgeFile()
{
    return QStringLiteral(ZEDIREZOV_TEST_DATA "/edge.mdb");
}
// Builds the path only. The file need not be there, which the tests notice when contents() comes
// back empty.
QString realFile(const char *name)
{
    return QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/jet-real/") + QString::fromLatin1(name);
}

// A file that cannot be opened and one without content both give an empty array.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check returns from this helper and not from the test that called it, though the test is
// marked as failed.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

/// Opens the file and reads every value of every table; the failure's text, or empty.
QString readAll(const QString &path, qint64 *rowsRead = nullptr)
{
    try {
        const auto db = jet::Database::open(path);
        qint64 rows = 0;
        for (const QString &name : db->tableNames()) {
            const auto table = db->table(name);
            QList<int> all;
            // The cursor is asked for the columns 0 to size - 1 in order, so below k is both the
            // place in this list and the column's number.
            for (int i = 0; i < table->columns().size(); ++i)
                all.append(i);
            const auto cursor = table->cursor(all);
            while (cursor->next()) {
                for (int k = 0; k < all.size(); ++k)
                    cursor->value(k);
                ++rows;
            }
        }
        if (rowsRead)
            *rowsRead = rows;
        return QString();
    } catch (const Failure &f) {
        // Only a Failure becomes a text. Another exception leaves this function and fails the
        // test.
        return f.text();
    }
}

// An empty text passes, as damage may hit bytes that no value depends on. The messages about
// foreign and later formats are allowed because the header page is among the pages corrupted.
bool isDamageText(const QString &text)
{
    // Each names the file.
    static const QRegularExpression damaged(u"^数据库文件 \\S+ 在第 \\d+ 页损坏。$"_s);
    return text.isEmpty() || damaged.match(text).hasMatch() || text.contains(u"不完整（已截断）"_s)
        || text.contains(u"不是 Jet 数据库"_s) || text.contains(u"之后的 Access 格式"_s);
}

// On Linux ru_maxrss is the largest resident size so far, in kilobytes. It does not fall when
// memory is given back.
long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestJetDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foreignFiles_data();
    void foreignFiles();
    void cutFiles_data();
    void cutFiles();
    void corruptedPages_data();
    void corruptedPages();
    void fileShrinksWhileRead();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
};

// A failure here keeps QTest from running the other tests. They need the generated file:
// foreignFiles_data, for one, changes a byte inside its content.
void TestJetDamage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(edgeFile()));
}

void TestJetDamage::foreignFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "<folder>" / "<missing>" for those cases
    QTest::addColumn<QString>("message");
    const QByteArray jet = contents(edgeFile());
    QByteArray random(65536, Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (char &c : random)
        c = char(rng.generate());
    // The byte at 0x14 tells the format. With 3 in it the reader must speak of a later format, not
    // of damage; cutFiles takes the page size from the same byte.
    QByteArray later = jet;
    later[0x14] = 0x03;

    QTest::newRow("missing file") << QByteArray("<missing>") << u"不存在。"_s;
    QTest::newRow("a folder") << QByteArray("<folder>") << u"是文件夹，不是数据库文件"_s;
    QTest::newRow("empty file") << QByteArray() << u"是空的"_s;
    QTest::newRow("random bytes") << random << u"不是 Jet 数据库"_s;
    QTest::newRow("a text file") << QByteArray("[autorun]\r\nopen=viewer.exe\r\n") << u"不是 Jet 数据库"_s;
    // A whole first page is enough to know the file as Jet, so the message must be about missing
    // pages and not about a foreign file.
    QTest::newRow("header page only") << jet.left(4096) << u"不完整（已截断）"_s;
    QTest::newRow("cut inside a page") << jet.left(jet.size() - 100) << u"不完整（已截断）"_s;
    QTest::newRow("later format") << later << u"之后的 Access 格式"_s;
}

void TestJetDamage::foreignFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(u"dir.fy"_s);
    // The row before may have left a file or a folder at this path. The first call removes the
    // one, the second the other.
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (bytes == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (bytes != "<missing>")
        write(path, bytes);
    const QString text = readAll(path);
    QVERIFY2(text.contains(message), qPrintable(text));
    // These two messages must also give the path, written with the system's separators.
    if (bytes == "<missing>" || bytes == "<folder>")
        QVERIFY(text.contains(QDir::toNativeSeparators(path)));
    QDir(path).removeRecursively();
}

void TestJetDamage::cutFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("generated, reference maps, memo chains") << edgeFile();
    QTest::newRow("Access 2000") << realFile("testV2000.mdb");
    QTest::newRow("moved rows") << realFile("overflowTestV2000.mdb");
    QTest::newRow("Jet 3") << realFile("nwind-jet3.mdb");
}

void TestJetDamage::cutFiles()
{
    QFETCH(QString, source);
    const QByteArray whole = contents(source);
    if (whole.isEmpty())
        FIXTURE_ABSENT("fixture absent");
    // A 0 at this offset means Jet 3 with pages of 2048 bytes; the other files here have pages of
    // 4096.
    const int pageSize = whole.at(0x14) == 0 ? 2048 : 4096;
    // Every page boundary of the first 64 pages, then seeded points anywhere.
    QList<qsizetype> cuts;
    // With pages of 4096 bytes the cuts are 4096, 8192 and so on up to 262144. The file's full
    // size is left out, as that would cut nothing.
    for (qsizetype at = pageSize; at < whole.size() && cuts.size() < 64; at += pageSize)
        cuts.append(at);
    QRandomGenerator rng(42);
    // bounded() stays below its argument, so these cuts too take at least one byte off.
    for (int i = 0; i < 64; ++i)
        cuts.append(qsizetype(rng.bounded(quint32(whole.size()))));
    const QString path = m_dir.filePath(u"cut.mdb"_s);
    for (qsizetype at : cuts) {
        write(path, whole.left(at));
        QElapsedTimer timer;
        timer.start();
        const QString text = readAll(path);
        QVERIFY2(isDamageText(text), qPrintable(u"cut at %1: %2"_s.arg(at).arg(text)));
        // Wherever it is cut, the file says so, with its size and the first page it lacks.
        const qsizetype kept = at / pageSize;
        // A cut at 10000 with pages of 4096 keeps 10000 / 4096 = 2 whole pages, numbers 0 and 1.
        // The message must then give 10000 bytes and page 2 as the first one missing.
        const QString cut = u"不完整（已截断）：只有 %1 字节，从第 %2 页起缺失，应至少有 "_s.arg(at).arg(kept);
        // This is stricter than the check above: a clean read still passes, but a text about a
        // corrupt page does not.
        QVERIFY2(text.isEmpty() || text.contains(cut), qPrintable(u"cut at %1: %2"_s.arg(at).arg(text)));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(u"cut at %1"_s.arg(at)));
    }
}

void TestJetDamage::corruptedPages_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("bytesPerRun");
    QTest::newRow("generated, 1 byte") << edgeFile() << 1;
    QTest::newRow("generated, 16 bytes") << edgeFile() << 16;
    QTest::newRow("moved rows, 4 bytes") << realFile("overflowTestV2000.mdb") << 4;
    QTest::newRow("compressed text, 8 bytes") << realFile("testUnicodeCompV2003.mdb") << 8;
    QTest::newRow("Jet 3, 8 bytes") << realFile("nwind-jet3.mdb") << 8;
}

void TestJetDamage::corruptedPages()
{
    QFETCH(QString, source);
    QFETCH(int, bytesPerRun);
    const QByteArray whole = contents(source);
    if (whole.isEmpty())
        FIXTURE_ABSENT("fixture absent");
    const int pageSize = whole.at(0x14) == 0 ? 2048 : 4096;
    // Page 0 is a target whatever it begins with. The others are taken only if their first byte is
    // 1 or 2.
    QList<qsizetype> pages{0};
    for (qsizetype p = 1; p < whole.size() / pageSize; ++p)
        if (whole.at(p * pageSize) == 0x01 || whole.at(p * pageSize) == 0x02)
            pages.append(p);
    const QString path = m_dir.filePath(u"corrupt.mdb"_s);
    int failures = 0;
    // The seed alone decides where the bytes go and what they are, so the number in a failure
    // message is enough to make the same copy again.
    for (quint32 seed = 1; seed <= 150; ++seed) {
        QRandomGenerator rng(seed);
        QByteArray bytes = whole;
        for (int i = 0; i < bytesPerRun; ++i) {
            // Most of a real file is slack: aim at definition and data pages.
            const qsizetype page = pages[rng.bounded(quint32(pages.size()))];
            // The same place may be drawn twice, or a byte replaced by its own value, so
            // bytesPerRun is the most that can change.
            bytes[page * pageSize + rng.bounded(pageSize)] = char(rng.generate());
        }
        write(path, bytes);
        QElapsedTimer timer;
        timer.start();
        const QString text = readAll(path);
        failures += !text.isEmpty();
        QVERIFY2(isDamageText(text), qPrintable(u"seed %1: %2"_s.arg(seed).arg(text)));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(u"seed %1"_s.arg(seed)));
    }
    // The count is only reported. How many copies fail is not a condition of the test.
    qInfo("%d of 150 corrupted copies failed, the others read cleanly", failures);
}

void TestJetDamage::fileShrinksWhileRead()
{
    // Positioned reads, not a mapping: a file cut under an open cursor is a
    // failure of next(), not a bus error.
    const QString path = m_dir.filePath(u"shrinking.mdb"_s);
    write(path, contents(edgeFile()));
    const auto db = jet::Database::open(path);
    const auto table = db->table(u"memos");
    const auto cursor = table->cursor({1});
    // Cut down to pages 0 to 2. This must come after the database, table and cursor are open, or
    // opening would already report the file as cut.
    QVERIFY(QFile::resize(path, 3 * 4096));
    // The loop has to end by the exception. A next() that merely returned false would pass for a
    // complete table, and the check would fail.
    QVERIFY_THROWS_EXCEPTION(Failure, while (cursor->next()){});
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address checker by a macro, Clang through __has_feature, so both are asked.
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool AddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool AddressSanitizer = false;
#endif

// QTest calls this after the last test, when the peak includes all the copies read.
void TestJetDamage::cleanupTestCase()
{
    // The address checker's own quarantine holds hundreds of megabytes.
    if (AddressSanitizer)
        QSKIP("memory is measured without the address checker");
    // The whole run, damaged files and all, stays far below 100 MB.
    QVERIFY2(peakMemoryKb() < 100 * 1024, qPrintable(QString::number(peakMemoryKb())));
}

QTEST_GUILESS_MAIN(TestJetDamage)
#include "tst_jetdamage.moc"
