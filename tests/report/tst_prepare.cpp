/*
 * Runs templates through Preparer and checks the pages it returns: which items are on which page,
 * where they stand, and what text and colours they carry. Templates are fixtures, some of them
 * altered in memory before the run, or XML put together by the helpers here; the data comes from a
 * MapDataProvider or from no provider. Positions are worked out from margins and band heights with
 * PxPerMm, so they are tied to the measures in the fixtures. Hooks and variables have to be set on
 * the preparer before prepare(), and its result is then searched by object name with findItem and
 * itemsOn.
 */
#include "common/failure.h"
#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "support/sharedfixtures.h"

#include <QFile>
#include <QTest>
#include <QTextDocument>

using namespace zedirezov;
using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

namespace {

// A title over the component's fields and a red data band bound to it, with the
// component where the designer put it (data page or report page).
QByteArray dataComponentTemplate(const QByteArray &component, bool onDataPage, int rowCount)
{
    // The name Q ties the parts together: the band's data set and the field expressions both refer
    // to it.
    const QByteArray element = "<" + component + " Name=\"Q\" UserName=\"Q\" SQL.Text=\"select 1\"/>";
    // The quotes around field names are written as &#34; because they stand inside an attribute;
    // once parsed, the text is [Q."A"]. With margins of 0 the title covers 0 to 20 px and the
    // first row 20 to 40, although the band's Top says 40. The pixel check in
    // dataComponentsAreNoErrors counts on these numbers.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.8.27\">"
        + (onDataPage ? "<TfrxDataPage Name=\"Data\">" + element + "</TfrxDataPage>" : QByteArray())
        + "<TfrxReportPage Name=\"Page1\" LeftMargin=\"0\" TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\">"
        + (onDataPage ? QByteArray() : element)
        + "<TfrxReportTitle Name=\"Title1\" Height=\"20\">"
          "<TfrxMemoView Name=\"T1\" Width=\"300\" Height=\"20\" Text=\"a[Q.&#34;A&#34;]b\"/>"
          "<TfrxMemoView Name=\"T2\" Left=\"300\" Width=\"300\" Height=\"20\" Text=\"[Q.&#34;A&#34;] "
          "[Q.&#34;B&#34;]\"/>"
          "</TfrxReportTitle><TfrxMasterData Name=\"Rows\" Top=\"40\" Height=\"20\" DataSet=\"Q\" DataSetName=\"Q\" "
          "RowCount=\""
        + QByteArray::number(rowCount)
        + "\"><TfrxMemoView Name=\"Row\" Width=\"200\" Height=\"20\" Color=\"255\" Text=\"[Q.&#34;A&#34;]\"/>"
          "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per table row. The tests load or build a report of their own, which matters because several
// of them change the template.
class TestPrepare : public QObject
{
    Q_OBJECT

private slots:
    void wrappingMemoStretchesItsBand();
    void bandThatDoesNotFitStartsANewPage();
    void totalPagesWithDoublePass();
    void bandsStackByKind();
    void pageObjectsOnEveryPage();
    void expressionsAndVariables();
    void beforePrintForEachBandAndObject();
    void hookFailureEndsThePreparation();
    void unknownDataSetPrintsNoRecord();
    void dataComponentsAreNoErrors_data();
    void dataComponentsAreNoErrors();
    void invisibleBandsAndObjects();
    void subreportInsideItsObject();
    void highlightCondition();
    void dataBandsFlowInColumns();
    void maxHeightStretchesToContentAndBand_data();
    void maxHeightStretchesToContentAndBand();
    void titleAloneMakesNoBlankPage_data();
    void titleAloneMakesNoBlankPage();
    void realTemplatePageCount();
};

void TestPrepare::wrappingMemoStretchesItsBand()
{
    auto report = loadData("stretch.fr3");
    QVERIFY(report);
    MapDataProvider data;
    // The band is bound to db. It needs no values, but without the data set it would print no
    // record, as unknownDataSetPrintsNoRecord shows.
    data.addDataSet(u"db"_s);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(r.pageCount(), 1);
    const PreparedItem *findings = findItem(r, u"Findings"_s).item;
    const PreparedItem *below = findItem(r, u"Below"_s).item;
    const PreparedItem *beside = findItem(r, u"Beside"_s).item;
    const PreparedItem *line = findItem(r, u"RightLine"_s).item;
    const PreparedItem *after = findItem(r, u"AfterText"_s).item;
    // findItem gives a null item for a name that was not printed, so this has to come before the
    // rectangles are read.
    QVERIFY(findings && below && beside && line && after);
    const double top = 10 * PxPerMm; // the band starts at the top margin, whatever its Top says
    QCOMPARE(findings->rect.top(), top);
    QVERIFY2(findings->lines.size() >= 4, qPrintable(findings->lines.join(u'|')));
    QVERIFY(findings->rect.height() > 4 * 15);
    // The growth is taken against the height Findings has in the template. Had it grown to
    // 78.89765, which is by 60, Below would move from 20 to 80 px under the band's top.
    const double growth = findings->rect.height() - 18.89765;
    // The memo below moves by the growth; the one beside (shift when overlapped) stays.
    QCOMPARE(below->rect.top(), top + 20 + growth);
    QCOMPARE(beside->rect.top(), top);
    // The band ends under its lowest object; the max-height line reaches its bottom.
    const double bandBottom = below->rect.bottom();
    // The line can get its final length only when the growth of the other objects is known, so
    // this also checks the order of the two steps.
    QCOMPARE(line->line.y2(), bandBottom);
    // The child band follows the stretched band directly.
    QCOMPARE(after->rect.top(), bandBottom);
}

void TestPrepare::bandThatDoesNotFitStartsANewPage()
{
    auto report = loadData("pagebreak.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // A4 with 10 mm margins: 1046 px between them, less a 20 px header and a 20 px footer:
    // ten bands of 100 px fit on a page, 20 records take two pages.
    QCOMPARE(r.pageCount(), 2);
    // The lower edge of the printable area: 287 mm, or about 1084.7 px from the top of the paper.
    const double pageBottom = (297 - 10) * PxPerMm;
    for (int page = 0; page < 2; ++page) {
        const auto head = itemsOn(r, page, u"Head"_s);
        const auto foot = itemsOn(r, page, u"Foot"_s);
        const auto rows = itemsOn(r, page, u"Row"_s);
        QCOMPARE(head.size(), 1);
        QCOMPARE(foot.size(), 1);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(head[0]->rect.top(), 10 * PxPerMm);
        QCOMPARE(rows[0]->rect.top(), 10 * PxPerMm + 20);
        QCOMPARE(foot[0]->rect.top(), pageBottom - 20);
        // The last row must end above the footer, which is placed from the bottom margin and not
        // after the rows.
        QVERIFY(rows.last()->rect.bottom() <= foot[0]->rect.top());
        // Page# and TotalPages# are filled in once the pages are complete.
        QCOMPARE(foot[0]->lines, QStringList{u"第%1页 共2页"_s.arg(page + 1)});
        // Without a double pass the plain TotalPages is 0.
        QCOMPARE(itemsOn(r, page, u"Plain"_s)[0]->lines, QStringList{u"0"_s});
    }
    // Line numbers run on over the page break: page 1 holds records 1 to 10, so page 2 starts with
    // 11.
    QCOMPARE(itemsOn(r, 1, u"Row"_s)[0]->lines, QStringList{u"第11行"_s});
    QVERIFY(r.errors.isEmpty());
}

void TestPrepare::totalPagesWithDoublePass()
{
    auto report = loadData("doublepass.fr3");
    QVERIFY(report);
    // Makes sure the fixture still asks for two passes, on which both the page total and the
    // number of calls below depend.
    QVERIFY(report->options.doublePass);
    int calls = 0;
    Preparer preparer(*report, nullptr);
    // The hook runs in both passes. One pass gives 40 calls for the rows, 4 for the headers and 6
    // for the footers, 50 together, so 100 are expected in the end.
    preparer.setBeforePrint([&](const QString &) { ++calls; });
    const PreparedReport r = preparer.prepare();
    QCOMPARE(r.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        // The plain TotalPages is 2 here and 0 in the test before, because the second pass already
        // knows the count of the first.
        QCOMPARE(itemsOn(r, page, u"Plain"_s)[0]->lines, QStringList{u"2"_s});
        QCOMPARE(itemsOn(r, page, u"Foot"_s)[0]->lines, QStringList{u"第%1页 共2页"_s.arg(page + 1)});
    }
    // Both passes raise the event: 20 rows, 2 headers, 2 footers, each band with its objects.
    QCOMPARE(calls, 2 * (20 * 2 + 2 * 2 + 2 * 3));
}

void TestPrepare::bandsStackByKind()
{
    auto report = loadData("features.fr3");
    QVERIFY(report);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(r.pageCount(), 1);
    const double margin = 10 * PxPerMm;
    const PreparedItem *title = findItem(r, u"Title"_s).item;
    const PreparedItem *header = findItem(r, u"HeaderText"_s).item;
    const PreparedItem *name = findItem(r, u"NameLabel"_s).item;
    const PreparedItem *summary = findItem(r, u"SummaryText"_s).item;
    const PreparedItem *footer = findItem(r, u"PageNo"_s).item;
    QVERIFY(title && header && name && summary && footer);
    // Title, page header, master data, summary; the footer at the bottom margin.
    QCOMPARE(title->rect.top(), margin);
    // The title band is 45.35436 px high (12 mm) and the page header 22.67718 px (6 mm). The title
    // is printed above the page header, so the header starts only after the title's height.
    QCOMPARE(header->rect.top(), margin + 45.35436);
    QCOMPARE(name->rect.top(), margin + 45.35436 + 22.67718);
    QCOMPARE(summary->rect.top(), name->rect.top() + 90);
    // The footer hangs from the bottom margin by its own height, at about 1062 px, however little
    // the bands above it fill.
    QCOMPARE(footer->rect.top(), (297 - 10) * PxPerMm - 22.67718);
    QCOMPARE(title->rect.left(), margin);
}

void TestPrepare::pageObjectsOnEveryPage()
{
    auto report = loadData("pagebreak.fr3");
    QVERIFY(report);
    // This object belongs to the page itself and not to a band, so no band decides where or how
    // often it is printed.
    auto loose = std::make_unique<ReportObject>();
    loose->kind = ObjectKind::Memo;
    loose->name = u"Stamp"_s;
    loose->text = u"第[Page#]页"_s;
    // Counted from the inside of the margins: (500, 5) is printed at about (537.8, 42.8).
    loose->rect = QRectF(500, 5, 100, 20);
    // The page takes over ownership here, and loose is null afterwards.
    report->pages[0]->objects.push_back(std::move(loose));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QCOMPARE(r.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const auto stamp = itemsOn(r, page, u"Stamp"_s);
        QCOMPARE(stamp.size(), 1);
        QCOMPARE(stamp[0]->rect.topLeft(), QPointF(10 * PxPerMm + 500, 10 * PxPerMm + 5));
        // The text is worked out anew for each page; a value kept from the first page would show 1
        // on both.
        QCOMPARE(stamp[0]->lines, QStringList{u"第%1页"_s.arg(page + 1)});
    }
}

void TestPrepare::expressionsAndVariables()
{
    auto report = loadData("features.fr3");
    QVERIFY(report);
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    Preparer preparer(*report, &data);
    const PreparedReport r = preparer.prepare();
    QCOMPARE(findItem(r, u"NameLabel"_s).item->lines, QStringList{u"姓名：王芳"_s});
    QCOMPARE(findItem(r, u"HeaderText"_s).item->lines, QStringList{u"页眉 第一医院"_s});
    // A host variable takes the place of the template's.
    Preparer host(*report, &data);
    // Has to be set before prepare(), which works out the header text. The template and the data
    // are the same as in the first run, so only the variable can cause the difference.
    host.setVariable(u"hospital"_s, u"第二医院"_s);
    // The prepared report is a temporary that lives to the end of this expression, so the item
    // found in it must not be kept for later.
    QCOMPARE(findItem(host.prepare(), u"HeaderText"_s).item->lines, QStringList{u"页眉 第二医院"_s});
}

void TestPrepare::beforePrintForEachBandAndObject()
{
    auto report = loadData("features.fr3");
    QVERIFY(report);
    MapDataProvider data;
    data.addDataSet(u"db"_s);
    QStringList senders;
    Preparer preparer(*report, &data);
    preparer.setBeforePrint([&](const QString &sender) {
        // The change is made in the first call only. It reaches the page because the preparer
        // works on this same template object and reads the text after the event. The name is
        // written in another case than in the check below: both mean one object.
        if (senders.isEmpty()) // what the hook puts in is printed, from the first band on
            report->findObject(u"HOSTNAME")->setText(u"第一医院"_s);
        senders << sender;
    });
    const PreparedReport r = preparer.prepare();
    QCOMPARE(findItem(r, u"hostname"_s).item->lines, QStringList{u"第一医院"_s});
    // One page and one pass, so a band or object that raised the event twice would show here.
    for (const char16_t *name : {u"ReportTitle1", u"Title", u"PageHeader1", u"MasterData1", u"Picture1", u"Rich1",
                                 u"ReportSummary1", u"PageFooter1", u"PageNo", u"OnPage"})
        QCOMPARE(senders.count(QString::fromUtf16(name)), 1);
    // A band raises its event before its objects do. indexOf gives -1 for a missing name, which
    // would pass as the smaller side; the counts above rule that out for ReportTitle1, and for
    // MasterData1 in the next line.
    QVERIFY(senders.indexOf(u"ReportTitle1"_s) < senders.indexOf(u"Title"_s));
    QVERIFY(senders.indexOf(u"MasterData1"_s) < senders.indexOf(u"NameLabel"_s));
    QVERIFY(senders.indexOf(u"NameLabel"_s) < senders.indexOf(u"ReportSummary1"_s));
}

void TestPrepare::hookFailureEndsThePreparation()
{
    auto report = loadData("pagebreak.fr3");
    QVERIFY(report);
    int calls = 0;
    Preparer preparer(*report, nullptr);
    preparer.setBeforePrint([&](const QString &) {
        // The fifth call comes in the middle of the first page, when a part of it is already
        // prepared.
        if (++calls == 5)
            throw Failure(u"图片 rpt1.jpg 不能读取"_s);
    });
    // Declared outside the try block because the result is examined after it: a failing hook still
    // has to yield a report, with the message among its errors.
    PreparedReport r;
    try {
        r = preparer.prepare();
    } catch (...) {
        QFAIL("the preparation let an exception out");
    }
    QCOMPARE(r.errors, QStringList{u"图片 rpt1.jpg 不能读取"_s});
    // errorText puts a heading line in front of the message; the errors list holds the bare text.
    QCOMPARE(r.errorText(), u"发生下列的错误:\n图片 rpt1.jpg 不能读取"_s);
    // Still 5, so the hook was not called again after it had thrown.
    QCOMPARE(calls, 5);
}

void TestPrepare::unknownDataSetPrintsNoRecord()
{
    auto report = loadData("stretch.fr3");
    QVERIFY(report);
    // The provider knows a data set, but not the one the band is bound to.
    MapDataProvider other;
    other.addDataSet(u"elsewhere"_s);
    const PreparedReport r = Preparer(*report, &other).prepare();
    // A page is made even though the data band prints nothing on it.
    QCOMPARE(r.pageCount(), 1);
    QVERIFY(!findItem(r, u"Findings"_s).item);
    // AfterText sits in the child band, which is left out together with its parent.
    QVERIFY(!findItem(r, u"AfterText"_s).item);
}

void TestPrepare::dataComponentsAreNoErrors_data()
{
    // The rows combine both places for the component with 0, 1 and 2 records. The fields in the
    // title are read in each case, so even without records they have to come out as empty values.
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<bool>("onDataPage");
    QTest::addColumn<int>("rowCount");

    QTest::newRow("ADO query on the data page, no rows") << QByteArray("TfrxADOQuery") << true << 0;
    QTest::newRow("FIB query on the data page, one empty row") << QByteArray("TfrxFIBQuery") << true << 1;
    QTest::newRow("DB data set on the report page, no rows") << QByteArray("TfrxDBDataset") << false << 0;
    QTest::newRow("ADO table on the report page, two empty rows") << QByteArray("TfrxADOTable") << false << 2;
}

void TestPrepare::dataComponentsAreNoErrors()
{
    QFETCH(QByteArray, component);
    QFETCH(bool, onDataPage);
    QFETCH(int, rowCount);
    QString error;
    auto report = TemplateReader::read(dataComponentTemplate(component, onDataPage, rowCount), &error);
    QVERIFY2(report, qPrintable(error));
    // The reader has to accept the component too; otherwise a complaint about the template could
    // be mistaken for one of the preparation.
    QVERIFY2(report->errors.isEmpty(), qPrintable(report->errors.join(u'\n')));
    MapDataProvider data;
    data.addDataSet(u"db"_s); // the host's own data set, not the component
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(r.pageCount(), 1);
    // The fields are empty values.
    QCOMPARE(findItem(r, u"T1"_s).item->lines, QStringList{u"ab"_s});
    // RowCount alone decides here: the provider does not know Q, yet a count of 2 prints two rows
    // and a count of 0 none.
    QCOMPARE(itemsOn(r, 0, u"Row"_s).size(), rowCount);
    // Each field is listed once, however often it is used; the component not at all.
    QCOMPARE(r.errors.size(), 2);
    // Field A is used in T1, in T2 and in each printed row, and still gives a single entry.
    QCOMPARE(r.errors.filter(u"Q.\"A\""_s).size(), 1);
    QCOMPARE(r.errors.filter(u"Q.\"B\""_s).size(), 1);
    // On the page: a red row per empty row, white below them.
    const QImage page = r.renderPage(0, 96);
    // The loop goes one step past the last row on purpose: the strip under it must not be red.
    // With no rows that strip is the only thing checked.
    for (int row = 0; row <= rowCount; ++row) {
        // At 96 dpi one image pixel is one report pixel. The point lies halfway across the 200 px
        // memo and halfway down the row: y is 30 for the first row and 50 for the second.
        const QColor c = page.pixelColor(100, 20 + 20 * row + 10);
        QCOMPARE(c == QColor(Qt::red), row < rowCount);
    }
}

void TestPrepare::invisibleBandsAndObjects()
{
    auto report = loadData("features.fr3");
    QVERIFY(report);
    // Hiding a band takes the objects in it along, so SummaryText is gone without being hidden
    // itself. NameLabel is hidden alone and leaves hostname in print.
    report->findBand(u"ReportSummary1")->visible = false;
    report->findObject(u"NameLabel")->visible = false;
    MapDataProvider data;
    data.addDataSet(u"db"_s);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QVERIFY(!findItem(r, u"SummaryText"_s).item);
    QVERIFY(!findItem(r, u"NameLabel"_s).item);
    QVERIFY(findItem(r, u"hostname"_s).item);
}

void TestPrepare::subreportInsideItsObject()
{
    auto report = loadData("subreport.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QCOMPARE(r.pageCount(), 1); // the page of the subreport is not printed on its own
    // Positions below count from this corner, where the margins meet. The object grows from
    // 18.89765 to 60 px, so After moves down by 41.10235 from its designed 40 and ends 81.10235 px
    // under the corner.
    const QPointF band(10 * PxPerMm, 10 * PxPerMm);
    const auto rows = itemsOn(r, 0, u"InnerRow"_s);
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The third row, with i = 2, stands 110 px to the right of the corner and 60 px below it.
        QCOMPARE(rows[i]->rect.topLeft(), band + QPointF(100 + 10, 20 + 20 * i));
        QCOMPARE(rows[i]->lines, QStringList{u"行%1"_s.arg(i + 1)});
    }
    // The subreport grows to its 60 px of rows and pushes the text below it.
    QCOMPARE(findItem(r, u"After"_s).item->rect.top(), band.y() + 40 + (60 - 18.89765));
}

void TestPrepare::highlightCondition()
{
    auto report = loadData("pagebreak.fr3");
    QVERIFY(report);
    ReportObject *row = report->findObject(u"Row");
    // A result other than 0 counts as true, so odd line numbers are highlighted.
    row->highlight.condition = u"<Line#> mod 2"_s; // zebra rows
    row->highlight.fill = QColor(Qt::red);
    row->highlight.font.color = QColor(Qt::white);
    ReportObject *head = report->findObject(u"Head");
    // Gives 0 on the first page, which makes the condition Value = 0 true there.
    head->text = u"[<Page#> - 1]"_s;
    head->highlight.condition = u"Value = 0"_s; // the memo's own value
    head->highlight.font.style = 1;             // bold
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    const auto rows = itemsOn(r, 0, u"Row"_s);
    QCOMPARE(rows.size(), 10);
    for (int i = 0; i < rows.size(); ++i) {
        const bool odd = (i + 1) % 2 == 1;
        QCOMPARE(rows[i]->fill, odd ? QColor(Qt::red) : QColor());
        QCOMPARE(rows[i]->color, odd ? QColor(Qt::white) : QColor(Qt::black));
    }
    QVERIFY(itemsOn(r, 0, u"Head"_s)[0]->font.bold());
    QVERIFY(r.errors.isEmpty());
}

void TestPrepare::dataBandsFlowInColumns()
{
    auto report = loadData("columns.fr3");
    QVERIFY(report);
    QCOMPARE(report->pages[0]->columns, 2);
    // In millimetres from the left margin: the second column starts 95 mm, or about 359 px, to the
    // right of the first.
    QCOMPARE(report->pages[0]->columnPositions, (QList<double>{0, 95}));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // Ten rows of 100 px fill a column; 29 rows fill both columns of page 1 and most of one of page 2.
    QCOMPARE(r.pageCount(), 2);
    const auto first = itemsOn(r, 0, u"Row"_s);
    // Two columns of ten rows, listed in the order they were printed, so index 10 is the first row
    // of the second column.
    QCOMPARE(first.size(), 20);
    const double left = 10 * PxPerMm, top = 10 * PxPerMm + 20;
    QCOMPARE(first[0]->rect.topLeft(), QPointF(left, top));
    QCOMPARE(first[10]->rect.topLeft(), QPointF(left + 95 * PxPerMm, top)); // column 2 starts under the header
    QCOMPARE(first[10]->lines, QStringList{u"第11行"_s});
    // The 9 rows left of 29 start again in the first column of the new page.
    QCOMPARE(itemsOn(r, 1, u"Row"_s).size(), 9);
    QCOMPARE(itemsOn(r, 1, u"Row"_s)[0]->rect.left(), left);
    // The summary spans the page under the last row; headers and footers are on both pages.
    const PreparedItem *end = findItem(r, u"End"_s).item;
    QCOMPARE(findItem(r, u"End"_s).page, 1);
    // Nine rows of 100 px stand under the header, so the summary starts at 900. Its left edge is
    // that of the page.
    QCOMPARE(end->rect.topLeft(), QPointF(left, top + 900));
    QCOMPARE(itemsOn(r, 1, u"Head"_s).size(), 1);
    QCOMPARE(itemsOn(r, 0, u"Foot"_s)[0]->lines, QStringList{u"第1页"_s});
}

namespace {

// Wraps the bands in an A4 page with 10 mm margins. The first band therefore starts at 10 *
// PxPerMm, and the 190 mm between the margins are the 718 px the bands give as their width.
QByteArray pageOf(const QByteArray &bands)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">)"
           R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" )"
           R"(LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">)"
        + bands + "</TfrxReportPage></TfrxReport>";
}

// Gives the same eight lines as RTF or as the value of a Text attribute. The attribute needs
// character references for its line breaks, since an XML parser turns bare ones into blanks.
QByteArray eightLines(bool rich)
{
    QByteArray text;
    for (int n = 1; n <= 8; ++n)
        text += rich ? "Line " + QByteArray::number(n) + "\\par\r\n" : "Line " + QByteArray::number(n) + "&#13;&#10;";
    return rich ? R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\pard\f0\fs20 )" + text + "}" : text.chopped(10);
}

} // namespace

void TestPrepare::maxHeightStretchesToContentAndBand_data()
{
    QTest::addColumn<bool>("rich");
    QTest::newRow("memo") << false;
    QTest::newRow("rich text") << true;
}

// MaxHeight grows an object to its content, as ActualHeight does, and the band to the
// tallest of them; then it reaches down to the band's bottom.
void TestPrepare::maxHeightStretchesToContentAndBand()
{
    QFETCH(bool, rich);
    const QByteArray font = R"(Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="0")";
    const QByteArray letter = rich
        ? R"(<TfrxRichView Name="Letter" Left="6" Top="20" Width="340" Height="20" GapX="2" GapY="1" )"
          R"(StretchMode="smMaxHeight" PropData=")"
            + richPropData(eightLines(true)) + R"("/>)"
        : R"(<TfrxMemoView Name="Letter" Left="6" Top="20" Width="340" Height="20" )"
          R"(StretchMode="smMaxHeight" )"
            + font + R"( Text=")" + eightLines(false) + R"("/>)";
    // One letter gives Side no reason to grow by itself, so any growth comes from reaching for the
    // band's bottom.
    const QByteArray side = R"(<TfrxMemoView Name="Side" Left="400" Top="0" Width="100" Height="18.89765" )"
                            R"(StretchMode="smMaxHeight" Frame.Typ="15" )"
        + font + R"( Text="x"/>)";
    // The band is too low by design: Letter starts at 20 of 68 px, which leaves 48 px for eight
    // lines. Stretched lets it grow. The second band follows directly, so the top of After shows
    // where the first one ended.
    auto report = readTemplate(
        pageOf(R"(<TfrxMasterData Name="MasterData1" Top="0" Height="68" Left="0" Width="718" )"
               R"(RowCount="1" Stretched="True">)"
               + letter + side + "</TfrxMasterData>"
               + R"(<TfrxMasterData Name="MasterData2" Top="100" Height="20" Left="0" Width="718" RowCount="1">)"
                 R"(<TfrxMemoView Name="After" Left="0" Top="0" Width="100" Height="18.89765" )"
               + font + R"( Text="after"/></TfrxMasterData>)"));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    const PreparedItem *text = findItem(r, u"Letter"_s).item;
    const PreparedItem *beside = findItem(r, u"Side"_s).item;
    const PreparedItem *after = findItem(r, u"After"_s).item;
    QVERIFY(text && beside && after);
    // Its own content decides its height: eight lines, all of them in the box.
    const double needed = rich ? text->document->size().height() + 2 * text->gapY
                               : text->lines.size() * text->lineHeight + 2 * text->gapY;
    if (!rich)
        QCOMPARE(text->lines.size(), 8);
    // The needed height is worked out from the prepared item itself, so it is first held against a
    // fixed floor of 96 px; a value near 0 would make the next check pass for nothing.
    QVERIFY2(needed > 8 * 12, qPrintable(QString::number(needed)));
    // The small allowance is for rounding in the floating-point sums.
    QVERIFY2(text->rect.height() >= needed - 0.01, qPrintable(QString::number(text->rect.height())));
    // The band grows to it; the other max-height object reaches the band's bottom.
    const double bandBottom = after->rect.top();
    // 68 px under the top margin is where the band would end if it had kept its designed height.
    QVERIFY(bandBottom > 10 * PxPerMm + 68);
    QCOMPARE(text->rect.bottom(), bandBottom);
    // Side keeps its top and gains only at the bottom: it is lengthened, not moved.
    QCOMPARE(beside->rect.top(), 10 * PxPerMm);
    QCOMPARE(beside->rect.bottom(), bandBottom);
    // Drawn: the last line shows ink near the box's bottom.
    const QImage page = r.renderPage(0);
    int ink = 0;
    // Taken from the content and not from the box, which may be taller than its text.
    const int bottom = int(text->rect.top() + needed);
    // Looks at a strip of 14 x 60 px at the left, where the last line begins. More than ten dark
    // pixels show that the line was drawn and not cut off.
    for (int y = bottom - 14; y < bottom; ++y) {
        for (int x = int(text->rect.left()); x < int(text->rect.left()) + 60; ++x)
            ink += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
    }
    QVERIFY2(ink > 10, qPrintable(QString::number(ink)));
}

void TestPrepare::titleAloneMakesNoBlankPage_data()
{
    QTest::addColumn<bool>("bodyAfter");
    QTest::addColumn<int>("pages");
    // The same title is used in both rows; only the band after it makes the second page.
    QTest::newRow("nothing after the title") << false << 1;
    QTest::newRow("a data band after the title") << true << 2;
}

// A title that stands alone on its page (StartNewPage) breaks the page only when
// something follows it on the same template page.
void TestPrepare::titleAloneMakesNoBlankPage()
{
    QFETCH(bool, bodyAfter);
    QFETCH(int, pages);
    // Shared by both memos, so Title and Row have the same place inside their bands.
    const QByteArray memo = R"(Left="0" Top="0" Width="100" Height="18.89765" Font.Height="-13" Font.Name="Arial")";
    QByteArray bands =
        R"(<TfrxReportTitle Name="ReportTitle1" Top="0" Height="40" Left="0" Width="718" StartNewPage="True">)"
        R"(<TfrxMemoView Name="Title" )"
        + memo + R"( Text="title"/></TfrxReportTitle>)";
    if (bodyAfter)
        bands += R"(<TfrxMasterData Name="MasterData1" Top="100" Height="20" Left="0" Width="718" RowCount="1">)"
                 R"(<TfrxMemoView Name="Row" )"
            + memo + R"( Text="row"/></TfrxMasterData>)";
    auto report = readTemplate(pageOf(bands));
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QCOMPARE(r.pageCount(), pages);
    // Pages are counted from 0: the title stays on the first, and a data band moves to the second.
    QCOMPARE(findItem(r, u"Title"_s).page, 0);
    if (bodyAfter) {
        QCOMPARE(findItem(r, u"Row"_s).page, 1);
        // The row stands right at the top margin, so the title leaves no space behind on the new
        // page.
        QCOMPARE(findItem(r, u"Row"_s).item->rect.top(), 10 * PxPerMm);
    }
}

void TestPrepare::realTemplatePageCount()
{
    // A content page whose title stands alone, then an empty second template page.
    const QString file = QStringLiteral(ZEDIREZOV_SHARED_DIR "/fixtures/fr3-real/cn-ticket__Ticketturnover.fr3");
    // The template lies in a shared directory that may not be there, so its absence is reported
    // apart from a failed check.
    if (!QFile::exists(file))
        FIXTURE_ABSENT("the real templates are not at hand");
    QString error;
    auto report = TemplateReader::load(file, &error);
    QVERIFY2(report, qPrintable(error));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // One page for each template page. Three would mean that the title had pushed out a blank
    // page, one that the empty template page was dropped.
    QCOMPARE(r.pageCount(), 2);
    // Shows that the first page is the one with the content, which the number of pages alone would
    // not tell.
    QVERIFY(r.pages[0].items.size() > 10);
}

// Fonts, text layout and the rendered images need a GUI application object, which this macro sets
// up before the slots run.
QTEST_MAIN(TestPrepare)
#include "tst_prepare.moc"
