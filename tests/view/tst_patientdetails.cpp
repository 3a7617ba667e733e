#include "view/patientdetails.h"

#include "common/failure.h"
#include "common/textcodec.h"

#include "patientrow.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::view;
using namespace zedirezov::testing;

namespace {

// The label at index i belongs to line i + 1, because the title comes first. The label for the
// report date stands twice on purpose of the layout: index 16 carries the date and index 17 the
// time.
QStringList emptyLabels()
{
    return {u"【超 声 号】:"_s,
            u"【 姓  名 】:"_s,
            u"【 性  别 】:"_s,
            u"【 年  龄 】:"_s,
            u"【送检科室】:"_s,
            u"【病人来源】:"_s,
            u"【 床  号 】:"_s,
            u"【住 院 号】:"_s,
            u"【门 诊 号】:"_s,
            u"【申请医生】:"_s,
            u"【检查医生】:"_s,
            u"【报告医生】:"_s,
            u"【审核医生】:"_s,
            u"【 建  议 】:"_s,
            u"【阴 阳 性】:"_s,
            u"【设备型号】:"_s,
            u"【报告日期】:"_s,
            u"【报告日期】:"_s,
            u"【检查部位】:"_s,
            u"【随访记录】:"_s,
            u"【 地  址 】:"_s,
            u"【 电  话 】:"_s,
            u"【 婚  否 】:"_s,
            u"【月经末期】(*仅女性患者):"_s,
            u"【 孕  次 】(*仅女性患者):"_s,
            u"【 产  次 】(*仅女性患者):"_s,
            u"【社 保 号】:"_s,
            u"【 民  族 】:"_s,
            u"【临床诊断】:"_s};
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake, which then runs once per row.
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
};

void TestPatientDetails::titleAndLabelWidths()
{
    const QString title = detailsTitleLine();
    QCOMPARE(title, QString(24, u' ') + u"病人详细资料"_s + QString(10, u' '));
    // Widths are counted in GBK bytes, where a Chinese character takes two: 24 spaces + 6
    // characters * 2 + 10 spaces = 46.
    QCOMPARE(encodeGbk(title).size(), 46);
    const QStringList labels = emptyLabels();
    // Indexes 23 to 25 carry the suffix for female patients, which adds 13 bytes (five characters
    // * 2 and three ASCII signs) to the usual 13.
    for (qsizetype i = 0; i < labels.size(); ++i)
        QCOMPARE(encodeGbk(labels.at(i)).size(), (i >= 23 && i <= 25) ? 26 : 13);
}

void TestPatientDetails::fullRow()
{
    Row row = emptyRow();
    const QStringList values = {u"U2024001"_s, u"张三"_s,   u"男"_s,     u"45"_s,    u"岁"_s,       u"内科"_s,
                                u"住院"_s,     u"12"_s,     u"Z998"_s,   u"M1001"_s, u"李医生"_s,   u"王医生"_s,
                                u"赵医生"_s,   u"钱医生"_s, u"复查"_s,   u"阴性"_s,  u"GE LOGIQ"_s, u"2024-03-05"_s,
                                u"10:15:00"_s, u"腹部"_s,   u"三月后"_s, u"北京"_s,  u"010-1234"_s, u"已婚"_s,
                                u"x"_s,        u"0"_s,      u"0"_s,      u"SB77"_s,  u"汉"_s,       u"胆囊炎"_s};
    // Covers the first 30 columns of allColumns; the two multi-line sections follow by name.
    for (qsizetype i = 0; i < values.size(); ++i)
        row[allColumns.at(i)] = values.at(i);
    row[u"jinchasuojian"_s] = u"肝脏大小正常。\r\n胆囊壁增厚。\r\n"_s;
    row[u"jianchajielun"_s] = u"胆囊炎"_s;

    QStringList expected = {detailsTitleLine()};
    const QStringList labels = emptyLabels();
    // There are 29 labels for 30 values, since the age line takes two. At i = 3 it joins values 3
    // and 4 to 45岁, so from i = 4 on, v runs one ahead of i.
    for (qsizetype i = 0, v = 0; i < labels.size(); ++i, ++v) {
        QString value = values.at(v);
        if (i == 3)
            value += values.at(++v); // age and unit
        expected << labels.at(i) + value;
    }
    // The findings end in a line break, yet no empty line is expected before the conclusion
    // heading.
    expected << u"【检查所见】:"_s << u"肝脏大小正常。"_s << u"胆囊壁增厚。"_s << u"【检查结论】:"_s << u"胆囊炎"_s;
    const QStringList lines = patientDetailsLines(readerOf(row));
    QCOMPARE(lines, expected);
    QCOMPARE(lines.at(4), u"【 年  龄 】:45岁"_s);
    QCOMPARE(lines.at(17), u"【报告日期】:2024-03-05"_s);
    QCOMPARE(lines.at(18), u"【报告日期】:10:15:00"_s);
}

void TestPatientDetails::allEmptyRow()
{
    const QStringList lines = patientDetailsLines(readerOf(emptyRow()));
    // 1 title + 29 labelled lines + 2 section headings = 32; an empty value still leaves its
    // label.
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
    // The unit is not dropped when the age is missing: the two texts are simply joined.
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
    const QStringList threeAndOne = {u"【检查所见】:"_s, u"一"_s, u"二"_s, u"三"_s, u"【检查结论】:"_s, u"结论"_s};
    QTest::newRow("findings end in a line break") << u"一\r\n二\r\n三\r\n"_s << u"结论"_s << threeAndOne;
    QTest::newRow("findings without final line break") << u"一\r\n二\r\n三"_s << u"结论"_s << threeAndOne;
    QTest::newRow("bare LF line breaks") << u"一\n二\n三\n"_s << u"结论\n"_s << threeAndOne;
    // An empty section gives its heading alone, with no empty line below it.
    QTest::newRow("empty findings") << QString() << u"结论"_s
                                    << QStringList{u"【检查所见】:"_s, u"【检查结论】:"_s, u"结论"_s};
    // Only a final line break is swallowed; an empty line between two others is content and stays.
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
    // With no break in the labelled values, the findings heading is at index 30, so the rest of
    // the list is exactly the two sections.
    QCOMPARE(lines.mid(30), tail);
}

void TestPatientDetails::addressOverTwoLines()
{
    Row row = emptyRow();
    row[u"dizhi"_s] = u"北京市\r\n海淀区"_s;
    row[u"telnum"_s] = u"123"_s;
    row[u"suifang"_s] = u"随访\r\n"_s; // a labelled value ending in a break leaves an empty line
    const QStringList lines = patientDetailsLines(readerOf(row));
    QCOMPARE(
        lines.mid(20, 5),
        (QStringList{u"【随访记录】:随访"_s, QString(), u"【 地  址 】:北京市"_s, u"海淀区"_s, u"【 电  话 】:123"_s}));
    // The usual 32 lines plus two: the empty line after the follow-up record and the second line
    // of the address.
    QCOMPARE(lines.size(), 34);
}

void TestPatientDetails::missingColumnKeepsEarlierLines()
{
    Row row = emptyRow();
    row.remove(u"baogaoshijian"_s);
    row[u"baogaoriqi"_s] = u"2024-03-05"_s;
    QStringList written;
    try {
        // Lines are collected as they are written, so those before the failure can still be
        // examined after the throw.
        writePatientDetails(readerOf(row), [&](const QString &line) { written << line; });
        QFAIL("a missing column must fail");
    } catch (const Failure &failure) {
        QCOMPARE(failure.text(), u"Field 'baogaoshijian' not found"_s);
    }
    // The title and labels 0 to 16 make 18 lines; the time at label 17 is the first to need the
    // removed column.
    QCOMPARE(written.size(), 18);
    QCOMPARE(written.last(), u"【报告日期】:2024-03-05"_s);
}

// The details are plain text, so a QCoreApplication is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPatientDetails)
#include "tst_patientdetails.moc"
