// The drawing faults that real templates showed, each on a small template written
// here, then on the real template that showed it (from the shared fixtures):
// script events that no export raises, text clipped at its frame, Frame.Style,
// aggregates over a band that printed nothing, FireMonkey colours, vertical bands.
#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "support/sharedfixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// A script as the designer stores it in ScriptText.Text.
QByteArray scriptAttribute(const QByteArray &lines)
{
    QByteArray text = lines;
    text.replace("\n", "&#13;&#10;").replace("<", "&#60;").replace(">", "&#62;").replace("\"", "&#34;");
    return " ScriptText.Text=\"" + text + "\"";
}

// One A4 page without margins holding `bands`; `root` adds attributes to TfrxReport.
std::unique_ptr<ReportTemplate> pageWith(const QByteArray &bands, const QByteArray &root = {})
{
    return readTemplate(R"(<?xml version="1.0" encoding="utf-8"?>)"
                        "\n<TfrxReport Version=\"4.8.27\""
                        + root
                        + R"(><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="0" )"
                          R"(RightMargin="0" TopMargin="0" BottomMargin="0">)"
                        + bands + "</TfrxReportPage></TfrxReport>");
}

PreparedReport prepared(ReportTemplate &t, const DataProvider *data = nullptr)
{
    return Preparer(t, data).prepare();
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 160;
}

// The dark pixels of the image in the rectangle (image pixels).
int darkIn(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isDark(image.pixel(x, y));
    return n;
}

// The most runs of dark pixels down one of the columns x0 … x0 + 40, from y0 to y1
// (a dashed line has columns that miss it).
int darkRunsDown(const QImage &image, int x0, int y0, int y1)
{
    int most = 0;
    for (int x = x0; x <= x0 + 40; ++x) {
        int runs = 0;
        bool inRun = false;
        for (int y = y0; y <= y1; ++y) {
            const bool dark = isDark(image.pixel(x, y));
            runs += dark && !inRun;
            inRun = dark;
        }
        most = std::max(most, runs);
    }
    return most;
}

QString sharedFixture(const char *name)
{
    return QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/") + QLatin1StringView(name);
}

std::unique_ptr<ReportTemplate> loadShared(const char *name)
{
    QString error;
    auto t = TemplateReader::load(sharedFixture(name), &error);
    if (!t)
        qWarning("%s: %s", name, qPrintable(error));
    return t;
}

// Every data set the template names, each with one row whose fields are all NULL.
class NullRows : public DataProvider
{
public:
    explicit NullRows(QStringList sets) : m_sets(std::move(sets)) {}
    bool hasDataSet(const QString &s) const override { return m_sets.contains(s, Qt::CaseInsensitive); }
    bool hasField(const QString &s, const QString &) const override { return hasDataSet(s); }
    QVariant value(const QString &, const QString &) const override { return {}; }

private:
    QStringList m_sets;
};

} // namespace

class TestDrawingFaults : public QObject
{
    Q_OBJECT

private slots:
    void scriptEvents_data();
    void scriptEvents();
    void textInsideItsFrame_data();
    void textInsideItsFrame();
    void frameStyles_data();
    void frameStyles();
    void aggregatesOverBands_data();
    void aggregatesOverBands();
    void fireMonkeyColours_data();
    void fireMonkeyColours();
    void verticalBandsAcross();

    void realTemplates();
};

void TestDrawingFaults::scriptEvents_data()
{
    QTest::addColumn<QByteArray>("root");  // attributes of the report
    QTest::addColumn<QByteArray>("memo");  // attributes of Memo1
    QTest::addColumn<QString>("expected"); // an error the list holds, or empty for none
    QTest::addColumn<QString>("unwanted"); // what no error may name
    QTest::newRow("preview click") << QByteArray() << QByteArray(R"( OnPreviewClick="Handler")") << QString()
                                   << u"OnPreviewClick"_s;
    QTest::newRow("preview double click")
        << QByteArray() << QByteArray(R"( OnPreviewDblClick="Handler")") << QString() << u"OnPreviewDblClick"_s;
    QTest::newRow("click") << QByteArray() << QByteArray(R"( OnClick="Handler")") << QString() << u"OnClick"_s;
    QTest::newRow("mouse enter and leave")
        << QByteArray() << QByteArray(R"( OnMouseEnter="Handler" OnMouseLeave="Handler")") << QString() << u"OnMouse"_s;
    QTest::newRow("report printed from the preview")
        << QByteArray(R"( OnReportPrint="Handler")") << QByteArray() << QString() << u"OnReportPrint"_s;
    // One that an export can raise but this program does not run is told.
    QTest::newRow("an event not run") << QByteArray() << QByteArray(R"( OnAfterCalcHeight="Handler")")
                                      << u"本程序不运行这些脚本事件: Memo1.OnAfterCalcHeight"_s << QString();
    // A handler the script lacks is told the same way for every element: the report prints.
    QTest::newRow("missing OnStartReport")
        << QByteArray(R"( OnStartReport="rAllOnStartReport")") << QByteArray()
        << u"脚本中没有 Report.OnStartReport 的过程 rAllOnStartReport"_s << u"不运行"_s;
    QTest::newRow("missing OnBeforePrint") << QByteArray() << QByteArray(R"( OnBeforePrint="Memo1Before")")
                                           << u"脚本中没有 Memo1.OnBeforePrint 的过程 Memo1Before"_s << u"不运行"_s;
}

void TestDrawingFaults::scriptEvents()
{
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, memo);
    QFETCH(QString, expected);
    QFETCH(QString, unwanted);
    // A main block that runs, so that the script is active whatever its handlers.
    const QByteArray script = scriptAttribute(
        "var x: Integer;\n\nprocedure Handler(Sender: TfrxComponent);\nbegin\nend;\n\n"
        "begin\n  x := 1;\nend.");
    auto t = pageWith(R"(<TfrxReportTitle Name="Title1" Top="0" Width="793" Height="100">)"
                      R"(<TfrxMemoView Name="Memo1" Width="200" Height="20" Text="printed")"
                          + memo + "/></TfrxReportTitle>",
                      script + root);
    QVERIFY(t);
    const PreparedReport r = prepared(*t);
    QCOMPARE(r.pageCount(), 1);
    QVERIFY(findItem(r, u"Memo1"_s).item);
    if (expected.isEmpty())
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u" | "_s)));
    else
        QVERIFY2(r.errors.contains(expected), qPrintable(r.errors.join(u" | "_s)));
    if (!unwanted.isEmpty())
        QVERIFY2(r.errors.filter(unwanted).isEmpty(), qPrintable(r.errors.join(u" | "_s)));
}

void TestDrawingFaults::textInsideItsFrame_data()
{
    QTest::addColumn<QByteArray>("valign");
    QTest::addColumn<int>("frame"); // Frame.Typ
    QTest::newRow("top, framed") << QByteArray("vaTop") << 15;
    QTest::newRow("centre, framed") << QByteArray("vaCenter") << 15;
    QTest::newRow("bottom, framed") << QByteArray("vaBottom") << 15;
    QTest::newRow("bottom, only a top line") << QByteArray("vaBottom") << 4;
    QTest::newRow("top, only a bottom line") << QByteArray("vaTop") << 8;
}

// Ten lines in a box of two and a half: whatever the alignment, no glyph crosses a
// line of the frame (kr-bme__report_result_big2 page 2 had a bottom-aligned text run up
// over its frame and the text above it).
void TestDrawingFaults::textInsideItsFrame()
{
    QFETCH(QByteArray, valign);
    QFETCH(int, frame);
    const QByteArray lines = "MMMM&#13;&#10;MMMM&#13;&#10;MMMM&#13;&#10;MMMM&#13;&#10;MMMM&#13;&#10;MMMM&#13;&#10;"
                             "MMMM&#13;&#10;MMMM&#13;&#10;MMMM&#13;&#10;MMMM";
    auto t = pageWith(R"(<TfrxReportTitle Name="Title1" Top="0" Width="793" Height="400">)"
                      R"(<TfrxMemoView Name="Memo1" Left="100" Top="150" Width="120" Height="40" WordWrap="False" )"
                      R"(Font.Name="Arial" Font.Height="-13" Frame.Typ=")"
                      + QByteArray::number(frame) + R"(" VAlign=")" + valign + R"(" Text=")" + lines
                      + R"("/></TfrxReportTitle>)");
    QVERIFY(t);
    const PreparedReport r = prepared(*t);
    const Found memo = findItem(r, u"Memo1"_s);
    QVERIFY(memo.item);
    QCOMPARE(memo.item->lines.size(), 10);
    const QImage image = r.renderPage(0, 192); // 2 image pixels a page pixel
    const QRect box(200, 300, 240, 80);
    const int outsideWidth = 240 - 8; // the text's columns, clear of the frame's side lines
    if (frame & FrameStyle::Top)
        QCOMPARE(darkIn(image, QRect(box.left() + 4, 0, outsideWidth, box.top() - 3)), 0);
    if (frame & FrameStyle::Bottom)
        QCOMPARE(darkIn(image, QRect(box.left() + 4, box.bottom() + 4, outsideWidth, 500)), 0);
    // Where no line of the frame is, a line half inside may show whole, never more.
    const int lineHeight = qCeil(memo.item->lineHeight * 2);
    QCOMPARE(darkIn(image, QRect(box.left() + 4, 0, outsideWidth, box.top() - lineHeight - 2)), 0);
    QCOMPARE(darkIn(image, QRect(box.left() + 4, box.bottom() + lineHeight + 2, outsideWidth, 500)), 0);
    QVERIFY(darkIn(image, box.adjusted(4, 4, -4, -4)) > 0); // and the text is there
}

void TestDrawingFaults::frameStyles_data()
{
    QTest::addColumn<QByteArray>("object"); // a line at y 100 from x 50 to 350, or a memo whose bottom is there
    QTest::addColumn<int>("items");         // what the preparation makes of it
    QTest::addColumn<int>("runsDown");      // dark runs down its middle
    QTest::addColumn<double>("minShare");   // of the line's length that is dark
    QTest::addColumn<double>("maxShare");
    const QByteArray line =
        R"(<TfrxLineView Name="Obj" Left="50" Top="100" Width="300" Height="0" Frame.Typ="4" Frame.Width="3")";
    const QByteArray memo =
        R"(<TfrxMemoView Name="Obj" Left="50" Top="60" Width="300" Height="40" Frame.Typ="8" Frame.Width="3")";
    QTest::newRow("line solid") << line + "/>" << 1 << 1 << 0.98 << 1.0;
    QTest::newRow("line dash") << line + R"( Frame.Style="fsDash"/>)" << 1 << 1 << 0.5 << 0.9;
    QTest::newRow("line dot") << line + R"( Frame.Style="fsDot"/>)" << 1 << 1 << 0.2 << 0.6;
    QTest::newRow("line double") << line + R"( Frame.Style="fsDouble"/>)" << 2 << 2 << 0.98 << 1.0;
    QTest::newRow("memo bottom double") << memo + R"( Frame.Style="fsDouble"/>)" << 1 << 2 << 0.98 << 1.0;
    QTest::newRow("memo bottom dash") << memo + R"( Frame.Style="fsDash"/>)" << 1 << 1 << 0.5 << 0.9;
}

// cn-v3__driving_cyzgzda has a double line under its title that printed single.
void TestDrawingFaults::frameStyles()
{
    QFETCH(QByteArray, object);
    QFETCH(int, items);
    QFETCH(int, runsDown);
    QFETCH(double, minShare);
    QFETCH(double, maxShare);
    auto t = pageWith(R"(<TfrxReportTitle Name="Title1" Top="0" Width="793" Height="200">)" + object
                      + "</TfrxReportTitle>");
    QVERIFY(t);
    const PreparedReport r = prepared(*t);
    QCOMPARE(allOf(r, u"Obj"_s).size(), items);
    const QImage image = r.renderPage(0, 192);
    QCOMPARE(darkRunsDown(image, 400, 180, 220), runsDown);
    // Along the line (the outer one of a double line): dashes and dots leave gaps.
    int darkest = 180;
    for (int y = 180; y <= 220; ++y)
        if (darkIn(image, QRect(100, y, 600, 1)) > darkIn(image, QRect(100, darkest, 600, 1)))
            darkest = y;
    const double share = darkIn(image, QRect(100, darkest, 600, 1)) / 600.0;
    QVERIFY2(share >= minShare && share <= maxShare, qPrintable(QString::number(share)));
}

void TestDrawingFaults::aggregatesOverBands_data()
{
    QTest::addColumn<QByteArray>("band");  // attributes of MasterData1
    QTest::addColumn<QByteArray>("total"); // the summary's expression
    QTest::addColumn<QString>("expected");
    const QByteArray none = R"(DataSet="Countries" DataSetName="Country")"; // no such data set here
    QTest::newRow("COUNT, no rows") << none << QByteArray("COUNT(MasterData1)") << u"0"_s;
    QTest::newRow("SUM, no rows") << none << QByteArray("SUM(&#60;db.&#34;n&#34;&#62;, MasterData1)") << u"0"_s;
    QTest::newRow("AVG, no rows") << none << QByteArray("AVG(&#60;db.&#34;n&#34;&#62;, MasterData1)") << u"0"_s;
    QTest::newRow("MAX, no rows") << none << QByteArray("MAX(&#60;db.&#34;n&#34;&#62;, MasterData1)") << u"0"_s;
    QTest::newRow("COUNT, RowCount 0") << QByteArray(R"(RowCount="0")") << QByteArray("COUNT(MasterData1)") << u"0"_s;
    QTest::newRow("COUNT, hidden") << QByteArray(R"(DataSetName="db" Visible="False")")
                                   << QByteArray("COUNT(MasterData1)") << u"0"_s;
    QTest::newRow("COUNT, RowCount 3") << QByteArray(R"(RowCount="3")") << QByteArray("COUNT(MasterData1)") << u"3"_s;
    QTest::newRow("COUNT, one row") << QByteArray(R"(DataSetName="db")") << QByteArray("COUNT(MasterData1)") << u"1"_s;
    QTest::newRow("SUM, one row") << QByteArray(R"(DataSetName="db")")
                                  << QByteArray("SUM(&#60;db.&#34;n&#34;&#62;, MasterData1)") << u"5"_s;
}

// demo__24 counts its countries with COUNT(MasterData1): 1 where the band printed no row.
void TestDrawingFaults::aggregatesOverBands()
{
    QFETCH(QByteArray, band);
    QFETCH(QByteArray, total);
    QFETCH(QString, expected);
    auto t = pageWith(R"(<TfrxMasterData Name="MasterData1" Top="20" Width="793" Height="20" )" + band
                      + R"(><TfrxMemoView Name="Row" Width="100" Height="20" Text="row"/></TfrxMasterData>)"
                        R"(<TfrxReportSummary Name="Summary1" Top="60" Width="793" Height="20">)"
                        R"(<TfrxMemoView Name="Total" Width="200" Height="20" Text="[)"
                      + total + R"(]"/></TfrxReportSummary>)");
    QVERIFY(t);
    MapDataProvider data;
    data.setValue(u"db"_s, u"n"_s, 5);
    const PreparedReport r = prepared(*t, &data);
    const Found found = findItem(r, u"Total"_s);
    QVERIFY(found.item);
    QCOMPARE(found.item->lines.join(QString()), expected);
}

void TestDrawingFaults::fireMonkeyColours_data()
{
    QTest::addColumn<bool>("fmx"); // ReportOptions.IsFMXReport="True"
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text"); // the memo's text colour
    QTest::addColumn<QString>("fill"); // the memo's fill with Color = value; "none" = transparent
    QTest::newRow("FMX opaque black") << true << QByteArray("-16777216") << u"#000000"_s << u"#000000"_s;
    QTest::newRow("FMX navy") << true << QByteArray("-16777088") << u"#000080"_s << u"#000080"_s;
    QTest::newRow("FMX silver") << true << QByteArray("-4144960") << u"#c0c0c0"_s << u"#c0c0c0"_s;
    QTest::newRow("FMX white") << true << QByteArray("-1") << u"#ffffff"_s << u"#ffffff"_s;
    QTest::newRow("FMX alpha 0") << true << QByteArray("16777215") << u"#000000"_s << u"none"_s;
    // The same values in a Windows template are TColor system colours and BGR.
    QTest::newRow("TColor clScrollBar") << false << QByteArray("-16777216") << u"#c0c0c0"_s << u"#c0c0c0"_s;
    QTest::newRow("TColor clWindowText") << false << QByteArray("-16777208") << u"#000000"_s << u"#000000"_s;
    QTest::newRow("TColor navy") << false << QByteArray("8388608") << u"#000080"_s << u"#000080"_s;
    QTest::newRow("TColor white") << false << QByteArray("16777215") << u"#ffffff"_s << u"#ffffff"_s;
}

// fmx__base_portrait printed pale grey where black, black where navy.
void TestDrawingFaults::fireMonkeyColours()
{
    QFETCH(bool, fmx);
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QFETCH(QString, fill);
    auto t = pageWith(R"(<TfrxReportTitle Name="Title1" Top="0" Width="793" Height="100">)"
                      R"(<TfrxMemoView Name="Ink" Width="200" Height="20" Font.Color=")"
                          + value
                          + R"(" Text="x"/>)"
                            R"(<TfrxMemoView Name="Paint" Top="30" Width="200" Height="20" Color=")"
                          + value + R"(" Text="x"/></TfrxReportTitle>)",
                      fmx ? R"( ReportOptions.IsFMXReport="True")" : "");
    QVERIFY(t);
    const PreparedReport r = prepared(*t);
    QVERIFY(findItem(r, u"Ink"_s).item && findItem(r, u"Paint"_s).item);
    QCOMPARE(findItem(r, u"Ink"_s).item->color.name(), text);
    const QColor paint = findItem(r, u"Paint"_s).item->fill;
    QCOMPARE(paint.isValid() ? paint.name() : u"none"_s, fill);
}

// A band over a vertical band repeats the objects of the vertical band's column once
// per record of it, from the left, with the vertical band's events before each; the
// objects outside the column stay where they are (demo__72's calendar: 7 days across
// each week, where one column printed, misplaced).
void TestDrawingFaults::verticalBandsAcross()
{
    const QByteArray script = scriptAttribute("var n: Integer;\n\nprocedure DaysOnBeforePrint(Sender: TfrxComponent);\n"
                                              "begin\n  n := n + 1;\nend;\n\nbegin\n  n := 0;\nend.");
    auto t = pageWith(R"(<TfrxMasterData Name="Weeks" Top="20" Width="793" Height="20" RowCount="2">)"
                      R"(<TfrxMemoView Name="Day" Left="300" Width="30" Height="20" Text="[n]"/>)"
                      R"(<TfrxMemoView Name="Label" Left="500" Width="100" Height="20" Text="week"/></TfrxMasterData>)"
                      R"(<TfrxMasterData Name="Days" Left="300" Top="0" Width="30" Height="900" Vertical="True" )"
                      R"(RowCount="3" OnBeforePrint="DaysOnBeforePrint"/>)",
                      script);
    QVERIFY(t);
    const PreparedReport r = prepared(*t);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u" | "_s)));
    const QList<Found> days = allOf(r, u"Day"_s);
    QCOMPARE(days.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const PreparedItem &day = *days[i].item;
        QCOMPARE(day.lines.join(QString()), QString::number(i + 1));
        QCOMPARE(day.rect.left(), 30.0 * (i % 3));
        QCOMPARE(day.rect.top(), 20.0 * (i / 3));
    }
    const QList<Found> labels = allOf(r, u"Label"_s);
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[0].item->rect.left(), 500.0);
}

// The real templates that showed the faults, prepared over rows of NULLs.
void TestDrawingFaults::realTemplates()
{
    if (!QFile::exists(sharedFixture("demo__72.fr3")))
        FIXTURE_ABSENT("the real templates are not at hand");
    for (const char *name : {"ru-hosp__Address_Leaf_Ar_A6.fr3", "ru-hosp__ListkiUb.fr3"}) {
        auto t = loadShared(name);
        QVERIFY(t);
        const PreparedReport r = prepared(*t, nullptr);
        QVERIFY(r.pageCount() > 0);
        QVERIFY2(r.errors == QStringList{u"脚本中没有 Report.OnStartReport 的过程 rAllOnStartReport"_s},
                 qPrintable(r.errors.join(u" | "_s)));
    }
    {
        auto t = loadShared("kr-bme__report_result_big2.fr3");
        QVERIFY(t);
        const PreparedReport r = prepared(*t, nullptr);
        const Found memo = findItem(r, u"Memo39"_s);
        QVERIFY(memo.item && memo.item->vAlign == VAlign::Bottom);
        QVERIFY(!textFitsInside(*memo.item, QFontMetricsF(memo.item->font))); // it does run over
        const QRectF clip = textClip(*memo.item);
        QVERIFY(clip.top() >= memo.item->rect.top() && clip.bottom() <= memo.item->rect.bottom());
    }
    {
        auto t = loadShared("cn-v3__driving_cyzgzda.fr3");
        QVERIFY(t);
        const PreparedReport r = prepared(*t, nullptr);
        const QList<Found> lines = allOf(r, u"Line44"_s);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].item->line.y1() - lines[0].item->line.y1(), 2.0);
    }
    {
        auto t = loadShared("demo__24.FR3"); // no Country data set here
        QVERIFY(t);
        const PreparedReport r = prepared(*t, nullptr);
        const Found count = findItem(r, u"Memo18"_s);
        QVERIFY(count.item);
        QCOMPARE(count.item->lines.join(QString()).trimmed(), u"0"_s); // its format is %2.0n
    }
    {
        auto t = loadShared("fmx__base_portrait.fr3");
        QVERIFY(t);
        const PreparedReport r = prepared(*t, nullptr);
        int navy = 0;
        for (const PreparedItem &item : r.pages[0].items) {
            if (item.type != PreparedItem::Type::Text)
                continue;
            QVERIFY2(item.color != QColor(192, 192, 192), qPrintable(item.name));
            navy += item.color == QColor(0, 0, 128);
        }
        QCOMPARE(navy, 4); // the four Font.Color="-16777088"
    }
    {
        auto t = loadShared("demo__72.fr3");
        QVERIFY(t);
        const PreparedReport r = prepared(*t, nullptr);
        // Four rows of months, three months a row, 6 weeks of 7 days in each.
        QCOMPARE(allOf(r, u"Memo3"_s).size() + allOf(r, u"Memo4"_s).size() + allOf(r, u"Memo7"_s).size(),
                 4 * 3 * 6 * 7);
        QList<double> columns;
        for (const Found &f : allOf(r, u"Memo1"_s))
            if (!columns.contains(f.item->rect.left()))
                columns.append(f.item->rect.left());
        QCOMPARE(columns.size(), 7); // the day names across: Sun … Sat
    }
}

QTEST_MAIN(TestDrawingFaults)
#include "tst_drawingfaults.moc"
