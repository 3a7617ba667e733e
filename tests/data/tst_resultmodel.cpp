// The result grid's model: the 13 columns, cells formatted on demand, empty cells
// for a column the table lacks, the columns removed and brought back, and the
// current row followed both ways.

#include "patientfixture.h"

#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "data/query/gridcolumns.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using data::ResultModel;

// Builds small patient databases on disk and checks the item model a result grid would show for
// them: headers, cells, counts and current row. The database object owns both the query and the
// model, so a search, a close or a move made on the query is expected to show in the model with no
// call in between. Each test writes its file and opens its own database, held in a local, so no
// query or row position carries over from one test to the next. Where a QAbstractItemModelTester
// is attached, the model's signals and indexes are checked through each reset as well.
class TestResultModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes the fixture patients into a table with the given columns and opens it. The caller
    // owns the result and keeps it alive as long as it uses the model.
    std::unique_ptr<data::PatientDatabase> open(const QList<jetwriter::Column> &columns)
    {
        // The number of columns names the file, so a table short of one column gets a different
        // file from the full one. Tests with equal counts write the same path again, after the
        // earlier test's database has been destroyed.
        const QString path = m_dir.filePath(u"dir%1.fy"_s.arg(columns.size()));
        testing::writePatientDatabase(path, testing::searchPatients(), u"5170264"_s, columns);
        auto db = std::make_unique<data::PatientDatabase>(data::ConnectionSettings{path, u"5170264"_s});
        db->open(true);
        return db;
    }

private Q_SLOTS:
    void columns()
    {
        const auto db = open(testing::patientColumns());
        const ResultModel &model = db->model();
        QCOMPARE(model.columnCount(), 13); // titles before any search
        QCOMPARE(model.rowCount(), 0);
        const QStringList titles = {u"超声号"_s,   u"姓名"_s,       u"性别"_s, u"年龄"_s,   u"单位"_s,
                                    u"送检部位"_s, u"病人来源"_s,   u"床号"_s, u"住院号"_s, u"门诊号"_s,
                                    u"申请医师"_s, u"jianchadoc"_s, u"收费"_s};
        const QList<int> widths = {146, 50, 32, 35, 50, 50, 50, 50, 50, 50, 52, 50, 50};
        // The three lists run in parallel, so a column added or moved in the grid must change in
        // all of them at the same place.
        for (int c = 0; c < 13; ++c) {
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
            QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
            QCOMPARE(model.headerData(c, Qt::Horizontal, ResultModel::WidthRole).toInt(), widths[c]);
        }
        QCOMPARE(model.headerData(11, Qt::Horizontal, ResultModel::FieldRole).toString(), u"jianchadoc"_s);
    }

    void cells()
    {
        const auto db = open(testing::patientColumns());
        // Declared after the database, so it is destroyed before the model it watches.
        QAbstractItemModelTester tester(&db->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        data::searchPatients(*db, {});
        const ResultModel &model = db->model();
        QCOMPARE(model.rowCount(), 16);
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"20240001"_s);
        QCOMPARE(model.data(model.index(0, 1)).toString(), u"王芳"_s);
        QCOMPARE(model.data(model.index(0, 11)).toString(), u"张三"_s);
        QCOMPARE(model.data(model.index(0, 12)).toString(), u"120"_s);
        // A number with a fraction keeps it, while the whole number in row 0 shows no decimal
        // point.
        QCOMPARE(model.data(model.index(15, 0)).toString(), u"16.5"_s);
        QCOMPARE(model.data(model.index(8, 1)).toString(), QString()); // NULL
        QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignHCenter | Qt::AlignVCenter));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        data::searchPatients(*db, {u"王芳"_s, QString(), QString(), false});
        QCOMPARE(model.rowCount(), 2);
        // Closing drops the rows but not the columns, so the headers stay in place between
        // searches.
        db->query().close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 13);
    }

    void missingColumnShowsEmptyCells()
    {
        QList<jetwriter::Column> columns = testing::patientColumns();
        // Drops the column behind grid column 12; the neighbouring cells must not shift to fill
        // the gap.
        columns.removeIf([](const jetwriter::Column &c) { return c.name == u"money"; });
        const auto db = open(columns);
        QAbstractItemModelTester tester(&db->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        data::searchPatients(*db, {});
        QCOMPARE(db->model().columnCount(), 13);
        QCOMPARE(db->model().data(db->model().index(0, 12)).toString(), QString());
        QCOMPARE(db->model().data(db->model().index(0, 1)).toString(), u"王芳"_s);
    }

    void columnsRemovedAndBack()
    {
        const auto db = open(testing::patientColumns());
        QAbstractItemModelTester tester(&db->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        data::searchPatients(*db, {});
        db->model().removeColumns();
        QCOMPARE(db->model().columnCount(), 0);
        // The query is still open here with its 16 rows; without columns the model reports none of
        // them.
        QCOMPARE(db->model().rowCount(), 0);
        QVERIFY(!db->model().hasColumns());
        db->query().close();
        // Opening the query again is what restores the columns; no separate call adds them back.
        db->query().open();
        QCOMPARE(db->model().columnCount(), 13);
        QCOMPARE(db->model().rowCount(), 16);
    }

    void currentRowBothWays()
    {
        const auto db = open(testing::patientColumns());
        data::searchPatients(*db, {});
        // Attached after the search, so signals from the first opening are not counted.
        QSignalSpy moved(&db->model(), &ResultModel::currentRowChanged);
        db->model().setCurrentRow(4); // a click in the grid
        QCOMPARE(db->query().currentRow(), 4);
        // The ids start at 1 in table order, so row 4 holds id 5, and id 10 below is found in row
        // 9.
        QCOMPARE(db->query().field(u"id").toInt(), 5);
        QVERIFY(db->query().locate(u"id", 10)); // the query moves: the grid follows
        QCOMPARE(db->model().currentRow(), 9);
        db->query().close();
        db->query().open(); // re-opened: the first row
        // One signal each for the click, the locate and the re-opening; the close adds none of its
        // own, or the count would be 4.
        QCOMPARE(moved.size(), 3);
        QCOMPARE(moved.at(0).first().toInt(), 4);
        QCOMPARE(moved.at(1).first().toInt(), 9);
        QCOMPARE(moved.at(2).first().toInt(), 0);
        db->model().setCurrentRow(99); // no such row: nothing moves
        QCOMPARE(db->model().currentRow(), 0);
    }

    void manyRowsAtOnce()
    {
        const QString path = m_dir.filePath(u"many.fy"_s);
        QList<QHash<QString, QVariant>> rows;
        for (int i = 1; i <= 20000; ++i)
            rows.append({{u"id"_s, i}, {u"csid"_s, double(i)}, {u"name"_s, u"病人%1"_s.arg(i)}});
        testing::writePatientDatabase(path, rows);
        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        data::searchPatients(db, {});
        // The full count is expected right after the call, with no event loop run in between,
        // unlike a search started in slices.
        QCOMPARE(db.model().rowCount(), 20000);
        // Rows count from 0 and the names from 1, so the last index, 19999, shows patient 20000.
        QCOMPARE(db.model().data(db.model().index(19999, 1)).toString(), u"病人20000"_s);
        QCOMPARE(db.model().data(db.model().index(0, 0)).toString(), u"1"_s);
    }
};

QTEST_GUILESS_MAIN(TestResultModel)
#include "tst_resultmodel.moc"
