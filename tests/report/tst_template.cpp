/*
 * Tests how TemplateReader turns report template XML into a ReportTemplate: text encodings,
 * attribute values, fonts, colours, pictures and the refusal of bad input. Small cases build their
 * XML in memory through oneMemo or twoMemos, larger ones load a fixture by path; the result is
 * then searched by object name with findObject and its fields are compared. Table-driven tests
 * pair a _data method, which fills columns and rows, with a method of the same name that Qt Test
 * runs once per row. The tests share no state: each one makes its own input, so they can run alone
 * or in any order.
 */
#include "common/textcodec.h"
#include "report/template/picturedata.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"
#include "support/sharedfixtures.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace zedirezov;
using namespace zedirezov::report;
using namespace Qt::StringLiterals;

namespace {

// ZEDIREZOV_TEST_DATA has to expand to a string literal, because the "/" is joined to it by
// literal concatenation at compile time.
QString dataFile(const char *name)
{
    return QStringLiteral(ZEDIREZOV_TEST_DATA "/") + QLatin1StringView(name);
}

// A one-memo template; the memo's attributes are spliced in as raw bytes.
std::unique_ptr<ReportTemplate> oneMemo(const QByteArray &memoAttributes, QString *error = nullptr)
{
    // The header declares UTF-8 even when a caller splices in GBK bytes, so such a row tests how
    // the reader treats bytes that contradict the declaration. The attributes are not escaped
    // here: a caller must write quotes and angle brackets inside a value as references, such as
    // &#34;.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"Page1\">"
        "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" RowCount=\"1\"><TfrxMemoView Name=\"Memo1\" "
        + memoAttributes + "/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    return TemplateReader::read(xml, error);
}

// A template of the given Version (none when empty) with two memos of raw text.
std::unique_ptr<ReportTemplate> twoMemos(const QByteArray &version, const QByteArray &first, const QByteArray &second)
{
    // An empty version leaves the attribute out altogether instead of writing Version="", since a
    // template without a Version is a case of its own in fileEncoding.
    const QByteArray versionAttribute = version.isEmpty() ? QByteArray() : " Version=\"" + version + "\"";
    // Both values go in as raw bytes, so one document can hold a GBK value next to a UTF-8 one.
    // That mix is what fileEncoding needs.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport" + versionAttribute
        + "><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"Title1\" Height=\"40\">"
          "<TfrxMemoView Name=\"Memo1\" Text=\""
        + first + "\"/><TfrxMemoView Name=\"Memo2\" Text=\"" + second
        + "\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>";
    return TemplateReader::read(xml, nullptr);
}

// These fixtures live outside the test data folder and may be absent, so a caller checks that the
// path exists before loading it.
QString realTemplate(const char *name)
{
    return QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/") + QLatin1StringView(name);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here, taking the rows of a test from the slot with its name plus _data. A new test therefore has
// to be declared here as well as defined, and renaming one of a pair means renaming the other.
class TestTemplate : public QObject
{
    Q_OBJECT

private slots:
    void attributeValues_data();
    void attributeValues();
    void fileEncoding_data();
    void fileEncoding();
    void realTemplateEncoding_data();
    void realTemplateEncoding();
    void colours_data();
    void colours();
    void fonts();
    void displayFormat_data();
    void displayFormat();
    void textSwitches_data();
    void textSwitches();
    void highlight_data();
    void highlight();
    void subreportPage();
    void classDefaults();
    void features();
    void pictures();
    void pictureClaimingHugeSizeIsRefused();
    void unsupportedAndUnknown();
    void lookupIgnoresCase();
    void notATemplate_data();
    void notATemplate();
    void missingFile();
    void damagedFilesNeverCrash();
};

// Each row gives the raw attributes of Memo1 with the text and left edge expected from them. The
// type given to addColumn must be the very type that QFETCH names in the test.
void TestTemplate::attributeValues_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("left");

    QTest::newRow("UTF-8 text, dot decimals") << QByteArray("Text=\"姓名\" Left=\"7.55906\"") << u"姓名"_s << 7.55906;
    // The comma stands for the decimal point here: "18,89765" must be read as 18.89765, whatever
    // the locale of the machine.
    QTest::newRow("raw GBK text, comma decimals")
        << (QByteArray("Text=\"") + encodeGbk(u"超声所见") + "\" Left=\"18,89765\"") << u"超声所见"_s << 18.89765;
    // References are resolved in decimal and in hexadecimal form: &#x4E2D; becomes 中 and
    // &#13;&#10; a real CR LF. Line breaks written this way survive, whereas XML turns a literal
    // line break inside an attribute into a space.
    QTest::newRow("character references and line breaks")
        << QByteArray("Text=\"[db.&#34;name&#34;]&#13;&#10;&#60;b&#62; &amp; &#x4E2D;\" Left=\"-13,5\"")
        << u"[db.\"name\"]\r\n<b> & 中"_s << -13.5;
    QTest::newRow("3.x Memo.Text") << QByteArray("Memo.Text=\"old form\"") << u"old form"_s << 0.0;
    // With no Text, the memo's text is built from the two names as an expression: db and name give
    // [db."name"].
    QTest::newRow("DataField without text")
        << QByteArray("DataSetName=\"db\" DataField=\"name\"") << u"[db.\"name\"]"_s << 0.0;
    // "1,2,3" cannot be read as one number, so Left stays 0 and the template still loads.
    QTest::newRow("damaged number keeps the default") << QByteArray("Text=\"\" Left=\"1,2,3\"") << QString() << 0.0;
}

void TestTemplate::attributeValues()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, text);
    QFETCH(double, left);
    const auto report = oneMemo(attributes);
    QVERIFY(report);
    const ReportObject *memo = report->findObject(u"Memo1");
    // A failed QVERIFY returns from the test, so the pointer is not followed when the lookup finds
    // nothing.
    QVERIFY(memo);
    QCOMPARE(memo->text, text);
    // QCOMPARE compares doubles with a relative tolerance of about one part in 10^12, so a parsed
    // 7.55906 need not match the literal bit for bit.
    QCOMPARE(memo->rect.left(), left);
}

// The rows fix how the encoding is chosen. Without a Version, or with 3.20, one value that is not
// valid UTF-8 makes the whole file GBK; with 4.x and later, each value is judged alone.
void TestTemplate::fileEncoding_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("secondText");

    // D4 AA is 元 in GBK and also valid UTF-8 (a Cyrillic letter).
    const QByteArray yuan = encodeGbk(u"元");
    // The first byte of this value in GBK is BA, which cannot begin a UTF-8 character, so it marks
    // its file as GBK, unlike yuan.
    const QByteArray gbk = encodeGbk(u"合计");
    // The ambiguous value comes first and the telling one second, so the reader cannot settle the
    // encoding from the first value it meets. The next row has them the other way round.
    QTest::newRow("old engine, no Version, a GBK value: GBK throughout")
        << QByteArray() << yuan << gbk << u"元"_s << u"合计"_s;
    QTest::newRow("old engine 3.20, a GBK value: GBK throughout")
        << QByteArray("3.20") << gbk << yuan << u"合计"_s << u"元"_s;
    QTest::newRow("old engine, all valid UTF-8: UTF-8")
        << QByteArray() << QByteArray("Отчёт") << QByteArray("®") << u"Отчёт"_s << u"®"_s;
    // With nothing invalid in the file, D4 AA is read as UTF-8: the bits 10100 and 101010 join to
    // 0x052A. The row records this outcome of the rule, although 元 was encoded.
    QTest::newRow("old engine, GBK that happens to be valid UTF-8 only: UTF-8")
        << QByteArray("3.20") << yuan << QByteArray("x") << QString(QChar(0x052A)) << u"x"_s;
    // The same two values as in the first row, but under 4.8.27 the GBK neighbour no longer
    // affects the first memo, which stays U+052A.
    QTest::newRow("4.x mixed: value by value")
        << QByteArray("4.8.27") << yuan << gbk << QString(QChar(0x052A)) << u"合计"_s;
    QTest::newRow("5.x mixed: value by value")
        << QByteArray("5.4.6") << u"姓名"_s.toUtf8() << gbk << u"姓名"_s << u"合计"_s;
    QTest::newRow("2021 Russian UTF-8") << QByteArray("2021.0.6") << QByteArray("Пациент:") << QByteArray("Отчёт")
                                        << u"Пациент:"_s << u"Отчёт"_s;
}

void TestTemplate::fileEncoding()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const auto report = twoMemos(version, first, second);
    QVERIFY(report);
    // QTEST fetches the expected value itself from the column named by its second argument, so
    // firstText and secondText need no QFETCH.
    QTEST(report->findObject(u"Memo1")->text, "firstText");
    QTEST(report->findObject(u"Memo2")->text, "secondText");
}

void TestTemplate::realTemplateEncoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("text");

    // Each memo gets a row of its own, with its name in the row name, so a failure shows which
    // memo was misread. The expected 元 is the character whose GBK bytes also pass as UTF-8.
    for (const char16_t *memo : {u"Memo52", u"Memo55", u"Memo58", u"Memo61", u"Memo64", u"Memo66"})
        QTest::addRow("bizcenter %s", qPrintable(QString::fromUtf16(memo)))
            << realTemplate("cn-v3__bizcenter_report.fr3") << QString::fromUtf16(memo) << u"元"_s;
    QTest::newRow("Russian 4.8") << realTemplate("ru-hosp__F49MOD.fr3") << u"Memo2"_s << u"Форма 49"_s;
    QTest::newRow("Russian 2021") << realTemplate("ru-clinic__Untitled.fr3") << u"Memo10"_s << u"Отчёт от"_s;
    QTest::newRow("Korean 4.15") << realTemplate("kr-bme__report_total.fr3") << u"Memo2"_s << u"측정결과 종합통계"_s;
    QTest::newRow("Korean 5.1") << realTemplate("kr-bme__report_result_big.fr3") << u"Memo1"_s
                                << u"사회적기업육성사업단"_s;
}

void TestTemplate::realTemplateEncoding()
{
    QFETCH(QString, file);
    QFETCH(QString, memo);
    if (!QFile::exists(file))
        FIXTURE_ABSENT("the real templates are not at hand");
    // The reader's reason is passed to QVERIFY2 below, so a fixture that fails to load says why in
    // the test log.
    QString error;
    const auto report = TemplateReader::load(file, &error);
    QVERIFY2(report, qPrintable(error));
    const ReportObject *o = report->findObject(memo);
    QVERIFY(o);
    QTEST(o->text, "text");
}

// The values are signed decimals in which red is the low byte: 255 is 0x0000FF, pure red, and
// 16711680 is 0xFF0000, pure blue.
void TestTemplate::colours_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("red is the low byte") << QByteArray("255") << QColor(255, 0, 0);
    QTest::newRow("blue") << QByteArray("16711680") << QColor(0, 0, 255);
    // As 32 bits this is 0xFF000008, a system colour index (8) under a marker byte, not an RGB
    // value. The clWindow and clBtnFace rows carry the indexes 5 and 15 in the same way.
    QTest::newRow("clWindowText") << QByteArray("-16777208") << QColor(0, 0, 0);
    QTest::newRow("clWindow") << QByteArray("-16777211") << QColor(255, 255, 255);
    QTest::newRow("clBtnFace classic") << QByteArray("-16777201") << QColor(192, 192, 192);
    // The older marker for the same index: -2147483640 is 0x80000008, and it must give the same
    // black as 0xFF000008.
    QTest::newRow("old clWindowText") << QByteArray("-2147483640") << QColor(0, 0, 0);
    // An invalid QColor stands for "no colour", which differs from black: the tests tell the two
    // apart with isValid or by comparing with QColor().
    QTest::newRow("clNone is transparent") << QByteArray("536870911") << QColor();
}

void TestTemplate::colours()
{
    QFETCH(QByteArray, value);
    QFETCH(QColor, colour);
    const auto report = oneMemo("Color=\"" + value + "\"");
    QVERIFY(report);
    QCOMPARE(report->findObject(u"Memo1")->fill, colour);
}

void TestTemplate::fonts()
{
    // Style 5 is the bits 1 (bold) and 4 (underline) without 2 (italic), which the checks below
    // take apart. Colour 128 is 0x80 in the low byte, hence a red of 128. A negative height gives
    // its size in pixels, so -16 becomes 16.
    const auto report = oneMemo(
        "Font.Height=\"-16\" Font.Style=\"5\" Font.Charset=\"134\" Font.Color=\"128\" Font.Name=\"" + encodeGbk(u"宋体")
        + "\"");
    QVERIFY(report);
    const ReportObject *memo = report->findObject(u"Memo1");
    QCOMPARE(memo->font.family(), u"宋体"_s);
    QCOMPARE(memo->font.pixelSize(), 16); // 12 pt at 96 dpi
    QVERIFY(memo->font.bold());
    QVERIFY(!memo->font.italic());
    QVERIFY(memo->font.underline());
    QCOMPARE(memo->fontColor, QColor(128, 0, 0));
    // A damaged height beyond any int gives the largest font size.
    const auto huge = oneMemo("Font.Height=\"-1e70\"");
    QVERIFY(huge);
    // The value must be limited before it is turned into an int, since converting a double outside
    // the range of int is undefined behaviour in C++.
    QCOMPARE(huge->findObject(u"Memo1")->font.pixelSize(), 1000);
}

// The rows show that kind, format string and separators are read independently: a missing or
// unknown one falls back by itself and leaves the others as written.
void TestTemplate::displayFormat_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<FormatKind>("kind");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("decimalSeparator");
    QTest::addColumn<QString>("thousandSeparator");

    QTest::newRow("none: text") << QByteArray() << FormatKind::Text << QString() << QString() << QString();
    QTest::newRow("numeric with its separators")
        << QByteArray("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\" "
                      "DisplayFormat.DecimalSeparator=\",\" DisplayFormat.ThousandSeparator=\".\"")
        << FormatKind::Numeric << u"%2.2n"_s << u","_s << u"."_s;
    // The kind is matched without regard to case, while the format string must keep the case it
    // was written in.
    QTest::newRow("kind in any letter case")
        << QByteArray("DisplayFormat.Kind=\"FKDATETIME\" DisplayFormat.FormatStr=\"hh:mm:ss\"") << FormatKind::DateTime
        << u"hh:mm:ss"_s << QString() << QString();
    QTest::newRow("boolean") << QByteArray("DisplayFormat.Kind=\"fkBoolean\" DisplayFormat.FormatStr=\"No,Yes\"")
                             << FormatKind::Boolean << u"No,Yes"_s << QString() << QString();
    QTest::newRow("raw GBK format text") << (QByteArray("DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"")
                                             + encodeGbk(u"yyyy 年 mm 月 dd 日") + "\"")
                                         << FormatKind::DateTime << u"yyyy 年 mm 月 dd 日"_s << QString() << QString();
    // The kind alone decides how a value is formatted: "#0.00" is kept as text but does not turn
    // the memo into a numeric one.
    QTest::newRow("FormatStr without a kind stays text")
        << QByteArray("DisplayFormat.FormatStr=\"#0.00\"") << FormatKind::Text << u"#0.00"_s << QString() << QString();
    // A kind the reader does not know falls back to Text and does not make the template
    // unreadable.
    QTest::newRow("unknown kind is text")
        << QByteArray("DisplayFormat.Kind=\"fkCurrency\"") << FormatKind::Text << QString() << QString() << QString();
}

void TestTemplate::displayFormat()
{
    QFETCH(QByteArray, attributes);
    QFETCH(FormatKind, kind);
    QFETCH(QString, formatStr);
    QFETCH(QString, decimalSeparator);
    QFETCH(QString, thousandSeparator);
    const auto report = oneMemo(attributes);
    QVERIFY(report);
    // The reference points into an object owned by report, so report has to stay alive until the
    // last comparison.
    const DisplayFormat &format = report->findObject(u"Memo1")->displayFormat;
    QCOMPARE(format.kind, kind);
    QCOMPARE(format.formatStr, formatStr);
    QCOMPARE(format.decimalSeparator, decimalSeparator);
    QCOMPARE(format.thousandSeparator, thousandSeparator);
}

void TestTemplate::textSwitches_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<bool>("allowHtmlTags");
    QTest::addColumn<bool>("autoWidth");

    QTest::newRow("absent: off") << QByteArray() << false << false;
    QTest::newRow("True") << QByteArray("AllowHTMLTags=\"True\" AutoWidth=\"True\"") << true << true;
    QTest::newRow("letter case ignored") << QByteArray("AllowHTMLTags=\"true\" AutoWidth=\"TRUE\"") << true << true;
    QTest::newRow("False") << QByteArray("AllowHTMLTags=\"False\" AutoWidth=\"False\"") << false << false;
    // Neither "1" nor "yes" switches anything on: the word True, in any letter case, is what
    // counts in these rows.
    QTest::newRow("only True counts") << QByteArray("AllowHTMLTags=\"1\" AutoWidth=\"yes\"") << false << false;
}

void TestTemplate::textSwitches()
{
    QFETCH(QByteArray, attributes);
    QFETCH(bool, allowHtmlTags);
    QFETCH(bool, autoWidth);
    const auto report = oneMemo(attributes);
    QVERIFY(report);
    const ReportObject *memo = report->findObject(u"Memo1");
    QCOMPARE(memo->allowHtmlTags, allowHtmlTags);
    QCOMPARE(memo->autoWidth, autoWidth);
}

// The fills column keeps apart two cases that share the same QColor(): no fill of its own, where
// the memo's shows, and a fill that is set but transparent. The font columns hold the result after
// the highlight is laid over the memo's font, not the highlight's own attributes.
void TestTemplate::highlight_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("fills");
    QTest::addColumn<QColor>("fill");
    // the memo's font (13 px Arial, black) under the highlight
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("fontColor");

    const QColor black(Qt::black);
    QTest::newRow("none") << QByteArray() << QString() << false << QColor() << u"Arial"_s << 13 << false << black;
    // The condition is stored with its references resolved, so &#60;Line#&#62; is compared as
    // <Line#>. Colour 16777215 is 0xFFFFFF, white; the font attributes not given stay Arial at 13
    // px.
    QTest::newRow("zebra rows") << QByteArray("Highlight.Condition=\"&#60;Line#&#62; mod 2\" Highlight.Color=\"255\" "
                                              "Highlight.Font.Color=\"16777215\"")
                                << u"<Line#> mod 2"_s << true << QColor(Qt::red) << u"Arial"_s << 13 << false
                                << QColor(Qt::white);
    // All four font attributes replace the memo's: height -17 gives 17 px, style 1 is bold, and
    // 16711680 is 0xFF0000, blue. No Highlight.Color is given, so no fill is set.
    QTest::newRow("the whole font") << QByteArray(
        "Highlight.Condition=\"Value = 0\" Highlight.Font.Name=\"Tahoma\" Highlight.Font.Height=\"-17\" "
        "Highlight.Font.Style=\"1\" Highlight.Font.Color=\"16711680\"")
                                    << u"Value = 0"_s << false << QColor() << u"Tahoma"_s << 17 << true
                                    << QColor(Qt::blue);
    QTest::newRow("clNone fill is transparent")
        << QByteArray("Highlight.Condition=\"Value = 0\" Highlight.Color=\"536870911\"") << u"Value = 0"_s << true
        << QColor() << u"Arial"_s << 13 << false << black;
    // "red" is not a number, so the fill stays unset, not transparent: the memo keeps its own
    // background.
    QTest::newRow("damaged fill leaves the memo's")
        << QByteArray("Highlight.Condition=\"Value = 0\" Highlight.Color=\"red\"") << u"Value = 0"_s << false
        << QColor() << u"Arial"_s << 13 << false << black;
    // The memo's font is red here, so the black result shows that the highlight did replace the
    // colour and did not just leave it alone.
    QTest::newRow("clNone font colour is black")
        << QByteArray("Font.Color=\"255\" Highlight.Condition=\"Value = 0\" Highlight.Font.Color=\"536870911\"")
        << u"Value = 0"_s << false << QColor() << u"Arial"_s << 13 << false << black;
    // Font attributes without the Highlight prefix belong to the memo: the condition stays empty,
    // and the bold red font comes through appliedTo unchanged.
    QTest::newRow("the memo's own font is no highlight")
        << QByteArray("Font.Style=\"1\" Font.Color=\"255\"") << QString() << false << QColor() << u"Arial"_s << 13
        << true << QColor(Qt::red);
}

void TestTemplate::highlight()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, condition);
    QFETCH(bool, fills);
    QFETCH(QColor, fill);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, fontColor);
    const auto report = oneMemo(attributes);
    QVERIFY(report);
    const ReportObject *memo = report->findObject(u"Memo1");
    const Highlight &h = memo->highlight;
    QCOMPARE(h.condition, condition);
    QCOMPARE(h.fill.has_value(), fills);
    // The optional may be dereferenced only when it holds a value, hence the condition; its
    // presence was compared just above.
    if (fills)
        QCOMPARE(*h.fill, fill);
    // appliedTo returns the font but changes the colour through the pointer, so color must start
    // as the memo's own. Otherwise a highlight without a font colour would leave a wrong one to
    // compare.
    QColor color = memo->fontColor;
    const QFont font = h.font.appliedTo(memo->font, &color);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(color, fontColor);
}

void TestTemplate::subreportPage()
{
    QString error;
    const auto report = TemplateReader::load(dataFile("subreport.fr3"), &error);
    QVERIFY2(report, qPrintable(error));
    const ReportObject *subreport = report->findObject(u"Subreport1");
    QVERIFY(subreport);
    QCOMPARE(subreport->kind, ObjectKind::Subreport);
    QCOMPARE(subreport->subreportPage, u"Page2"_s);
    // A page used by a subreport is recorded by name in the report as well as in the object that
    // refers to it.
    QCOMPARE(report->subreportPages, QStringList{u"Page2"_s}); // not printed on its own
}

// Only Text is given, so every value checked here is what the reader supplies when an attribute is
// absent. Templates that leave these attributes out depend on them, and changing one changes how
// they look.
void TestTemplate::classDefaults()
{
    const auto report = oneMemo("Text=\"x\"");
    QVERIFY(report);
    const ReportObject *memo = report->findObject(u"Memo1");
    QCOMPARE(memo->hAlign, HAlign::Left);
    QCOMPARE(memo->vAlign, VAlign::Top);
    QVERIFY(memo->wordWrap);
    QCOMPARE(memo->gapX, 2.0);
    QCOMPARE(memo->gapY, 1.0);
    QCOMPARE(memo->lineSpacing, 2.0);
    QCOMPARE(memo->stretchMode, StretchMode::DontStretch);
    QCOMPARE(memo->shiftMode, ShiftMode::Always);
    QCOMPARE(memo->expressionDelimiters, u"[,]"_s);
    QCOMPARE(memo->frame.lines, 0);
    QVERIFY(!memo->fill.isValid());
    QVERIFY(report->options.collate);
    QVERIFY(!report->options.doublePass);
    QCOMPARE(report->options.outlineWidth, 120);
}

void TestTemplate::features()
{
    QString error;
    const auto report = TemplateReader::load(dataFile("features.fr3"), &error);
    QVERIFY2(report, qPrintable(error));
    QCOMPARE(report->options.printer, u"预设"_s);
    // The data-set and variable lists sit in the root's binary PropData.
    QCOMPARE(report->dataSets.size(), 1);
    // The size check above returns from the test on a mismatch, so the index here is in range. The
    // same holds for the lists of variables, pages and objects below.
    QCOMPARE(report->dataSets[0].component, u"DM.dbDataset"_s);
    QCOMPARE(report->dataSets[0].name, u"db"_s);
    QCOMPARE(report->variables.size(), 2);
    // A category is an entry in the same list as the variables, so the size of 2 counts this one
    // and Hospital.
    QVERIFY(report->variables[0].category);
    QCOMPARE(report->variables[1].name, u"Hospital"_s);
    // The value keeps its single quotes: it is stored as an expression, not as the finished text.
    QCOMPARE(report->variables[1].value, u"'第一医院'"_s);

    QCOMPARE(report->pages.size(), size_t(1)); // the dialog page is not printed
    const TemplatePage &page = *report->pages[0];
    QCOMPARE(page.paperWidth, 210.0);
    QCOMPARE(page.leftMargin, 10.0);
    QCOMPARE(page.bands.size(), size_t(5));
    QCOMPARE(page.objects.size(), size_t(1));
    QCOMPARE(page.objects[0]->name, u"OnPage"_s);

    const Band *master = report->findBand(u"MasterData1");
    QVERIFY(master);
    QCOMPARE(master->kind, BandKind::MasterData);
    QCOMPARE(master->dataSetName, u"db"_s); // the component named by DataSet, mapped to its user name
    QCOMPARE(master->rect.width(), 718.1107);

    const ReportObject *title = report->findObject(u"Title");
    QCOMPARE(title->text, u"超声检查报告单"_s);
    QCOMPARE(title->font.family(), u"黑体"_s);
    QCOMPARE(title->fontColor, QColor(Qt::red));
    QCOMPARE(title->hAlign, HAlign::Center);

    const ReportObject *frame = report->findObject(u"hostname");
    QCOMPARE(frame->frame.lines, 15);
    QCOMPARE(frame->frame.width, 2.0);
    QCOMPARE(frame->frame.color, QColor(Qt::blue));

    const ReportObject *rich = report->findObject(u"Rich1");
    QCOMPARE(rich->kind, ObjectKind::Rich);
    QVERIFY(rich->rtf.startsWith("{\\rtf1"));
    QVERIFY(rich->rtf.endsWith("}")); // the stream's CR LF and NUL are gone

    QCOMPARE(report->findObject(u"Gradient1")->kind, ObjectKind::Gradient);
    QCOMPARE(report->findObject(u"Shape1")->shape, ShapeKind::Ellipse);
    QCOMPARE(report->findObject(u"Line1")->kind, ObjectKind::Line);
}

// The three pictures reach the reader in different wrappings, yet each must decode to 32 x 16
// pixels. The sampled point (24, 8) lies in the right half, half-way down and well away from the
// edges.
void TestTemplate::pictures()
{
    QString error;
    const auto report = TemplateReader::load(dataFile("features.fr3"), &error);
    QVERIFY2(report, qPrintable(error));
    // TBitmap and TJPEGImage write their size first, TdxSmartImage writes the file directly.
    const QImage bmp = report->findObject(u"Picture1")->picture.image();
    const QImage png = report->findObject(u"Picture2")->picture.image();
    const QImage jpg = report->findObject(u"Picture3")->picture.image();
    QCOMPARE(bmp.size(), QSize(32, 16));
    QCOMPARE(png.size(), QSize(32, 16));
    QCOMPARE(jpg.size(), QSize(32, 16));
    QCOMPARE(bmp.pixelColor(24, 8), QColor(Qt::red));
    QCOMPARE(png.pixelColor(24, 8), QColor(Qt::green));
    // JPEG is lossy, so the colour is not compared exactly: a blue of 248 to 255 passes.
    QVERIFY(qAbs(jpg.pixelColor(24, 8).blue() - 255) < 8);
    QVERIFY(!report->findObject(u"Picture3")->keepAspectRatio);
    QVERIFY(report->findObject(u"logo")->picture.isNull()); // left for the filling
    // A metafile draws nothing and is listed, not fatal.
    QVERIFY(report->findObject(u"Metafile1")->picture.isNull());
    QVERIFY2(report->errors.filter(u"Metafile1"_s).size() == 1, qPrintable(report->errors.join(u'\n')));
}

void TestTemplate::unsupportedAndUnknown()
{
    QString error;
    const auto report = TemplateReader::load(dataFile("features.fr3"), &error);
    QVERIFY2(report, qPrintable(error));
    for (const char16_t *name : {u"Chart1", u"Cross1", u"Ole1"}) {
        const QString n = QString::fromUtf16(name);
        // filter keeps the messages that contain the name, so this asks for exactly one message
        // per object: neither silence nor a repeat.
        QCOMPARE(report->errors.filter(n).size(), 1);
    }
    // A database component is a data source the host stands in for, not an error.
    QCOMPARE(report->errors.filter(u"Query1"_s).size(), 0);
    // The fixture's name is spelt Query1; the lower-case lookup shows that data components are
    // found without regard to case too.
    QVERIFY(report->isDataComponent(u"query1"_s));
    QCOMPARE(report->findObject(u"Chart1")->kind, ObjectKind::Unsupported);
    // A barcode view keeps its attributes, the unknown ones too, silently.
    const ReportObject *barcode = report->findObject(u"BarCode1");
    QVERIFY(barcode);
    QCOMPARE(barcode->kind, ObjectKind::Barcode);
    QCOMPARE(barcode->barcode.expression, u"x"_s);
    QCOMPARE(barcode->attributes.value(u"FutureProperty"_s), u"1"_s);
    QCOMPARE(barcode->className, u"TfrxBarCodeView"_s);
    QCOMPARE(barcode->rect, QRectF(600, 0, 100, 50));
    QCOMPARE(report->errors.filter(u"BarCode1"_s).size(), 0);
}

void TestTemplate::lookupIgnoresCase()
{
    QString error;
    const auto report = TemplateReader::load(dataFile("features.fr3"), &error);
    QVERIFY(report);
    // Two pointers are compared, so this asks for the very same object and not merely an equal
    // one.
    QCOMPARE(report->findObject(u"HOSTNAME"), report->findObject(u"hostname"));
    QVERIFY(report->findObject(u"picture1"));
    QVERIFY(report->findObject(u"rich1"));
    QVERIFY(!report->findObject(u"Picture9"));
    ReportObject *memo = report->findObject(u"HostName");
    // The change is seen through a second lookup because findObject hands out the report's own
    // object, not a copy. A caller that sets a text this way changes what is printed.
    memo->setText(u"第一医院"_s);
    QCOMPARE(report->findObject(u"hostname")->text, u"第一医院"_s);
}

void TestTemplate::notATemplate_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
    // The length is given explicitly because the fifth byte is zero: without it the QByteArray
    // would end there, after four bytes.
    QTest::newRow("a JPEG") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    // The input ends inside an attribute value, after a valid root, so recognising the root
    // element alone is not enough to accept a template.
    QTest::newRow("cut off") << QByteArray("<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMemoView Text=\"abc");
    QTest::newRow("mismatched end") << QByteArray("<TfrxReport><TfrxReportPage></TfrxMemoView></TfrxReport>");
}

void TestTemplate::notATemplate()
{
    QFETCH(QByteArray, bytes);
    QString error;
    QVERIFY(!TemplateReader::read(bytes, &error));
    // Just the start of the message is fixed, which leaves room for a reason after it that differs
    // from row to row.
    QVERIFY2(error.startsWith(u"不是报表模板"), qPrintable(error));
}

void TestTemplate::missingFile()
{
    QString error;
    QVERIFY(!TemplateReader::load(dataFile("no-such.fr3"), &error));
    // The message must name the file, so that a user can tell which template is missing.
    QVERIFY(error.contains(u"no-such.fr3"));
}

void TestTemplate::damagedFilesNeverCrash()
{
    QFile file(dataFile("features.fr3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // Cut at many places (inside PropData hex, inside attributes, between elements) and with
    // bytes overwritten: each read gives a template or an error, never a crash.
    int read = 0;
    // The first cut is empty input; the step of 97 bytes then lets the cuts fall at varied places
    // without trying each length.
    for (qsizetype cut = 0; cut < good.size(); cut += 97) {
        QString error;
        // The comparison adds 1 for each template obtained, and the temporary template is freed at
        // the end of the statement.
        read += TemplateReader::read(good.left(cut), &error) != nullptr;
    }
    // A fixed seed gives the same damage on each run, so a failure can be reproduced.
    QRandomGenerator random(5170264);
    for (int round = 0; round < 300; ++round) {
        // Each round starts again from the intact bytes, so damage does not pile up. Writing to
        // the copy detaches it from good, which stays as it was.
        QByteArray bad = good;
        for (int k = 0; k < 8; ++k)
            bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
        QString error;
        if (auto report = TemplateReader::read(bad, &error))
            ++read;
        else
            QVERIFY(!error.isEmpty());
    }
    // Some damaged inputs must still give a template; if all were refused, the loops would say
    // little about the code behind the first checks.
    QVERIFY(read > 0);
}

// A picture kept in a template that claims 60,000 x 60,000 pixels is refused
// before anything is allocated, with the reason.
void TestTemplate::pictureClaimingHugeSizeIsRefused()
{
    // A real, small JPEG is made first and only its header is altered later, so the claimed size
    // is the one thing wrong with it.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    QString problem;
    // The untouched bytes must decode, which shows that the refusal below comes from the altered
    // size and not from the encoding or a lacking JPEG plugin.
    QVERIFY(!decodePictureBytes(bytes, &problem).isNull());
    // FF C0 opens the JPEG frame header. Two bytes of marker, two of length and one of precision
    // precede the height and width, hence the offset 5 and the 4 bytes replaced. EA60 is 60,000;
    // at 4 bytes a pixel the image would need 14.4 billion bytes, far above the limit of 256 MB.
    bytes.replace(bytes.indexOf("\xFF\xC0") + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
    QVERIFY(decodePictureBytes(bytes, &problem).isNull());
    QCOMPARE(problem, QStringLiteral("图片尺寸过大（60000 × 60000 像素），超过 256 MB 的解码上限"));
}

// This main creates a QCoreApplication, so the tests need no display. The moc output is included
// after it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestTemplate)
#include "tst_template.moc"
