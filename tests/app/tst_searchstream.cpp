// The search in the window on a large backup set whose scan a hook makes slow:
// the first screen is painted before the scan ends and the window answers
// meanwhile, the grid ends with the rows of a whole scan, an opening of a
// patient leaves the list growing to its end, a new search replaces the one
// still reading, and a file cut short meanwhile fails the search once it gets there.

#include "../data/patientfixture.h"
#include "app/core/datamodule.h"
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "app/widgets/searchstatus.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "support/modaldialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

constexpr int kPatients = 20000;
// One patient in 500 has the rare name: 40 rows spread over the table, of every doctor.
constexpr int kRareEvery = 500;
const QString kRareName = u"欧阳测试"_s;
const QStringList kDoctors = {u"张三"_s, u"李四"_s, u"王五"_s, u"赵六"_s, u"钱七"_s};

QHash<QString, QVariant> patient(int i)
{
    return {{u"id"_s, i},
            {u"csid"_s, 20240000.0 + i},
            {u"name"_s, i % kRareEvery == 7 ? kRareName : u"病人%1"_s.arg(i)},
            {u"sex"_s, i % 2 ? u"女"_s : u"男"_s},
            {u"age"_s, QString::number(i % 90)},
            {u"jianchadoc"_s, kDoctors[(i * 7 / 3) % kDoctors.size()]},
            {u"money"_s, u"120"_s},
            {u"rep_format"_s, u"none.fr3"_s}}; // no template: an opening shows no pages and no box
}

/// Every cell of the grid's model, a row a line: what the user can see of the list.
QStringList gridRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.data(model.index(row, column)).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

/// Notes the first paint of the grid that shows rows, and whether the scan was still running then.
class FirstScreen : public QObject
{
public:
    FirstScreen(QTableView *grid, const data::Query &query) : m_grid(grid), m_query(query)
    {
        grid->viewport()->installEventFilter(this);
    }
    bool painted = false;
    bool scanningThen = false;
    int rowsThen = 0;
    QString firstCellThen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted && m_grid->model()->rowCount() > 0) {
            painted = true;
            scanningThen = m_query.isScanning();
            rowsThen = m_grid->model()->rowCount();
            firstCellThen = m_grid->model()->index(0, 0).data().toString();
        }
        return false;
    }

private:
    QTableView *m_grid;
    const data::Query &m_query;
};

} // namespace

Q_DECLARE_METATYPE(zedirezov::data::SearchFields)

class TestSearchStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstScreenBeforeTheEnd_data();
    void firstScreenBeforeTheEnd();
    void openingMidScanKeepsTheList_data();
    void openingMidScanKeepsTheList();
    void newSearchMidScan();
    void fileCutShortMidScan();

private:
    void start(const QString &folder);
    void search(const data::SearchFields &fields);
    QStringList wholeScan(const QString &database, const data::SearchFields &fields);
    void waitForTheEnd();
    void openRow(int row);
    template <typename T>
    T *child(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1StringView(name));
    }
    data::Query &query() const { return m_app->dataModule()->Mqry; }

    QTemporaryDir m_dir;
    QString m_set;
    std::unique_ptr<app::Application> m_app;
    app::TMainForm *m_form = nullptr;
    QTableView *m_grid = nullptr;
};

void TestSearchStream::initTestCase()
{
    modaldialogs::closeUnansweredDialogs(this);
    m_set = m_dir.filePath(u"set"_s);
    QVERIFY(QDir().mkpath(m_set));
    QList<QHash<QString, QVariant>> rows;
    for (int i = 1; i <= kPatients; ++i)
        rows.append(patient(i));
    testing::writePatientDatabase(m_set + u"/dir.fy"_s, rows);
}

void TestSearchStream::cleanup()
{
    m_app.reset();
    m_form = nullptr;
    m_grid = nullptr;
}

// The window on `folder`, its scan slowed to some 40 rows a millisecond: the
// whole list takes about half a second to read, a screenful well under one.
void TestSearchStream::start(const QString &folder)
{
    m_app = std::make_unique<app::Application>(QStringList{folder});
    m_app->start();
    m_form = m_app->mainForm();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_grid = child<QTableView>("DBGridX");
    QVERIFY(m_grid);
    query().setScanHook([read = 0](int) mutable {
        if (++read % 40 == 0)
            QThread::msleep(1);
    });
}

void TestSearchStream::search(const data::SearchFields &fields)
{
    child<QLineEdit>("edt_name")->setText(fields.name);
    child<QLineEdit>("Edt_Doc")->setText(fields.doctor);
    child<QLineEdit>("Edt_CSID")->setText(fields.csid);
    child<QCheckBox>("Check_GroupDoc")->setChecked(fields.groupByDoctor);
    QTest::mouseClick(child<QPushButton>("Butt_Select"), Qt::LeftButton);
}

// The grid's rows after the search of a window that reads the whole table at once.
QStringList TestSearchStream::wholeScan(const QString &database, const data::SearchFields &fields)
{
    data::PatientDatabase db({database, u"5170264"_s});
    db.open(true);
    data::searchPatients(db, fields);
    return gridRows(db.model());
}

void TestSearchStream::waitForTheEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!query().isScanning(), 60000);
}

void TestSearchStream::openRow(int row)
{
    const QRect r = m_grid->visualRect(m_grid->model()->index(row, 1));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, r.center());
}

void TestSearchStream::firstScreenBeforeTheEnd_data()
{
    QTest::addColumn<data::SearchFields>("fields");
    QTest::addColumn<QString>("firstCell"); // the first row's 超声号
    QTest::newRow("no criterion: the whole list") << data::SearchFields{} << u"20240001"_s;
    QTest::newRow("a rare name, hits spread over the table")
        << data::SearchFields{kRareName, {}, {}, false} << u"20240007"_s;
    QTest::newRow("a rare name, grouped: table order, then grouped at the end")
        << data::SearchFields{kRareName, {}, {}, true} << u"20240007"_s;
}

void TestSearchStream::firstScreenBeforeTheEnd()
{
    QFETCH(data::SearchFields, fields);
    QFETCH(QString, firstCell);
    start(m_set);
    FirstScreen first(m_grid, query());
    QScrollBar *bar = m_grid->verticalScrollBar();
    int growths = 0;
    connect(m_grid->model(), &QAbstractItemModel::rowsInserted, this, [&] { ++growths; });

    // The event loop turns while the table is read: the longest it stood still.
    QElapsedTimer sinceTurn;
    qint64 longestStill = 0;
    int turns = 0;
    QTimer turn;
    connect(&turn, &QTimer::timeout, this, [&] {
        longestStill = qMax(longestStill, sinceTurn.restart());
        ++turns;
    });
    sinceTurn.start();
    turn.start(1);
    search(fields);
    QVERIFY(query().isScanning());
    auto *status = child<app::SearchStatus>("SearchStatus");
    QVERIFY(status && status->isVisible());
    QVERIFY(status->text().startsWith(u"正在查询"_s));

    QTRY_VERIFY_WITH_TIMEOUT(first.painted, 30000);
    QVERIFY2(first.scanningThen, "the first screen waited for the whole scan");
    QCOMPARE(first.firstCellThen, firstCell);
    const int barThen = bar->maximum();
    waitForTheEnd();
    turn.stop();

    const QStringList expected = wholeScan(m_set + u"/dir.fy"_s, fields);
    QCOMPARE(gridRows(*m_grid->model()), expected);
    QVERIFY(first.rowsThen < expected.size() || expected.size() <= data::Query::FirstRows);
    QVERIFY(!status->isVisible());
    if (!fields.groupByDoctor) {
        QVERIFY2(growths > 2, qPrintable(u"the grid grew %1 times"_s.arg(growths)));
        QVERIFY(bar->maximum() > barThen || expected.size() < 20);
    }
    QVERIFY2(turns > 10 && longestStill < 250,
             qPrintable(u"the window stood still for %1 ms at most, %2 turns"_s.arg(longestStill).arg(turns)));
    // The patient current from the start stays current, where the grouping put it.
    QCOMPARE(m_grid->model()->index(query().currentRow(), 0).data().toString(), firstCell);
    QCOMPARE(m_grid->currentIndex().row(), query().currentRow());
}

void TestSearchStream::openingMidScanKeepsTheList_data()
{
    QTest::addColumn<data::SearchFields>("fields");
    QTest::newRow("the whole list") << data::SearchFields{};
    QTest::newRow("a rare name, grouped by doctor") << data::SearchFields{kRareName, {}, {}, true};
}

void TestSearchStream::openingMidScanKeepsTheList()
{
    QFETCH(data::SearchFields, fields);
    start(m_set);
    search(fields);
    QTRY_VERIFY_WITH_TIMEOUT(m_grid->model()->rowCount() > 3, 30000);
    QVERIFY(query().isScanning());
    int resets = 0;
    connect(m_grid->model(), &QAbstractItemModel::modelReset, this, [&] { ++resets; });

    openRow(2);
    const QString csid = m_grid->model()->index(2, 0).data().toString();
    const int id = query().value(u"id").toInt();
    QVERIFY2(child<QTextEdit>("RE")->toPlainText().contains(csid), qPrintable(child<QTextEdit>("RE")->toPlainText()));
    QVERIFY2(query().isScanning(), "the opening stopped the scan");
    QCOMPARE(resets, 0); // the list stayed as it was
    QVERIFY(!QApplication::activeModalWidget());

    waitForTheEnd();
    QCOMPARE(gridRows(*m_grid->model()), wholeScan(m_set + u"/dir.fy"_s, fields));
    // The patient opened stays the current one, where the grouping put it.
    QCOMPARE(query().value(u"id").toInt(), id);
    QCOMPARE(m_grid->currentIndex().row(), query().currentRow());
    // Once the list is whole, an opening reads the table again and finds its patient.
    openRow(0);
    QCOMPARE(m_grid->model()->rowCount(), wholeScan(m_set + u"/dir.fy"_s, fields).size());
    QVERIFY(!query().isScanning());
    QCOMPARE(query().currentRow(), 0);
}

void TestSearchStream::newSearchMidScan()
{
    start(m_set);
    search({});
    QTRY_VERIFY_WITH_TIMEOUT(m_grid->model()->rowCount() > 0, 30000);
    QVERIFY(query().isScanning());

    const data::SearchFields rare{kRareName, {}, {}, false};
    const QStringList expected = wholeScan(m_set + u"/dir.fy"_s, rare);
    int most = 0;
    connect(m_grid->model(), &QAbstractItemModel::rowsInserted, this,
            [&] { most = qMax(most, m_grid->model()->rowCount()); });
    search(rare);
    waitForTheEnd();
    QCOMPARE(gridRows(*m_grid->model()), expected);
    QVERIFY2(most <= expected.size(), "rows of the first search came after the second began");
    QTest::qWait(100); // nothing of the first search arrives later
    QCOMPARE(m_grid->model()->rowCount(), expected.size());
}

// Another program cuts the file short while the search reads it: the rows
// before the cut show at once, and reaching the cut fails the search as a
// search that fails at once does, with one standard error box.
void TestSearchStream::fileCutShortMidScan()
{
    const QString set = m_dir.filePath(u"cut"_s);
    QVERIFY(QDir().mkpath(set));
    const QString database = set + u"/dir.fy"_s;
    QFile::remove(database);
    QVERIFY(QFile::copy(m_set + u"/dir.fy"_s, database));

    start(set);
    auto seen = std::make_shared<modaldialogs::BoxSeen>();
    modaldialogs::answerBox(seen);
    search({});
    QVERIFY(query().isScanning());
    QVERIFY(m_grid->model()->rowCount() > 0);
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() / 2 / 4096 * 4096));
    file.close();

    QTRY_VERIFY_WITH_TIMEOUT(!seen->text.isEmpty(), 30000);
    QCOMPARE(seen->name, u"StandardErrorBox"_s);
    QVERIFY2(seen->text.contains(u"不完整"_s) && seen->text.contains(QDir::toNativeSeparators(database)),
             qPrintable(seen->text));
    QVERIFY(!query().isOpen());
    QCOMPARE(m_grid->model()->rowCount(), 0);
    QVERIFY(!child<app::SearchStatus>("SearchStatus")->isVisible());
}

QTEST_MAIN(TestSearchStream)
#include "tst_searchstream.moc"
