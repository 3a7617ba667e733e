// The patient query: its plan and its query text, reading a column of the
// current row in the four ways the viewer reads them, locating a row, and the
// columns that are read back from the file for the current row only.

#include "patientfixture.h"

#include "common/failure.h"
#include "data/jet/jetdatabase.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "data/query/queryplan.h"
#include "data/query/valueformatter.h"
#include "support/sharedfixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using jetwriter::ColumnType;

namespace {

// Runs the work and returns the text of the Failure it throws, or an empty text when it throws
// none. Comparing the result with an expected message therefore also fails when nothing was
// thrown. Exceptions of other types pass through.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Failure &failure) {
        return failure.text();
    }
    return {};
}

// Fixed to UTC, so that expected times do not depend on the time zone or daylight saving of the
// machine running the tests.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// Tests the query in two layers. The text slots parse and compose query plans without a database;
// the others open the shared query of m_db, on three rows written by initTestCase(), and read
// fields from it. Most reading slots go through row(), which searches again and moves to one id,
// so they do not depend on what an earlier slot left open. The slot on real files opens databases
// of its own.
class TestQuery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<data::PatientDatabase> m_db;
    // Kept as a member because memosReadBackInAnyOrder() compares what it reads with the text
    // written here.
    QString m_longMemo;

    /// Opens the query on the row with this id.
    data::Query &row(int id)
    {
        // A search without criteria lists the whole table and replaces whatever text, plan or
        // parameters an earlier slot left. The query returned is the shared one, so a second call
        // to row() also moves the reference obtained from the first.
        data::searchPatients(*m_db, {});
        // A missing id would be a mistake in the test data, so the whole run ends instead of one
        // slot failing.
        if (!m_db->query().locate(u"id", id))
            qFatal("no row %d", id);
        return m_db->query();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One table of every type the workstation or Access may give a column.
        const QList<jetwriter::Column> columns = {
            {u"id"_s, ColumnType::LongInteger},      {u"csid"_s, ColumnType::Double},
            {u"name"_s, ColumnType::Text, 50},       {u"ImagePath"_s, ColumnType::Text, 255},
            {u"baogaoriqi"_s, ColumnType::DateTime}, {u"rep_format"_s, ColumnType::Text, 50},
            {u"jinchasuojian"_s, ColumnType::Memo},  {u"paid"_s, ColumnType::Boolean},
            {u"money"_s, ColumnType::Currency},      {u"age"_s, ColumnType::Integer},
            {u"ratio"_s, ColumnType::Single},        {u"bignum"_s, ColumnType::Double},
            {u"textid"_s, ColumnType::Text, 20},     {u"textdate"_s, ColumnType::Text, 30}};
        // 16 characters repeated 300 times give 4800, too long to be stored with the other values
        // of the row, unlike the short memo of row 1.
        m_longMemo = QString(u"肝脏形态大小正常，包膜光滑。\r\n"_s).repeated(300); // chained long value
        // The gaps are part of the data. A column not listed for a row is stored as NULL, while
        // row 2 gives its name an empty text, which is a value. Row 1 fills all columns; rows 2
        // and 3 hold the limits and odd cases.
        const QList<QHash<QString, QVariant>> rows = {
            {{u"id"_s, 1},
             {u"csid"_s, 20240001.0},
             {u"name"_s, u"王芳"_s},
             {u"ImagePath"_s, u"D:\\病人图像\\20240001"_s},
             {u"baogaoriqi"_s, at(2024, 3, 14)},
             {u"rep_format"_s, u"妇科.fr3"_s},
             {u"jinchasuojian"_s, u"肝脏：正常。\r\n胆囊：未见异常。"_s},
             {u"paid"_s, true},
             {u"money"_s, QVariant::fromValue(jet::Currency{1205000})},
             {u"age"_s, 35},
             {u"ratio"_s, 1.5f},
             {u"bignum"_s, 3e9},
             {u"textid"_s, u" 42 "_s},
             {u"textdate"_s, u"2024-3-14 9:41:07"_s}},
            {{u"id"_s, 2},
             {u"paid"_s, false},
             {u"bignum"_s, -2147483648.0},
             {u"textid"_s, u"x1"_s},
             {u"textdate"_s, u"soon"_s},
             {u"name"_s, QString()}},
            {{u"id"_s, 3},
             {u"jinchasuojian"_s, m_longMemo},
             {u"baogaoriqi"_s, at(2024, 3, 15, 9, 41, 7)},
             {u"bignum"_s, 2.5}},
        };
        const QString path = m_dir.filePath(u"dir.fy"_s);
        testing::writePatientDatabase(path, rows, u"5170264"_s, columns);
        m_db = std::make_unique<data::PatientDatabase>(data::ConnectionSettings{path, u"5170264"_s});
        m_db->open(true);
    }

    void queryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("tests"); // column=parameter
        QTest::addColumn<QString>("orderBy");
        QTest::newRow("base") << u"select * from patient"_s << u"patient"_s << QStringList() << QString();
        // One semicolon may end the text; queryTextRejected_data() shows that nothing may follow
        // it.
        QTest::newRow("stored text with semicolon")
            << u"select * from patient;"_s << u"patient"_s << QStringList() << QString();
        // Keywords are found in any letter case, but the plan keeps names as they were typed:
        // Patient and Name keep their capitals.
        QTest::newRow("any case, lines")
            << u"SELECT *\nFROM Patient\nWHERE name = :Name\nAND csid=:csid\nORDER BY jianchadoc"_s << u"Patient"_s
            << QStringList{u"name=Name"_s, u"csid=csid"_s} << u"jianchadoc"_s;
        // The brackets only mark where a name begins and ends; the plan holds the bare name.
        QTest::newRow("bracketed names") << u"select * from [patient] where [name] = :n"_s << u"patient"_s
                                         << QStringList{u"name=n"_s} << QString();
    }

    void queryText()
    {
        QFETCH(QString, text);
        QFETCH(QString, table);
        QFETCH(QStringList, tests);
        QFETCH(QString, orderBy);
        const data::QueryPlan plan = data::parseQueryText(text);
        QCOMPARE(plan.table, table);
        QStringList got;
        // Turns each condition into one column=parameter text, so that a single comparison covers
        // their number, their order and both names.
        for (const auto &condition : plan.conditions)
            got.append(condition.column + u'=' + condition.parameter);
        QCOMPARE(got, tests);
        QCOMPARE(plan.orderBy, orderBy);
    }

    // What the parser accepts is narrow: all columns of one table, equality with parameters joined
    // by "and", and an optional order. A value written into the text is refused even where it
    // would be valid SQL.
    void queryTextRejected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("a value in the text") << u"select * from patient where name = '王芳'"_s;
        QTest::newRow("or") << u"select * from patient where name = :a or name = :b"_s;
        QTest::newRow("two statements") << u"select * from patient; delete from patient"_s;
        QTest::newRow("comparison other than equality") << u"select * from patient where csid > :c"_s;
        QTest::newRow("columns listed") << u"select name from patient"_s;
        QTest::newRow("open bracket") << u"select * from [patient"_s;
    }

    void queryTextRejected()
    {
        QFETCH(QString, text);
        // The different faults share one message. An accepted text would give an empty result here
        // and so fail the comparison.
        QCOMPARE(failureOf([&] { data::parseQueryText(text); }), u"Syntax error in query text."_s);
    }

    void composedQueryText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("tests"); // column=parameter=value
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("text");
        QTest::newRow("table alone") << u"patient"_s << QStringList() << QString() << u"select * from patient"_s;
        // The third part of each test is the value. It goes into the plan but must not show up in
        // the composed text, which has only :name and :csid.
        QTest::newRow("tests and order, values left out")
            << u"patient"_s << QStringList{u"name=name=王芳"_s, u"csid=csid=2024"_s} << u"jianchadoc"_s
            << u"select * from patient\nwhere name = :name\nand csid = :csid\norder by jianchadoc"_s;
        // A space or a hyphen would end a bare name, so such names get brackets. For a parameter
        // the colon stays outside them, as in :[p q].
        QTest::newRow("names that need brackets")
            << u"my table"_s << QStringList{u"a-b=p q=x"_s} << u"c d"_s
            << u"select * from [my table]\nwhere [a-b] = :[p q]\norder by [c d]"_s;
        // Letters outside ASCII count as letters, so these names need no brackets.
        QTest::newRow("names of letters in any script")
            << u"病人"_s << QStringList{u"姓名=n1=x"_s} << QString() << u"select * from 病人\nwhere 姓名 = :n1"_s;
    }

    void composedQueryText()
    {
        // The text of a plan, and the same plan parsed back from it.
        QFETCH(QString, table);
        QFETCH(QStringList, tests);
        QFETCH(QString, orderBy);
        QFETCH(QString, text);
        data::QueryPlan plan;
        plan.table = table;
        for (const QString &test : tests) {
            // The parts are taken by position, so a test needs exactly two equals signs and none
            // inside a name or value.
            const QStringList parts = test.split(u'=');
            plan.addCondition(parts[0], parts[1], parts[2]);
        }
        plan.orderBy = orderBy;
        QCOMPARE(data::composeQueryText(plan), text);
        const data::QueryPlan parsed = data::parseQueryText(text);
        QCOMPARE(parsed.table, table);
        QCOMPARE(parsed.conditions.size(), plan.conditions.size());
        for (qsizetype i = 0; i < plan.conditions.size(); ++i) {
            QCOMPARE(parsed.conditions[i].column, plan.conditions[i].column);
            QCOMPARE(parsed.conditions[i].parameter, plan.conditions[i].parameter);
        }
        QCOMPARE(parsed.orderBy, orderBy);
        // The text carries no values, so a plan parsed from it has none until they are set. Table,
        // conditions and order survive the round trip.
        QVERIFY(parsed.values.isEmpty());
    }

    void openedFromAPlan()
    {
        data::Query &query = m_db->query();
        data::QueryPlan plan;
        plan.table = u"patient"_s;
        // The parameter is called Name and the column name, to show that the composed text keeps
        // the two apart.
        plan.addCondition(u"name"_s, u"Name"_s, u"王芳"_s);
        query.open(plan);
        QCOMPARE(query.rowCount(), 1);
        QCOMPARE(query.field(u"id").toInt(), 1);
        QCOMPARE(query.queryText(), u"select * from patient\nwhere name = :Name"_s);
        // Opened again: the same plan; a line added goes to the plan's text.
        query.close();
        // Opening without an argument uses the plan again with its value: the one matching row
        // comes back, not all three.
        query.open();
        QCOMPARE(query.rowCount(), 1);
        query.close();
        // Adding a line keeps the value already given for Name, so the query opens again below
        // without setting it a second time.
        query.addQueryText(u"order by id"_s);
        QCOMPARE(query.queryText(), u"select * from patient\nwhere name = :Name\norder by id"_s);
        query.open();
        QCOMPARE(query.field(u"name").text(), u"王芳"_s);
        // A parameter without value, or a column the table lacks, as from text.
        for (const QString &column : {u"name"_s, u"nosuch"_s}) {
            data::QueryPlan wrong;
            wrong.table = u"patient"_s;
            // Appended directly and not through addCondition(), which would store a value along
            // with the condition.
            wrong.conditions.append({column, u"x"_s});
            // Just one cause per pass: the existing column goes without a value, while the unknown
            // column gets one, so that the column itself is at fault. Both give the same message.
            if (column != u"name")
                wrong.setValue(u"X"_s, u"1"_s);
            QCOMPARE(failureOf([&] { query.open(wrong); }), u"No value given for one or more required parameters."_s);
            QVERIFY(!query.isOpen());
        }
    }

    void unknownNamesNeedValues()
    {
        data::Query &query = m_db->query();
        for (const QString &text :
             {u"select * from patient where nosuch = :x"_s, u"select * from patient where name = :missing"_s,
              u"select * from patient order by nosuch"_s}) {
            query.close();
            query.setQueryText(text);
            // Set for all three texts, though only the first uses it. That leaves the unknown
            // column, the parameter called missing and the unknown order column as the causes.
            query.setParameter(u"x"_s, u"1"_s);
            QCOMPARE(failureOf([&] { query.open(); }), u"No value given for one or more required parameters."_s);
            QVERIFY(!query.isOpen());
        }
    }

    // A leading exclamation mark in valueText announces that valueText() must fail, and the rest
    // is the message. text() is expected to succeed in all of these cases.
    void readingWays_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("valueText"); // "!" + failure
        QTest::newRow("text") << 1 << u"name"_s << u"王芳"_s << u"王芳"_s;
        // Row 2 stores an empty name and row 3 none. text() gives an empty result for both;
        // valueText() tells them apart by failing on the NULL.
        QTest::newRow("empty text is not NULL") << 2 << u"name"_s << QString() << QString();
        QTest::newRow("NULL text") << 3 << u"name"_s << QString() << u"!表 patient 的字段“name”没有值。"_s;
        QTest::newRow("number") << 1 << u"csid"_s << u"20240001"_s << u"20240001"_s;
        // A time of midnight is left out of the text. Month, day and hour have no leading zeros,
        // while minutes and seconds do, as in 9:41:07 below.
        QTest::newRow("date at midnight") << 1 << u"baogaoriqi"_s << u"2024-3-14"_s << u"2024-3-14"_s;
        QTest::newRow("date with time") << 3 << u"baogaoriqi"_s << u"2024-3-15 9:41:07"_s << u"2024-3-15 9:41:07"_s;
        QTest::newRow("boolean true") << 1 << u"paid"_s << u"True"_s << u"True"_s;
        QTest::newRow("boolean false") << 2 << u"paid"_s << u"False"_s << u"False"_s;
        // Stored as 1205000 ten-thousandths, which is 120.5; trailing zeros are not shown.
        QTest::newRow("currency") << 1 << u"money"_s << u"120.5"_s << u"120.5"_s;
        QTest::newRow("integer") << 1 << u"age"_s << u"35"_s << u"35"_s;
        QTest::newRow("single") << 1 << u"ratio"_s << u"1.5"_s << u"1.5"_s;
        QTest::newRow("memo in the row") << 1 << u"jinchasuojian"_s << u"肝脏：正常。\r\n胆囊：未见异常。"_s
                                         << u"肝脏：正常。\r\n胆囊：未见异常。"_s;
        // Column names are found in any letter case: the table calls this one ImagePath.
        QTest::newRow("name in other case")
            << 1 << u"IMAGEPATH"_s << u"D:\\病人图像\\20240001"_s << u"D:\\病人图像\\20240001"_s;
        QTest::newRow("rep_format NULL") << 2 << u"rep_format"_s << QString()
                                         << u"!表 patient 的字段“rep_format”没有值。"_s;
    }

    void readingWays()
    {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, valueText);
        const data::Field field = row(id).field(column);
        QCOMPARE(field.text(), text);
        // The mark is cut off before comparing. A real value beginning with an exclamation mark
        // could not be listed in the data above.
        if (valueText.startsWith(u'!')) {
            QCOMPARE(failureOf([&] { field.valueText(); }), valueText.mid(1));
            QVERIFY(field.isNull());
        } else {
            QCOMPARE(field.valueText(), valueText);
        }
    }

    void dateTime_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("stored") << 3 << u"baogaoriqi"_s << at(2024, 3, 15, 9, 41, 7);
        // Row 2 has no date. dateTime() does not fail on that but returns day zero of OLE dates,
        // so a caller that must know the difference has to ask isNull().
        QTest::newRow("NULL is the OLE zero date") << 2 << u"baogaoriqi"_s << at(1899, 12, 30);
        QTest::newRow("text in the regional format") << 1 << u"textdate"_s << at(2024, 3, 14, 9, 41, 7);
    }

    void dateTime()
    {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QDateTime, expected);
        QCOMPARE(row(id).field(column).dateTime(), expected);
    }

    void dateTimeOfOtherText()
    {
        // Unlike NULL, a text that is no date fails and does not fall back to the zero date.
        QCOMPARE(failureOf([&] { row(2).field(u"textdate").dateTime(); }), u"'soon' is not a valid date and time"_s);
    }

    void wholeNumber_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("failure");
        QTest::newRow("id") << 1 << u"id"_s << 1 << QString();
        // Written as a subtraction because 2147483648 does not fit an int, so the smallest int
        // cannot be written as one negated literal.
        QTest::newRow("smallest") << 2 << u"bignum"_s << int(-2147483647 - 1) << QString();
        // 2.5 becomes 2: a half goes to the even neighbour, not always upwards.
        QTest::newRow("half rounds to even") << 3 << u"bignum"_s << 2 << QString();
        // 3000000000 is above 2147483647, the largest int, and must fail rather than wrap around.
        // The expected 0 is not looked at in the cases that name a failure.
        QTest::newRow("out of range") << 1 << u"bignum"_s << 0
                                      << u"表 patient 的字段“bignum”的值 3000000000 超出整数的范围。"_s;
        QTest::newRow("NULL") << 3 << u"age"_s << 0 << u"表 patient 的字段“age”没有值。"_s;
        // The stored text is 42 with a blank on both sides; the blanks do not prevent the
        // conversion.
        QTest::newRow("number in text") << 1 << u"textid"_s << 42 << QString();
        QTest::newRow("other text") << 2 << u"textid"_s << 0 << u"'x1' is not a valid integer value"_s;
    }

    void wholeNumber()
    {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(int, expected);
        QFETCH(QString, failure);
        const data::Field field = row(id).field(column);
        // An empty failure text means that the number is expected; otherwise only the message is
        // compared.
        if (failure.isEmpty())
            QCOMPARE(field.toInt(), expected);
        else
            QCOMPARE(failureOf([&] { field.toInt(); }), failure);
    }

    void valuesKeepTheirType()
    {
        data::Query &query = row(1);
        QCOMPARE(query.value(u"id").typeId(), int(QMetaType::Int));
        QCOMPARE(query.value(u"paid"), QVariant(true));
        // Currency stays a whole count of ten-thousandths, so the amount is exact and does not
        // pass through a floating-point number.
        QCOMPARE(query.value(u"money").value<jet::Currency>().tenThousandths, 1205000);
        QCOMPARE(query.value(u"baogaoriqi").toDateTime(), at(2024, 3, 14));
        // NULL comes back as an invalid QVariant. This check stands last because row(3) moves the
        // same query that the lines above read on row 1.
        QVERIFY(!row(3).value(u"name").isValid());
    }

    void missingColumn()
    {
        QCOMPARE(failureOf([&] { row(1).field(u"baogaoshijian"); }), u"Field 'baogaoshijian' not found"_s);
        m_db->query().close();
        // On a closed query asking for a field fails as well; the wording is not fixed here, only
        // that there is one.
        QVERIFY(!failureOf([&] { m_db->query().field(u"id"); }).isEmpty());
    }

    void memosReadBackInAnyOrder()
    {
        // Memos are read from the file for the current row: forwards, backwards, again.
        data::searchPatients(*m_db, {});
        data::Query &query = m_db->query();
        // The order goes backwards, forwards and twice to the same row, so a memo kept from
        // another row would be noticed.
        for (const int r : {2, 0, 2, 1, 1, 0}) {
            query.setCurrentRow(r);
            const QString memo = query.field(u"jinchasuojian").text();
            // The middle row has no memo and must read as empty, even straight after the long one.
            QCOMPARE(memo, r == 2 ? m_longMemo : r == 0 ? u"肝脏：正常。\r\n胆囊：未见异常。"_s : QString());
            QCOMPARE(query.field(u"id").toInt(), r + 1);
        }
    }

    void locateMovesTheCurrentRow()
    {
        data::searchPatients(*m_db, {});
        data::Query &query = m_db->query();
        // Attached after the search, so that the moves made by opening the query are not counted.
        QSignalSpy moved(&query, &data::Query::currentRowChanged);
        QVERIFY(query.locate(u"ID", 3));
        QCOMPARE(query.currentRow(), 2);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toInt(), 2);
        // The match lies before the current row, so locate() has to look through the whole result
        // and not just onwards from where it stands.
        QVERIFY(query.locate(u"name", u"王芳"_s));
        QCOMPARE(query.currentRow(), 0);
        // A value that is not found returns false and leaves the current row alone, whereas an
        // unknown column below is a failure.
        QVERIFY(!query.locate(u"id", 99));
        QCOMPARE(query.currentRow(), 0);
        QCOMPARE(failureOf([&] { query.locate(u"nosuch", 1); }), u"Field 'nosuch' not found"_s);
    }

    void reopenKeepsTheQuery()
    {
        // The report's preparation closes and opens the query again and finds its patient.
        data::searchPatients(*m_db, {u"王芳"_s, QString(), QString(), false});
        data::Query &query = m_db->query();
        // Copied before closing, because fields cannot be read from a closed query.
        const int id = query.field(u"id").toInt();
        query.close();
        query.open();
        // One row again: closing keeps the condition and its value, so reopening does not widen
        // the result to the whole table.
        QCOMPARE(query.rowCount(), 1);
        QVERIFY(query.locate(u"id", id));
        QCOMPARE(query.field(u"name").text(), u"王芳"_s);
    }

    void realFilesReadThrough_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        // The password is chosen by file name: a name containing the word gets its own, the others
        // the one used for the written databases.
        for (const char *name :
             {"testV2000.mdb", "V2003_with-password.mdb", "DateTestDatabase.mdb", "testUnicodeCompV2003.mdb",
              "overflowTestV2000.mdb", "delColTestV2000.mdb", "adox_jet4.mdb", "nwind-jet3.mdb"})
            QTest::newRow(name) << QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/jet-real/")
                    + QString::fromLatin1(name)
                                << (QByteArray(name).contains("password") ? u"password"_s : u"5170264"_s);
    }

    // There are no expected values for these files. The slot checks that all tables can be read to
    // the end without a failure, and that the ways of reading a value agree.
    void realFilesReadThrough()
    {
        // Every table of files that Access wrote, through the query and the formatter.
        QFETCH(QString, file);
        QFETCH(QString, password);
        if (!QFileInfo::exists(file))
            FIXTURE_ABSENT("the shared real Jet files are absent");
        data::PatientDatabase db({file, password});
        db.open(true);
        data::Query &query = db.query();
        for (const QString &table : db.connection().database()->tableNames()) {
            query.close();
            // Bracketed, because a table name in these files may contain blanks or signs that the
            // parser would not accept bare.
            query.setQueryText(u"select * from [%1]"_s.arg(table));
            query.open();
            // Cast because QCOMPARE wants the same type on both sides.
            QCOMPARE(qint64(query.rowCount()), db.connection().database()->table(table)->rowCount());
            const QStringList names = query.columnNames();
            for (int r = 0; r < query.rowCount(); ++r) {
                query.setCurrentRow(r);
                for (int c = 0; c < names.size(); ++c) {
                    // Read by row and column number, then compared with the current row's field
                    // found by name. The two agree only while setCurrentRow() above has moved to
                    // the same row.
                    const QVariant kept = query.value(r, c);
                    QCOMPARE(query.field(names[c]).value(), kept);
                    QCOMPARE(query.field(names[c]).text(), query.formatter().text(kept));
                }
            }
        }
    }

    void emptyResultHasNoCurrentRow()
    {
        data::searchPatients(*m_db, {u"nobody"_s, QString(), QString(), false});
        QCOMPARE(m_db->query().currentRow(), -1);
        // With no current row a field can still be asked for and reads as NULL, so its date is the
        // zero date. This differs from a closed query, where asking for the field already fails.
        QVERIFY(m_db->query().field(u"name").isNull());
        QCOMPARE(m_db->query().field(u"baogaoriqi").dateTime(), at(1899, 12, 30));
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
