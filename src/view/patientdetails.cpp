#include "view/patientdetails.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace zedirezov::view {

namespace {

struct LabelledLine
{
    const char16_t *label;
    const char16_t *column;
    const char16_t *secondColumn; // age and its unit stand together
};

// The labels are padded inside the brackets to four Chinese characters and end
// in an ASCII colon; the report dates share one label.
constexpr LabelledLine labelledLines[] = {
    {u"【超 声 号】:", u"csid", nullptr},
    {u"【 姓  名 】:", u"name", nullptr},
    {u"【 性  别 】:", u"sex", nullptr},
    {u"【 年  龄 】:", u"age", u"ageunit"},
    {u"【送检科室】:", u"songjianpart", nullptr},
    {u"【病人来源】:", u"patientsource", nullptr},
    {u"【 床  号 】:", u"bednum", nullptr},
    {u"【住 院 号】:", u"zhuyuannum", nullptr},
    {u"【门 诊 号】:", u"menzhennum", nullptr},
    {u"【申请医生】:", u"shenqingdoc", nullptr},
    {u"【检查医生】:", u"jianchadoc", nullptr},
    {u"【报告医生】:", u"baogaodoc", nullptr},
    {u"【审核医生】:", u"shenhedoc", nullptr},
    {u"【 建  议 】:", u"jianyi", nullptr},
    {u"【阴 阳 性】:", u"yinyangxing", nullptr},
    {u"【设备型号】:", u"shebeixinghao", nullptr},
    {u"【报告日期】:", u"baogaoriqi", nullptr},
    {u"【报告日期】:", u"baogaoshijian", nullptr},
    {u"【检查部位】:", u"jianchapart", nullptr},
    {u"【随访记录】:", u"suifang", nullptr},
    {u"【 地  址 】:", u"dizhi", nullptr},
    {u"【 电  话 】:", u"telnum", nullptr},
    {u"【 婚  否 】:", u"hunfou", nullptr},
    {u"【月经末期】(*仅女性患者):", u"yuejingmoqi", nullptr},
    {u"【 孕  次 】(*仅女性患者):", u"yunci", nullptr},
    {u"【 产  次 】(*仅女性患者):", u"canci", nullptr},
    {u"【社 保 号】:", u"shebalhao", nullptr},
    {u"【 民  族 】:", u"minzu", nullptr},
    {u"【临床诊断】:", u"linchuanzhenduan", nullptr},
};

// The findings column is spelled so in the patient table.
constexpr auto findingsColumn = u"jinchasuojian";
constexpr auto conclusionColumn = u"jianchajielun";

const QRegularExpression &lineBreak()
{
    static const QRegularExpression re(u"\r\n|\n|\r"_s);
    return re;
}

// A labelled value is written unchanged and then ends its line, so a value
// ending in a line break leaves an empty line after it.
void appendLabelled(const QString &line, const LineSink &appendLine)
{
    for (const QString &part : line.split(lineBreak()))
        appendLine(part);
}

void appendSection(const QString &text, const LineSink &appendLine)
{
    for (const QString &part : sectionLines(text))
        appendLine(part);
}

} // namespace

QString detailsTitleLine()
{
    return QString(24, u' ') + u"病人详细资料"_s + QString(10, u' ');
}

QStringList sectionLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(lineBreak());
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writePatientDetails(const ColumnReader &readText, const LineSink &appendLine)
{
    appendLine(detailsTitleLine());
    for (const LabelledLine &entry : labelledLines) {
        QString value = readText(QString::fromUtf16(entry.column));
        if (entry.secondColumn)
            value += readText(QString::fromUtf16(entry.secondColumn));
        appendLabelled(QString::fromUtf16(entry.label) + value, appendLine);
    }
    appendLine(u"【检查所见】:"_s);
    appendSection(readText(QString::fromUtf16(findingsColumn)), appendLine);
    appendLine(u"【检查结论】:"_s);
    appendSection(readText(QString::fromUtf16(conclusionColumn)), appendLine);
}

QStringList patientDetailsLines(const ColumnReader &readText)
{
    QStringList lines;
    writePatientDetails(readText, [&lines](const QString &line) { lines.append(line); });
    return lines;
}

} // namespace zedirezov::view
