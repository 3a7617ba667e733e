// A backup set on a scratched disc: searching, showing and reading every row of
// a damaged database ends in a clear failure or in values, never in a crash or
// a hang, and the grid's cells never throw.

#include "patientfixture.h"
#include "support/jetpages.h"

#include "common/failure.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

class TestSearchDamage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_bytes;

    /// Connects, searches, shows every cell and reads every column of every row.
    static void useEverything(const QString &path)
    {
        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        data::searchPatients(db, {});
        for (int row = 0; row < db.model().rowCount(); ++row)
            for (int column = 0; column < db.model().columnCount(); ++column)
                db.model().data(db.model().index(row, column)); // must not throw
        for (int row = db.query().rowCount() - 1; row >= 0; --row) {
            db.query().setCurrentRow(row);
            for (const QString &name : db.query().columnNames())
                db.query().field(name).text();
        }
        data::searchPatients(db, {u"病人7"_s, u"医生"_s, u"7"_s, true});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QList<QHash<QString, QVariant>> rows;
        for (int i = 1; i <= 300; ++i)
            rows.append({{u"id"_s, i},
                         {u"csid"_s, double(i)},
                         {u"name"_s, u"病人%1"_s.arg(i)},
                         {u"jianchadoc"_s, u"医生"_s},
                         {u"jinchasuojian"_s, QString(u"所见%1。\r\n"_s.arg(i)).repeated(i % 7 == 0 ? 400 : 3)},
                         {u"baogaoriqi"_s, QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addDays(i)}});
        const QString path = m_dir.filePath(u"whole.fy"_s);
        testing::writePatientDatabase(path, rows);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_bytes = file.readAll();
        QVERIFY(m_bytes.size() > 16 * 4096);
    }

    void foreignPage_data()
    {
        QTest::addColumn<int>("offset"); // the bytes changed on the table's second data page
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("found");
        QTest::newRow("type 0") << 0 << QByteArray(1, '\0') << u"该页却不是数据页（页类型 0x00）"_s;
        QTest::newRow("a definition page")
            << 0 << QByteArray(1, '\2') << u"该页却不是数据页，而是表定义页（页类型 0x02）"_s;
        QTest::newRow("an index page") << 0 << QByteArray(1, '\4') << u"该页却不是数据页，而是索引页（页类型 0x04）"_s;
        QTest::newRow("long values") << 4 << QByteArray("LVAL") << u"该页却是备注（长值）数据页"_s;
        QTest::newRow("another table's") << 4 << QByteArray("\2\0\0\0", 4)
                                         << u"该页却是另一张表（定义在第 2 页）的数据页"_s;
        QTest::newRow("a usage map's") << 4 << QByteArray(4, '\0') << u"该页却是页映射所在的页"_s;
        QTest::newRow("more rows than the page holds") << 12 << QByteArray("\xFF\x0F", 2) << QString();
    }

    void foreignPage()
    {
        // The rows of the other pages are listed, the page told once.
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, found);
        const QList<testing::damagedset::DataPage> pages = testing::damagedset::tableDataPages(m_bytes);
        QVERIFY(pages.size() >= 3);
        const testing::damagedset::DataPage hit = pages.at(1);
        QByteArray changed = m_bytes;
        changed.replace(hit.page * 4096 + offset, bytes.size(), bytes);
        const QString path = m_dir.filePath(u"foreign.fy"_s);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(changed), changed.size());
        out.close();

        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        data::searchPatients(db, {});
        QCOMPARE(db.query().rowCount(), 300 - hit.rows);
        const QString file = QDir::toNativeSeparators(path);
        const QString told = found.isEmpty()
            ? u"数据库文件 %1 在第 %2 页损坏，表 patient 在该页上的行未列出。"_s.arg(file).arg(hit.page)
            : u"数据库文件 %1 在第 %2 页损坏：表 patient 的页映射列有该页，%3；该页上的行未列出。"_s.arg(file)
                  .arg(hit.page)
                  .arg(found);
        QCOMPARE(db.query().damage(), QStringList{told});
        // Rows of the pages before and after it, in table order.
        QCOMPARE(db.query().field(u"id").toInt(), 1);
        db.query().setCurrentRow(pages.at(0).rows);
        QCOMPARE(db.query().field(u"id").toInt(), pages.at(0).rows + hit.rows + 1);
        // A search by value finds nothing on that page, and says so again.
        data::searchPatients(db, {u"病人%1"_s.arg(pages.at(0).rows + 1), {}, {}, false});
        QCOMPARE(db.query().rowCount(), 0);
        QCOMPARE(db.query().damage(), QStringList{told});
        db.query().close();
        QCOMPARE(db.query().damage(), QStringList());
    }

    void damaged_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 0; seed < 60; ++seed)
            QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
    }

    void damaged()
    {
        QFETCH(int, seed);
        QRandomGenerator random{quint32(seed)};
        QByteArray bytes = m_bytes;
        // Some runs hit one page hard, others scatter single bytes over the file.
        if (seed % 2 == 0) {
            const qsizetype at = 4096 + random.bounded(int(bytes.size() - 4096 - 64));
            for (int k = 0; k < 64; ++k)
                bytes[at + k] = char(random.bounded(256));
        } else {
            for (int k = 0; k < 40; ++k)
                bytes[4096 + random.bounded(int(bytes.size() - 4096))] = char(random.bounded(256));
        }
        const QString path = m_dir.filePath(u"damaged%1.fy"_s.arg(seed));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QElapsedTimer timer;
        timer.start();
        try {
            useEverything(path);
        } catch (const Failure &failure) {
            QVERIFY(!failure.text().isEmpty());
            QVERIFY(!failure.text().contains(u"5170264"_s));
        }
        // A quarter of a second at most in a release build; room for sanitizer builds.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSearchDamage)
#include "tst_searchdamage.moc"
