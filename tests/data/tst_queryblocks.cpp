// The patient list decoded in blocks of rows when the grid first shows them:
// rows at the ends of blocks, the last partial block, NULLs, empty texts and
// memos across blocks, the grouped order over blocks, locating a row in the
// last block, and damaged rows inside a block, in whatever order the grid
// asks for the rows; and the same while a scan in slices is still adding rows
// to the block shown.

#include "patientfixture.h"

#include "common/failure.h"
#include "data/jet/jetformat.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "data/query/queryrows_p.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

constexpr int B = data::QueryRows::BlockRows;
constexpr int kRows = 2 * B + 77; // two whole blocks and a partial one
constexpr int kDuplicateId = 90000;
const QStringList kColumns = {u"id"_s,  u"csid"_s,       u"name"_s,  u"sex"_s,        u"jianchadoc"_s,
                              u"age"_s, u"zhuyuannum"_s, u"money"_s, u"baogaoriqi"_s, u"jinchasuojian"_s};

using Patient = QHash<QString, QVariant>;

/// Patient `i` (from 1): NULLs, empty texts, memos of every length and doctors
/// differing in case spread over the blocks.
Patient patient(int i)
{
    static const QList<QVariant> doctors = {u"张三"_s, u"Zhou"_s, u"李四"_s, QVariant(), u"zhou"_s, u"王五"_s, u"an"_s};
    const QVariant null;
    Patient p{
        {u"id"_s, i},
        {u"csid"_s, i % 97 == 0 ? null : QVariant(20240000.0 + i)},
        {u"name"_s,
         i % 5 == 0       ? null
             : i % 7 == 0 ? QVariant(QString(u""_s))
                          : QVariant(u"病人%1"_s.arg(i))},
        {u"sex"_s, i % 3 == 0 ? u"男"_s : u"女"_s},
        {u"jianchadoc"_s, doctors[i % doctors.size()]},
        {u"age"_s, QString::number(i % 90)},
        {u"zhuyuannum"_s, i % 3 == 1 ? null : QVariant(u"ZY%1"_s.arg(i, 6, 10, QLatin1Char('0')))},
        {u"money"_s, i % 11 == 0 ? null : QVariant(u"120"_s)},
        {u"baogaoriqi"_s,
         i % 13 == 0 ? null : QVariant(QDateTime(QDate(2024, 1, 1), QTime(i % 2 ? 9 : 0, 0), Qt::UTC).addDays(i))},
        {u"jinchasuojian"_s,
         i % 50 == 0      ? QVariant(QString(u"所见%1，未见异常。\r\n"_s.arg(i)).repeated(300))
             : i % 4 == 0 ? null
                          : QVariant(u"所见%1"_s.arg(i))}};
    // One id twice: first in the table, but last in the order by doctor.
    if (i == 5 || i == kRows) {
        p[u"id"_s] = kDuplicateId;
        p[u"sex"_s] = u"女"_s;
        p[u"jianchadoc"_s] = i == 5 ? u"王五"_s : u"an"_s;
    }
    return p;
}

QList<Patient> patients()
{
    QList<Patient> rows;
    for (int i = 1; i <= kRows; ++i)
        rows.append(patient(i));
    return rows;
}

/// Compares every kept, key and read-back column of result row `row`.
void compareRow(data::Query &query, int row, const Patient &expected)
{
    for (const QString &name : kColumns) {
        if (name == u"jinchasuojian")
            continue; // read back for the current row only
        const QVariant got = query.value(row, query.columnIndex(name));
        const QVariant want = expected.value(name);
        QVERIFY2(got.isValid() == want.isValid(), qPrintable(u"row %1 %2"_s.arg(row).arg(name)));
        QVERIFY2(!want.isValid() || got == want, qPrintable(u"row %1 %2"_s.arg(row).arg(name)));
    }
}

QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Failure &failure) {
        return failure.text();
    }
    return {};
}

} // namespace

class TestQueryBlocks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<data::PatientDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_path = m_dir.filePath(u"dir.fy"_s);
        testing::writePatientDatabase(m_path, patients());
        m_db = std::make_unique<data::PatientDatabase>(data::ConnectionSettings{m_path, u"5170264"_s});
        m_db->open(true);
    }

    void rowsInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("first"); // rows shown first; then every row
        QTest::newRow("top down") << QList<int>{};
        QTest::newRow("ends of blocks first") << QList<int>{B - 1, B, 2 * B - 1, 2 * B, kRows - 1, 0};
        QTest::newRow("last row first") << QList<int>{kRows - 1, kRows - 2, 2 * B};
        QTest::newRow("middle of a block first") << QList<int>{B + B / 2, B + B / 2 - 1, B + B / 2 + 1};
        QList<int> backwards;
        for (int row = kRows - 1; row >= 0; --row)
            backwards.append(row);
        QTest::newRow("bottom up") << backwards;
    }

    void rowsInAnyOrder()
    {
        QFETCH(QList<int>, first);
        data::searchPatients(*m_db, {});
        data::Query &query = m_db->query();
        QCOMPARE(query.rowCount(), kRows);
        QList<int> order = first;
        for (int row = 0; row < kRows; ++row)
            order.append(row);
        const QList<Patient> expected = patients();
        for (const int row : order) {
            compareRow(query, row, expected[row]);
            if (QTest::currentTestFailed())
                return;
            const QString name = expected[row].value(u"name"_s).toString();
            QCOMPARE(m_db->model().data(m_db->model().index(row, 1)).toString(), name);
        }
        QCOMPARE(query.value(kRows, 0), QVariant()); // past the last partial block
    }

    void rowsShownWhileTheScanRuns()
    {
        // The first rows show while the first block is still partial; once
        // the scan has gone on, that block shows its later rows too.
        QAbstractItemModelTester tester(&m_db->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        data::startPatientSearch(*m_db, {});
        data::Query &query = m_db->query();
        QVERIFY(query.isScanning());
        const int first = m_db->model().rowCount();
        QVERIFY(first > 0 && first < B);
        const QList<Patient> expected = patients();
        for (int row = 0; row < first; ++row)
            compareRow(query, row, expected[row]);
        QTRY_VERIFY(!query.isScanning());
        QCOMPARE(m_db->model().rowCount(), kRows);
        for (int row = 0; row < kRows && !QTest::currentTestFailed(); ++row) {
            compareRow(query, row, expected[row]);
            QCOMPARE(m_db->model().data(m_db->model().index(row, 1)).toString(),
                     expected[row].value(u"name"_s).toString());
        }
    }

    void locateWhileTheScanRunsFinishesIt()
    {
        data::startPatientSearch(*m_db, {});
        data::Query &query = m_db->query();
        QVERIFY(query.isScanning());
        QVERIFY(query.locate(u"id", kRows - 1));
        QVERIFY(!query.isScanning());
        QCOMPARE(query.currentRow(), kRows - 2);
        QCOMPARE(m_db->model().rowCount(), kRows);
    }

    void memosAcrossBlocks()
    {
        data::searchPatients(*m_db, {});
        data::Query &query = m_db->query();
        const QList<Patient> expected = patients();
        for (const int row : {kRows - 1, 0, B - 1, B, 2 * B - 1, 2 * B, 49, 2 * B + 49, 99}) {
            query.setCurrentRow(row);
            const QVariant memo = expected[row].value(u"jinchasuojian"_s);
            QCOMPARE(query.field(u"jinchasuojian").isNull(), !memo.isValid());
            QCOMPARE(query.field(u"jinchasuojian").text(), memo.toString());
            QCOMPARE(query.field(u"name").value(), expected[row].value(u"name"_s));
        }
    }

    void groupedOverBlocks()
    {
        // Every woman, ordered by doctor: each block of the result holds rows
        // from all over the table.
        data::Query &query = m_db->query();
        query.close();
        query.setQueryText(u"select * from patient where sex = :sex order by jianchadoc"_s);
        query.setParameter(u"sex"_s, u"女"_s);
        query.open();
        QList<Patient> expected = patients();
        expected.removeIf([](const Patient &p) { return p.value(u"sex"_s) != u"女"_s; });
        std::stable_sort(expected.begin(), expected.end(), [](const Patient &a, const Patient &b) {
            const QVariant x = a.value(u"jianchadoc"_s), y = b.value(u"jianchadoc"_s);
            if (x.isValid() != y.isValid())
                return !x.isValid();
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
        });
        QVERIFY(expected.size() > B);
        QCOMPARE(query.rowCount(), int(expected.size()));
        for (int row = query.rowCount() - 1; row >= 0 && !QTest::currentTestFailed(); --row)
            compareRow(query, row, expected[row]);
        if (QTest::currentTestFailed())
            return;

        // The id twice: the row first in this order, which is last in the table.
        QVERIFY(query.locate(u"id", kDuplicateId));
        const int row = query.currentRow();
        QCOMPARE(query.value(row, query.columnIndex(u"jianchadoc")), QVariant(u"an"_s));
        for (int before = 0; before < row; ++before)
            QVERIFY(expected[before].value(u"id"_s) != kDuplicateId);
        const int last = int(expected.size()) - 1;
        QVERIFY(query.locate(u"id", expected[last].value(u"id"_s)));
        QCOMPARE(query.currentRow(), last);
        QVERIFY(query.locate(u"name", expected[last].value(u"name"_s)));
        QCOMPARE(query.currentRow(), last);
    }

    void locateInTheLastBlock_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("row"); // -1: none
        QTest::newRow("id") << u"id"_s << QVariant(kRows - 1) << kRows - 2;
        QTest::newRow("id given as a double") << u"ID"_s << QVariant(double(kRows - 1)) << kRows - 2;
        QTest::newRow("id twice: the first") << u"id"_s << QVariant(kDuplicateId) << 4;
        QTest::newRow("no such id") << u"id"_s << QVariant(kRows + 1) << -1;
        QTest::newRow("a number of the block") << u"csid"_s << QVariant(20240000.0 + kRows - 1) << kRows - 2;
        QTest::newRow("a text in other case")
            << u"zhuyuannum"_s << QVariant(u"zy%1"_s.arg(kRows - 1, 6, 10, QLatin1Char('0'))) << kRows - 2;
        QTest::newRow("empty text is not NULL") << u"name"_s << QVariant(QString(u""_s)) << 6;
        QTest::newRow("a memo") << u"jinchasuojian"_s << QVariant(u"所见%1"_s.arg(kRows - 3)) << kRows - 4;
    }

    void locateInTheLastBlock()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(int, row);
        data::searchPatients(*m_db, {});
        data::Query &query = m_db->query();
        QCOMPARE(query.locate(column, value), row >= 0);
        QCOMPARE(query.currentRow(), row >= 0 ? row : 0);
        if (row >= 0)
            compareRow(query, row, patient(row + 1));
    }

    void textIdLocatedBlockByBlock()
    {
        // Another table's id may be text: it is kept in the blocks like any text.
        const QList<jetwriter::Column> columns = {{u"ID"_s, jetwriter::ColumnType::Text, 20},
                                                  {u"name"_s, jetwriter::ColumnType::Text, 50}};
        QList<Patient> rows;
        for (int i = 0; i < kRows; ++i)
            rows.append({{u"ID"_s, u"x%1"_s.arg(i)}, {u"name"_s, u"病人%1"_s.arg(i)}});
        const QString path = m_dir.filePath(u"textid.fy"_s);
        testing::writePatientDatabase(path, rows, u"5170264"_s, columns);
        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        data::searchPatients(db, {});
        QVERIFY(db.query().locate(u"id", u"X%1"_s.arg(kRows - 1)));
        QCOMPARE(db.query().currentRow(), kRows - 1);
        QCOMPARE(db.query().field(u"name").text(), u"病人%1"_s.arg(kRows - 1));
        QVERIFY(!db.query().locate(u"id", kRows - 1));
    }

    void locatingByIdDecodesNoBlock()
    {
        data::searchPatients(*m_db, {});
        data::Query &query = m_db->query();
        const qsizetype opened = query.memoryBytes();
        QVERIFY(query.locate(u"id", kRows - 1));
        QCOMPARE(query.memoryBytes(), opened);
        query.value(kRows - 1, query.columnIndex(u"name"));
        const qsizetype oneBlock = query.memoryBytes();
        QVERIFY(oneBlock > opened);
        for (int row = 0; row < kRows; ++row)
            query.value(row, query.columnIndex(u"name"));
        QVERIFY(query.memoryBytes() - opened > 2 * (oneBlock - opened));
    }

    void damagedPageInsideABlock()
    {
        // Every text offset of the rows on one page of the second block is
        // broken: the search still finds them (it reads no text), their text
        // cells show empty and reading one reports the damage; the rows
        // around them, before and after in the same block, show as they are.
        const QString path = m_dir.filePath(u"damaged.fy"_s);
        testing::writePatientDatabase(path, patients());
        const std::vector<quint32> positions = rowPositions(path);
        const quint32 page = positions[B + B / 2] >> 8;
        QVERIFY((positions[B] >> 8) != page && (positions[2 * B - 1] >> 8) != page);
        changeRows(path, page, -1, [](uchar *p, int maskAt) {
            const int variables = p[maskAt - 2] | p[maskAt - 1] << 8;
            for (int k = 0; k < variables; ++k) // entry k before the count, reversed; eod kept
                p[maskAt - 2 - 2 * (k + 1)] = p[maskAt - 2 - 2 * (k + 1) + 1] = 0xFF;
        });

        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        data::searchPatients(db, {});
        QCOMPARE(db.model().rowCount(), kRows);
        const QString damage = u"数据库文件 %1 在第 %2 页损坏。"_s.arg(QDir::toNativeSeparators(path)).arg(page);
        const QList<Patient> expected = patients();
        int damaged = 0;
        for (int row = kRows - 1; row >= 0; --row) {
            const QVariant name = expected[row].value(u"name"_s);
            if ((positions[size_t(row)] >> 8) != page) {
                QCOMPARE(db.model().data(db.model().index(row, 1)).toString(), name.toString());
                compareRow(db.query(), row, expected[row]);
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            ++damaged;
            QCOMPARE(db.model().data(db.model().index(row, 1)).toString(), QString());
            db.query().setCurrentRow(row);
            // A NULL is told by the row's mask alone; its offsets are not read.
            for (const QString &column : {u"name"_s, u"jinchasuojian"_s}) {
                const bool null = !expected[row].value(column).isValid();
                QCOMPARE(failureOf([&] { db.query().field(column).text(); }), null ? QString() : damage);
            }
            // The number of the row is intact and still shows.
            QCOMPARE(db.query().field(u"csid").value(), expected[row].value(u"csid"_s));
        }
        QVERIFY(damaged > 0);
        QVERIFY(db.query().locate(u"id", kRows - 1));
        QCOMPARE(db.query().currentRow(), kRows - 2);
    }

    void damagedIdInsideABlock_data()
    {
        QTest::addColumn<bool>("inSlices");
        QTest::newRow("read at once") << false;
        QTest::newRow("read in slices, the damaged id after the first") << true;
    }

    void damagedIdInsideABlock()
    {
        // One row whose numbers run into its offset table: the search still
        // lists it (it reads no number), and locating by id passes over it.
        // In slices, the rows found before it stay and the table is read on
        // past them without ids.
        QFETCH(bool, inSlices);
        const QString path = m_dir.filePath(u"damagedid.fy"_s);
        testing::writePatientDatabase(path, patients());
        const std::vector<quint32> positions = rowPositions(path);
        const int damagedRow = B + 10;
        const quint32 position = positions[damagedRow];
        changeRows(path, position >> 8, int(position & 0xFF), [](uchar *p, int maskAt) {
            // The offset table grows down to the third byte of the row, over the fixed columns.
            const int variables = (maskAt - 2 - (maskAt % 2 ? 3 : 2)) / 2 - 1;
            p[maskAt - 2] = uchar(variables);
            p[maskAt - 1] = uchar(variables >> 8);
        });

        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        const QList<Patient> expected = patients();
        if (inSlices) {
            data::startPatientSearch(db, {});
            QVERIFY(db.query().isScanning() && db.model().rowCount() < damagedRow);
            compareRow(db.query(), 0, expected[0]);
            QTRY_VERIFY(!db.query().isScanning());
        } else {
            data::searchPatients(db, {});
        }
        QCOMPARE(db.model().rowCount(), kRows);
        for (const int row : {damagedRow - 1, damagedRow + 1, B - 1, B})
            compareRow(db.query(), row, expected[row]);
        for (int column = 0; column < db.model().columnCount(); ++column)
            QCOMPARE(db.model().data(db.model().index(damagedRow, column)).toString(), QString());
        db.query().setCurrentRow(damagedRow);
        QCOMPARE(failureOf([&] { db.query().field(u"id").toInt(); }),
                 u"数据库文件 %1 在第 %2 页损坏。"_s.arg(QDir::toNativeSeparators(path)).arg(position >> 8));
        QVERIFY(db.query().locate(u"id", kRows - 1));
        QCOMPARE(db.query().currentRow(), kRows - 2);
        QVERIFY(db.query().locate(u"id", 1));
        QCOMPARE(db.query().currentRow(), 0);
        QVERIFY(!db.query().locate(u"id", damagedRow + 1));
    }

private:
    static std::vector<quint32> rowPositions(const QString &path)
    {
        std::vector<quint32> positions;
        const auto db = jet::Database::open(path);
        const auto cursor = db->table(u"patient")->cursor({});
        while (cursor->next())
            positions.push_back(cursor->position());
        return positions;
    }

    /// Calls `change` with the bytes of the rows on `page` (one slot, or all
    /// for -1) and the offset of each row's null mask, and writes the page back.
    static void changeRows(const QString &path, quint32 page, int onlySlot,
                           const std::function<void(uchar *row, int maskAt)> &change)
    {
        namespace format = jet::format;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(page) * format::PageSizeJet4));
        QByteArray bytes = file.read(format::PageSizeJet4);
        uchar *p = reinterpret_cast<uchar *>(bytes.data());
        const auto u16 = [&](int at) { return quint16(p[at] | p[at + 1] << 8); };
        const int rows = u16(format::DataRowCountOffsetJet4);
        for (int slot = 0; slot < rows; ++slot) {
            const quint16 entry = u16(format::DataRowTableOffsetJet4 + 2 * slot);
            if ((onlySlot >= 0 && slot != onlySlot) || (entry & (format::RowFlagDeleted | format::RowFlagPointer)))
                continue;
            const int start = entry & format::RowOffsetMask;
            const int end = slot == 0 ? format::PageSizeJet4
                                      : u16(format::DataRowTableOffsetJet4 + 2 * (slot - 1)) & format::RowOffsetMask;
            change(p + start, end - start - (u16(start) + 7) / 8);
        }
        QVERIFY(file.seek(qint64(page) * format::PageSizeJet4));
        QCOMPARE(file.write(bytes), bytes.size());
    }
};

QTEST_GUILESS_MAIN(TestQueryBlocks)
#include "tst_queryblocks.moc"
