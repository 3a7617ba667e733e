#include "view/patientdetails.h"
#include "view/patientopening.h"

#include "common/failure.h"
#include "common/textcodec.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::view;

namespace {

using Row = QHash<QString, QString>;

const QStringList allColumns = {
    u"csid"_s, u"name"_s, u"sex"_s, u"age"_s, u"ageunit"_s, u"songjianpart"_s, u"patientsource"_s,
    u"bednum"_s, u"zhuyuannum"_s, u"menzhennum"_s, u"shenqingdoc"_s, u"jianchadoc"_s, u"baogaodoc"_s,
    u"shenhedoc"_s, u"jianyi"_s, u"yinyangxing"_s, u"shebeixinghao"_s, u"baogaoriqi"_s,
    u"baogaoshijian"_s, u"jianchapart"_s, u"suifang"_s, u"dizhi"_s, u"telnum"_s, u"hunfou"_s,
    u"yuejingmoqi"_s, u"yunci"_s, u"canci"_s, u"shebalhao"_s, u"minzu"_s, u"linchuanzhenduan"_s,
    u"jinchasuojian"_s, u"jianchajielun"_s, u"ImagePath"_s, u"id"_s};

Row emptyRow()
{
    Row row;
    for (const QString &column : allColumns)
        row.insert(column, QString());
    return row;
}

// Reads as the patient record does: a column the table lacks is a failure.
ColumnReader readerOf(const Row &row, QStringList *read = nullptr)
{
    return [row, read](const QString &column) {
        if (read)
            read->append(column);
        if (!row.contains(column))
            throw Failure(u"Field '%1' not found"_s.arg(column));
        return row.value(column);
    };
}

QStringList emptyLabels()
{
    return {u"【超 声 号】:"_s, u"【 姓  名 】:"_s, u"【 性  别 】:"_s, u"【 年  龄 】:"_s,
            u"【送检科室】:"_s, u"【病人来源】:"_s, u"【 床  号 】:"_s, u"【住 院 号】:"_s,
            u"【门 诊 号】:"_s, u"【申请医生】:"_s, u"【检查医生】:"_s, u"【报告医生】:"_s,
            u"【审核医生】:"_s, u"【 建  议 】:"_s, u"【阴 阳 性】:"_s, u"【设备型号】:"_s,
            u"【报告日期】:"_s, u"【报告日期】:"_s, u"【检查部位】:"_s, u"【随访记录】:"_s,
            u"【 地  址 】:"_s, u"【 电  话 】:"_s, u"【 婚  否 】:"_s,
            u"【月经末期】(*仅女性患者):"_s, u"【 孕  次 】(*仅女性患者):"_s,
            u"【 产  次 】(*仅女性患者):"_s, u"【社 保 号】:"_s, u"【 民  族 】:"_s,
            u"【临床诊断】:"_s};
}

} // namespace

class TestPatientDetails : public QObject
{
    Q_OBJECT

private slots:
    void titleAndLabelWidths();
    void fullRow();
    void allEmptyRow();
    void age_data();
    void age();
    void sections_data();
    void sections();
    void addressOverTwoLines();
    void missingColumnKeepsEarlierLines();
    void openingOrder();
    void openingStopsAtFailure();
    void openingBeforeSearch();
};

void TestPatientDetails::titleAndLabelWidths()
{
    const QString title = detailsTitleLine();
    QCOMPARE(title, QString(24, u' ') + u"病人详细资料"_s + QString(10, u' '));
    QCOMPARE(encodeGbk(title).size(), 46);
    const QStringList labels = emptyLabels();
    for (qsizetype i = 0; i < labels.size(); ++i)
        QCOMPARE(encodeGbk(labels.at(i)).size(), (i >= 23 && i <= 25) ? 26 : 13);
}

void TestPatientDetails::fullRow()
{
    Row row = emptyRow();
    const QStringList values = {u"U2024001"_s, u"张三"_s, u"男"_s, u"45"_s, u"岁"_s, u"内科"_s,
                                u"住院"_s, u"12"_s, u"Z998"_s, u"M1001"_s, u"李医生"_s, u"王医生"_s,
                                u"赵医生"_s, u"钱医生"_s, u"复查"_s, u"阴性"_s, u"GE LOGIQ"_s,
                                u"2024-03-05"_s, u"10:15:00"_s, u"腹部"_s, u"三月后"_s, u"北京"_s,
                                u"010-1234"_s, u"已婚"_s, u"x"_s, u"0"_s, u"0"_s, u"SB77"_s,
                                u"汉"_s, u"胆囊炎"_s};
    for (qsizetype i = 0; i < values.size(); ++i)
        row[allColumns.at(i)] = values.at(i);
    row[u"jinchasuojian"_s] = u"肝脏大小正常。\r\n胆囊壁增厚。\r\n"_s;
    row[u"jianchajielun"_s] = u"胆囊炎"_s;

    QStringList expected = {detailsTitleLine()};
    const QStringList labels = emptyLabels();
    for (qsizetype i = 0, v = 0; i < labels.size(); ++i, ++v) {
        QString value = values.at(v);
        if (i == 3)
            value += values.at(++v); // age and unit
        expected << labels.at(i) + value;
    }
    expected << u"【检查所见】:"_s << u"肝脏大小正常。"_s << u"胆囊壁增厚。"_s << u"【检查结论】:"_s
             << u"胆囊炎"_s;
    const QStringList lines = patientDetailsLines(readerOf(row));
    QCOMPARE(lines, expected);
    QCOMPARE(lines.at(4), u"【 年  龄 】:45岁"_s);
    QCOMPARE(lines.at(17), u"【报告日期】:2024-03-05"_s);
    QCOMPARE(lines.at(18), u"【报告日期】:10:15:00"_s);
}

void TestPatientDetails::allEmptyRow()
{
    const QStringList lines = patientDetailsLines(readerOf(emptyRow()));
    QCOMPARE(lines.size(), 32);
    const QStringList expected = QStringList{detailsTitleLine()} + emptyLabels()
                                 + QStringList{u"【检查所见】:"_s, u"【检查结论】:"_s};
    QCOMPARE(lines, expected);
}

void TestPatientDetails::age_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("line");
    QTest::newRow("number and unit together") << u"3"_s << u"月"_s << u"【 年  龄 】:3月"_s;
    QTest::newRow("unit empty") << u"45"_s << QString() << u"【 年  龄 】:45"_s;
    QTest::newRow("age empty") << QString() << u"岁"_s << u"【 年  龄 】:岁"_s;
    QTest::newRow("both empty") << QString() << QString() << u"【 年  龄 】:"_s;
}

void TestPatientDetails::age()
{
    QFETCH(QString, age);
    QFETCH(QString, unit);
    QFETCH(QString, line);
    Row row = emptyRow();
    row[u"age"_s] = age;
    row[u"ageunit"_s] = unit;
    QCOMPARE(patientDetailsLines(readerOf(row)).at(4), line);
}

void TestPatientDetails::sections_data()
{
    QTest::addColumn<QString>("findings");
    QTest::addColumn<QString>("conclusion");
    QTest::addColumn<QStringList>("tail");
    const QStringList threeAndOne = {u"【检查所见】:"_s, u"一"_s, u"二"_s, u"三"_s,
                                     u"【检查结论】:"_s, u"结论"_s};
    QTest::newRow("findings end in a line break")
        << u"一\r\n二\r\n三\r\n"_s << u"结论"_s << threeAndOne;
    QTest::newRow("findings without final line break")
        << u"一\r\n二\r\n三"_s << u"结论"_s << threeAndOne;
    QTest::newRow("bare LF line breaks") << u"一\n二\n三\n"_s << u"结论\n"_s << threeAndOne;
    QTest::newRow("empty findings") << QString() << u"结论"_s
                                    << QStringList{u"【检查所见】:"_s, u"【检查结论】:"_s, u"结论"_s};
    QTest::newRow("empty line inside kept")
        << u"一\r\n\r\n三"_s << QString()
        << QStringList{u"【检查所见】:"_s, u"一"_s, QString(), u"三"_s, u"【检查结论】:"_s};
}

void TestPatientDetails::sections()
{
    QFETCH(QString, findings);
    QFETCH(QString, conclusion);
    QFETCH(QStringList, tail);
    Row row = emptyRow();
    row[u"jinchasuojian"_s] = findings;
    row[u"jianchajielun"_s] = conclusion;
    const QStringList lines = patientDetailsLines(readerOf(row));
    QCOMPARE(lines.mid(30), tail);
}

void TestPatientDetails::addressOverTwoLines()
{
    Row row = emptyRow();
    row[u"dizhi"_s] = u"北京市\r\n海淀区"_s;
    row[u"telnum"_s] = u"123"_s;
    row[u"suifang"_s] = u"随访\r\n"_s; // a labelled value ending in a break leaves an empty line
    const QStringList lines = patientDetailsLines(readerOf(row));
    QCOMPARE(lines.mid(20, 5), (QStringList{u"【随访记录】:随访"_s, QString(), u"【 地  址 】:北京市"_s,
                                            u"海淀区"_s, u"【 电  话 】:123"_s}));
    QCOMPARE(lines.size(), 34);
}

void TestPatientDetails::missingColumnKeepsEarlierLines()
{
    Row row = emptyRow();
    row.remove(u"baogaoshijian"_s);
    row[u"baogaoriqi"_s] = u"2024-03-05"_s;
    QStringList written;
    try {
        WritePatientDetails(readerOf(row), [&](const QString &line) { written << line; });
        QFAIL("a missing column must fail");
    } catch (const Failure &failure) {
        QCOMPARE(failure.text(), u"Field 'baogaoshijian' not found"_s);
    }
    QCOMPARE(written.size(), 18);
    QCOMPARE(written.last(), u"【报告日期】:2024-03-05"_s);
}

namespace {

struct Recorder
{
    bool open = true;
    QStringList calls;
    QStringList details;

    PatientOpeningSteps steps(const Row &row)
    {
        PatientOpeningSteps s;
        s.isQueryOpen = [this] { return open; };
        s.clearDetails = [this] { calls << u"clear"_s; details.clear(); };
        s.readText = readerOf(row);
        s.readInteger = [row](const QString &column) { return readerOf(row)(column).toInt(); };
        s.appendDetailsLine = [this](const QString &line) { details << line; };
        s.loadPatientImages = [this](const QString &path) { calls << u"images "_s + path; };
        s.loadPatientReport = [this](int id) { calls << u"report "_s + QString::number(id); };
        s.switchView = [this] { calls << u"switch"_s; };
        return s;
    }
};

} // namespace

void TestPatientDetails::openingOrder()
{
    Row a = emptyRow();
    a[u"name"_s] = u"甲"_s;
    a[u"ImagePath"_s] = u"D:\\data\\病人图像\\P1"_s;
    a[u"id"_s] = u"7"_s;
    Row b = emptyRow();
    b[u"name"_s] = u"乙"_s;
    b[u"id"_s] = u"8"_s;

    Recorder r;
    DBGridXDblClick(r.steps(a));
    DBGridXDblClick(r.steps(a));
    QCOMPARE(r.details.size(), 32); // the same patient twice: once
    DBGridXDblClick(r.steps(b));
    QCOMPARE(r.details.at(2), u"【 姓  名 】:乙"_s);
    QCOMPARE(r.details.size(), 32);
    const QStringList once = {u"clear"_s, u"images D:\\data\\病人图像\\P1"_s, u"report 7"_s, u"switch"_s};
    QCOMPARE(r.calls.mid(0, 4), once);
    QCOMPARE(r.calls.mid(8), (QStringList{u"clear"_s, u"images "_s, u"report 8"_s, u"switch"_s}));
}

void TestPatientDetails::openingStopsAtFailure()
{
    Row row = emptyRow();
    row.remove(u"baogaoshijian"_s);
    Recorder r;
    r.details << u"previous patient"_s;
    QVERIFY_THROWS_EXCEPTION(Failure, DBGridXDblClick(r.steps(row)));
    QCOMPARE(r.calls, QStringList{u"clear"_s}); // no images, report or view switch
    QCOMPARE(r.details.size(), 18);
}

void TestPatientDetails::openingBeforeSearch()
{
    Recorder r;
    r.open = false;
    DBGridXDblClick(r.steps(emptyRow()));
    QVERIFY(r.calls.isEmpty());
    QVERIFY(r.details.isEmpty());
}

QTEST_GUILESS_MAIN(TestPatientDetails)
#include "tst_patientdetails.moc"
