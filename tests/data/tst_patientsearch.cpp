// The patient search: what each combination of the three fields and the group
// box finds, on a backup database written for it.

#include "patientfixture.h"

#include "common/failure.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using data::SearchFields;
using data::SearchOutcome;
using data::searchPatients;

// Searches one database that initTestCase() writes and m_db keeps open, so the slots using m_db
// share one query and whatever the last search left in it. Each of them runs its own search before
// it checks anything, and none relies on the result of another slot. Cases that need a different
// file write or name their own under m_dir.
class TestPatientSearch : public QObject
{
    Q_OBJECT

private:
    // Declared before m_db and so destroyed after it: the database object is gone before the
    // directory and its files are removed.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<data::PatientDatabase> m_db;

    // Reads the ids in result order, so callers check order as well as content. It names the row
    // itself instead of moving the current one, which search() still compares afterwards.
    static QList<int> ids(const data::Query &query)
    {
        QList<int> result;
        const int id = query.columnIndex(u"id");
        for (int row = 0; row < query.rowCount(); ++row)
            result.append(query.value(row, id).toInt());
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_path = m_dir.filePath(u"dir.fy"_s);
        testing::writePatientDatabase(m_path, testing::searchPatients());
        // Created only here because the settings need the path under m_dir and the file must exist
        // before open().
        m_db = std::make_unique<data::PatientDatabase>(data::ConnectionSettings{m_path, u"5170264"_s});
        m_db->open(true);
        // A file that cannot be opened may show only as a missing connection, without an
        // exception. When this check fails, Qt Test skips the test slots.
        QVERIFY(m_db->connection().isConnected());
    }

    // The ids are listed in the order the search must return them.
    void search_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("csid");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QList<int>>("expected");
        // A null text stands for a field left empty, which adds no condition to the query.
        const QString none;
        const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        QTest::newRow("no criterion lists all in table order") << none << none << none << false << all;
        QTest::newRow("no criterion: grouping has no effect") << none << none << none << true << all;
        QTest::newRow("name alone") << u"王芳"_s << none << none << false << QList<int>{1, 10};
        QTest::newRow("doctor alone") << none << u"张三"_s << none << false << QList<int>{1, 3, 5, 12};
        QTest::newRow("csid alone") << none << none << u"20240002"_s << false << QList<int>{2};
        // The typed text is converted before comparing: 20240002.0 and 20240002 are the same
        // number, though not the same text.
        QTest::newRow("csid compared as a number") << none << none << u"20240002.0"_s << false << QList<int>{2};
        QTest::newRow("csid with a fraction") << none << none << u"16.5"_s << false << QList<int>{16};
        // The name alone finds 1 and 10, and the csid narrows that to 10. An empty doctor is left
        // out of the query, not compared with empty text.
        QTest::newRow("name and csid, doctor empty") << u"王芳"_s << none << u"20240010"_s << false << QList<int>{10};
        QTest::newRow("name and doctor") << u"王芳"_s << u"李四"_s << none << false << QList<int>{10};
        QTest::newRow("all three, no row has them all")
            << u"王芳"_s << u"李四"_s << u"20240001"_s << false << QList<int>{};
        QTest::newRow("apostrophe matched as typed") << u"O'Brien"_s << none << none << false << QList<int>{4};
        // This text is the stored name of row 5. Read as part of a query it would hold for all 16
        // rows; as a value it finds just the one.
        QTest::newRow("injection text is only a value") << u"x' or '1'='1"_s << none << none << false << QList<int>{5};
        QTest::newRow("or-clause finds nothing") << u"' or 1=1 --"_s << none << none << false << QList<int>{};
        QTest::newRow("doctor with injected or") << none << u"张三' or 'a'='a"_s << none << false << QList<int>{};
        // The star, and the percent sign below, are compared as characters: they find row 11 and
        // not the whole table.
        QTest::newRow("star is a value") << u"*"_s << none << none << false << QList<int>{11};
        QTest::newRow("percent is no pattern") << none << u"%"_s << none << false << QList<int>{11};
        QTest::newRow("percent name finds nothing") << u"%"_s << none << none << false << QList<int>{};
        QTest::newRow("parameter syntax is a value") << u":name"_s << none << none << false << QList<int>{};
        QTest::newRow("statement after a semicolon")
            << u"王芳; select * from patient"_s << none << none << false << QList<int>{};
        // Three spaces find row 6 and one space finds nothing, so typed blanks are neither dropped
        // nor shortened.
        QTest::newRow("spaces only are a criterion") << u"   "_s << none << none << false << QList<int>{6};
        QTest::newRow("one space is another value") << u" "_s << none << none << false << QList<int>{};
        QTest::newRow("family name alone finds nothing") << u"王"_s << none << none << false << QList<int>{};
        // The trailing space counts: with it the search finds 12, without it 1 and 10.
        QTest::newRow("no trimming of the stored value") << u"王芳 "_s << none << none << false << QList<int>{12};
        QTest::newRow("letter case ignored") << u"wang FANG"_s << none << none << false << QList<int>{8};
        QTest::newRow("letter case ignored, lower") << u"li lei"_s << none << none << false << QList<int>{3};
        // Grouping sorts by doctor. The same four rows come in table order as 13, 14, 15, 16 in
        // the next case; rows with an equal doctor must keep that order among themselves.
        QTest::newRow("grouped by doctor, stable") << u"陈静"_s << none << none << true << QList<int>{14, 15, 13, 16};
        QTest::newRow("not grouped: table order") << u"陈静"_s << none << none << false << QList<int>{13, 14, 15, 16};
        QTest::newRow("grouped, a single row") << none << none << u"20240001"_s << true << QList<int>{1};
    }

    void search()
    {
        QFETCH(QString, name);
        QFETCH(QString, doctor);
        QFETCH(QString, csid);
        QFETCH(bool, group);
        QFETCH(QList<int>, expected);
        // The fields are filled by position, and swapping two of the texts would still compile. An
        // empty result counts as Opened too.
        QCOMPARE(searchPatients(*m_db, {name, doctor, csid, group}), SearchOutcome::Opened);
        QVERIFY(m_db->query().isOpen());
        QCOMPARE(ids(m_db->query()), expected);
        // A search that finds something stands on its first row; one that finds nothing has no
        // current row, given as -1.
        QCOMPARE(m_db->query().currentRow(), expected.isEmpty() ? -1 : 0);
    }

    // The typed texts travel as parameter values, and the text names only :name, :doc and :csid.
    // Comparing it whole also fixes the order of the conditions and the line breaks.
    void typedTextsAreNeverQueryText()
    {
        searchPatients(*m_db, {u"a' or 'b"_s, u"张三"_s, u"5"_s, true});
        const QString text = m_db->query().queryText();
        QVERIFY(!text.contains(u"a' or 'b"_s));
        QCOMPARE(
            text,
            u"select * from patient\nwhere name = :name\nand jianchadoc = :doc\nand csid = :csid\norder by jianchadoc"_s);
    }

    // Leading digits are not enough for a number, and two spaces are not taken for an empty field.
    void nonNumericCsidFails_data()
    {
        QTest::addColumn<QString>("csid");
        QTest::newRow("letters") << u"abc"_s;
        QTest::newRow("number and letters") << u"20240001abc"_s;
        QTest::newRow("query syntax") << u"1 or 1=1"_s;
        QTest::newRow("spaces only") << u"  "_s;
    }

    void nonNumericCsidFails()
    {
        QFETCH(QString, csid);
        // Opens the query with rows first, so that the closed query and the empty model checked
        // below are the work of the failing search.
        searchPatients(*m_db, {});
        QVERIFY(m_db->query().isOpen());
        try {
            searchPatients(*m_db, {QString(), QString(), csid, false});
            QFAIL("the search did not fail");
        } catch (const Failure &failure) {
            QCOMPARE(failure.text(), u"Data type mismatch in criteria expression."_s);
        }
        QVERIFY(!m_db->query().isOpen());
        QCOMPARE(m_db->model().rowCount(), 0);
        // The next search starts afresh.
        searchPatients(*m_db, {QString(), QString(), u"20240004"_s, false});
        QCOMPARE(ids(m_db->query()), QList<int>{4});
    }

    void secondSearchReplacesTheFirst()
    {
        searchPatients(*m_db, {u"王芳"_s, u"张三"_s, QString(), false});
        QCOMPARE(ids(m_db->query()), QList<int>{1});
        // Row 2 is not among the rows with the first name, so a condition left over from the first
        // search would make this result empty.
        searchPatients(*m_db, {QString(), QString(), u"20240002"_s, false});
        QCOMPARE(ids(m_db->query()), QList<int>{2});
        QCOMPARE(m_db->model().rowCount(), 1);
    }

    void csidInATextColumnIsComparedAsText()
    {
        QList<jetwriter::Column> columns = testing::patientColumns();
        // Index 1 has to be the csid column; the rows written below store text in it.
        columns[1].type = jetwriter::ColumnType::Text;
        columns[1].size = 50;
        const QString path = m_dir.filePath(u"textcsid.fy"_s);
        testing::writePatientDatabase(path,
                                      {{{u"id"_s, 1}, {u"csid"_s, u"US-0001"_s}}, {{u"id"_s, 2}, {u"csid"_s, u"1"_s}}},
                                      u"5170264"_s, columns);
        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        searchPatients(db, {QString(), QString(), u"us-0001"_s, false});
        QCOMPARE(ids(db.query()), QList<int>{1});
        // Row 2 holds 1, which equals 1.0 as a number but not as text, so nothing is found. Letter
        // case is still ignored, as the search before shows.
        searchPatients(db, {QString(), QString(), u"1.0"_s, false});
        QCOMPARE(ids(db.query()), QList<int>{});
    }

    void missingPatientTableFails()
    {
        const QString path = m_dir.filePath(u"other.fy"_s);
        // The file is valid and opens, but its table has another name, so the failure comes from
        // the search and not from open().
        testing::writePatientDatabase(path, {{{u"id"_s, 1}}}, u"5170264"_s, testing::patientColumns(),
                                      u"patients_old"_s);
        data::PatientDatabase db({path, u"5170264"_s});
        db.open(true);
        try {
            searchPatients(db, {});
            QFAIL("the search did not fail");
        } catch (const Failure &failure) {
            // Just this part of the message is compared; what stands before it is left open.
            QVERIFY2(failure.text().contains(u" 中没有表 patient。"_s), qPrintable(failure.text()));
        }
        QVERIFY(!db.query().isOpen());
    }

    void withoutConnectionNothingIsSearched()
    {
        data::PatientDatabase db({m_dir.filePath(u"none/dir.fy"_s), u"5170264"_s});
        db.open(true); // a missing file: no message
        QVERIFY(!db.connection().isConnected());
        // A text set beforehand serves as a mark: a search that changed the query before noticing
        // the missing connection would overwrite it.
        db.query().setQueryText(u"select * from patient"_s);
        QCOMPARE(searchPatients(db, {u"王芳"_s, QString(), QString(), false}), SearchOutcome::NotConnected);
        // The query is not touched.
        QCOMPARE(db.query().queryText(), u"select * from patient"_s);
        QVERIFY(!db.query().isOpen());
        QCOMPARE(db.model().rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPatientSearch)
#include "tst_patientsearch.moc"
