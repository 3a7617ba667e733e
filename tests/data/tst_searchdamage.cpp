// A backup set on a scratched disc: searching, showing and reading every row of
// a damaged database ends in a clear failure or in values, never in a crash or
// a hang, and the grid's cells never throw.

#include "patientfixture.h"

#include "common/failure.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"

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
            rows.append({{u"id"_s, i}, {u"csid"_s, double(i)}, {u"name"_s, u"病人%1"_s.arg(i)},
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
