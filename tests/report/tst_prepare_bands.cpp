#include "preparetools.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/export/reportexporter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zedirezov;
using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

// The band rules of the page flow: bands kept together (KeepChild, KeepHeader,
// KeepFooter, KeepTogether), headers printed again on each page (ReprintOnNewPage),
// StartNewPage, PrintOnFirstPage / PrintOnLastPage, PrintChildIfInvisible, and bands at
// the top of a page (title, page header, column header) taller than the page.
class TestPrepareBands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row of the table it filled.
    void bandsLandOnTheirPages_data();
    void bandsLandOnTheirPages();
    void pageHeaderAndFooterRules_data();
    void pageHeaderAndFooterRules();
    void tallTopBandContinues_data();
    void tallTopBandContinues();
    void reprintedHeaderInThePdf();
    void reprintedHeaderInEachColumn();
};

namespace {

// A4, 10 mm margins, page header and footer 20 px each.
const double TopMargin = 10 * PxPerMm;
// At 96 px per inch the top margin is 37.8 px, so the body starts at 57.8.
const double HeaderBottom = TopMargin + 20;
// The bottom margin starts at 287 mm, about 1084.7 px, which puts the footer's top at 1064.7. The
// body between header and footer is thus about 1006.9 px high; the fillers and record counts below
// are chosen against that height.
const double FooterTop = (297 - 10) * PxPerMm - 20;

// Records of the data set "rows": every one reads the same values; [Line#] tells them apart.
class Rows : public MapDataProvider
{
public:
    // The name must match the DataSet attribute that Bands::add writes for a band called "Rows".
    explicit Rows(int count) : m_count(count) { addDataSet(u"rows"_s); }
    int recordCount(const QString &dataSet) const override
    {
        // An unknown data set counts as empty; the name is matched without regard to case.
        return dataSet.compare(u"rows", Qt::CaseInsensitive) == 0 ? m_count : 0;
    }

private:
    int m_count;
};

QString memo(const QString &name, const QString &text, const QString &more = {})
{
    return uR"(<TfrxMemoView Name="%1" Left="0" Top="0" Width="300" Height="18.89765" Font.Charset="1" )"
           uR"(Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="0" ParentFont="False" %2 Text="%3"/>)"_s
               .arg(name, more, text);
}

// The line break is written as character references because an XML parser turns a raw line break
// inside an attribute into a space, which would leave one long line.
QString numberedLines(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n)
        lines.append(u"第%1行"_s.arg(n));
    return lines.join(u"&#13;&#10;"_s);
}

// Body bands in the order given (their Top orders them), each holding one memo named
// after the band. "Rows" bands are bound to the data set; others print once.
class Bands
{
public:
    Bands &add(const char *kind, const QString &name, double height, const QString &more = {})
    {
        // The name alone decides the binding: a data band called anything but "Rows" gets RowCount
        // 1 and so prints without a data set.
        const bool data = name == u"Rows";
        const QString rows = data ? u"DataSet=\"rows\" DataSetName=\"rows\""_s : u"RowCount=\"1\""_s;
        // Only kinds with "Data" in their name get a row source; for headers, footers and children
        // the placeholder stays empty.
        const QString isData = QString::fromLatin1(kind).contains(u"Data") ? rows : QString();
        // Tops run 100, 200, 300 and so on, between the page header at 0 and the page footer at
        // 5000. The arguments go in with a single arg call, so a percent sign inside the memo's
        // XML is not taken for a placeholder.
        m_xml += u"<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"718\" Height=\"%4\" %5 %6>%7</%1>"_s.arg(
            QString::fromLatin1(kind), name, QString::number(100 * ++m_count), QString::number(height), isData, more,
            memo(name, data ? u"Row[Line#]"_s : name));
        // Returning the object itself lets a whole page be written as one chain on a temporary;
        // xml() then hands out a copy of the string, which outlives it.
        return *this;
    }
    QString xml() const { return m_xml; }

private:
    QString m_xml;
    int m_count = 0;
};

std::unique_ptr<ReportTemplate> templateWith(const QString &bands, const QString &headerMore = {},
                                             const QString &footerMore = {}, const QString &headerObjects = {},
                                             const QString &pageMore = {})
{
    const QString head = headerObjects.isEmpty() ? memo(u"Head"_s, u"页眉"_s) : headerObjects;
    const QString xml =
        uR"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">)"
        uR"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" )"
        uR"(LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" %6>)"
        uR"(<TfrxPageHeader Name="PageHeader1" Height="20" Left="0" Top="0" Width="718" %1>%2</TfrxPageHeader>)"
        uR"(<TfrxPageFooter Name="PageFooter1" Height="20" Left="0" Top="5000" Width="718" %3>%4</TfrxPageFooter>)"
        uR"(%5</TfrxReportPage></TfrxReport>)"_s.arg(headerMore, head, footerMore, memo(u"Foot"_s, u"第[Page#]页"_s),
                                                     bands, pageMore);
    return readTemplate(xml.toUtf8());
}

// "Name:0,0,1" for each name of the expectation ("Rows:0x48,1x2" repeats a page).
QString placement(const PreparedReport &r, const QString &expected)
{
    QStringList out;
    for (const QString &entry : expected.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0);
        QStringList pages;
        int run = 0;
        int last = -1;
        // Closes a run of items on one page: a single item on page 1 gives "1", 48 items on page 0
        // give "0x48". With no run open it adds nothing, which covers the first call and a band
        // that never printed.
        auto flush = [&] {
            if (run)
                pages.append(run == 1 ? QString::number(last) : u"%1x%2"_s.arg(last).arg(run));
        };
        for (const Found &f : allOf(r, name)) {
            // Runs are formed from neighbours in the list, so a band that came back to an earlier
            // page would show that page twice instead of being added up.
            if (f.page != last) {
                flush();
                last = f.page;
                run = 0;
            }
            ++run;
        }
        // The last run has no page change after it to close it.
        flush();
        out.append(name + u':' + pages.join(u','));
    }
    return out.join(u' ');
}

// Nothing drawn over the page footer or cut off by a clip.
QString outsideTheBody(const PreparedReport &r)
{
    for (int page = 0; page < r.pageCount(); ++page) {
        for (const PreparedItem &item : r.pages[page].items) {
            if (item.clip.isValid())
                return u"%1 clipped on page %2"_s.arg(item.name).arg(page + 1);
            // The footer's own memo lies below this limit by design. The limit holds for pages
            // that print their footer; a body that uses the room of a suppressed footer would be
            // reported here.
            if (item.name != u"Foot" && item.rect.bottom() > FooterTop + 0.5)
                return u"%1 reaches %2 on page %3"_s.arg(item.name).arg(item.rect.bottom()).arg(page + 1);
        }
    }
    return {};
}

} // namespace

void TestPrepareBands::bandsLandOnTheirPages_data()
{
    QTest::addColumn<QString>("bands");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("expected");   // the pages each band's occurrences land on
    QTest::addColumn<QString>("topOfPage2"); // the band that starts the second page, under its header

    // Under a filler of 900 px, 106.9 px are left on the first page.
    const auto parentAndChild = [](const QString &parentMore) {
        return Bands()
            .add("TfrxMasterData", u"Filler"_s, 900)
            .add("TfrxMasterData", u"Parent"_s, 60, u"Child=\"Child\" "_s + parentMore)
            .add("TfrxChild", u"Child"_s, 60)
            .xml();
    };
    QTest::newRow("a child that does not fit leaves its parent")
        << parentAndChild({}) << 0 << u"Filler:0 Parent:0 Child:1"_s << u"Child"_s;
    QTest::newRow("KeepChild takes the parent along")
        << parentAndChild(u"KeepChild=\"True\""_s) << 0 << u"Filler:0 Parent:1 Child:1"_s << u"Parent"_s;
    QTest::newRow("KeepChild keeps the whole chain")
        << Bands()
               .add("TfrxMasterData", u"Filler"_s, 900)
               .add("TfrxMasterData", u"Parent"_s, 60, u"Child=\"Child1\" KeepChild=\"True\""_s)
               .add("TfrxChild", u"Child1"_s, 30, u"Child=\"Child2\""_s)
               .add("TfrxChild", u"Child2"_s, 30)
               .xml()
        << 0 << u"Parent:1 Child1:1 Child2:1"_s << u"Parent"_s;

    // Under a filler of 960 px, 46.9 px are left: a header of 30 fits, not a record after it.
    const auto headerAndRows = [](const QString &rowsMore) {
        return Bands()
            .add("TfrxMasterData", u"Filler"_s, 960)
            .add("TfrxHeader", u"Header"_s, 30)
            .add("TfrxMasterData", u"Rows"_s, 20, rowsMore)
            .xml();
    };
    QTest::newRow("a header without KeepHeader stays behind")
        << headerAndRows({}) << 3 << u"Header:0 Rows:1x3"_s << u"Rows"_s;
    QTest::newRow("KeepHeader takes the header along")
        << headerAndRows(u"KeepHeader=\"True\""_s) << 3 << u"Header:1 Rows:1x3"_s << u"Header"_s;

    // 4 records of 20 fit under a filler of 900, a footer of 40 after them does not.
    const auto rowsAndFooter = [](const QString &rowsMore) {
        return Bands()
            .add("TfrxMasterData", u"Filler"_s, 900)
            .add("TfrxMasterData", u"Rows"_s, 20, rowsMore)
            .add("TfrxFooter", u"Footer"_s, 40)
            .xml();
    };
    QTest::newRow("a footer without KeepFooter goes alone")
        << rowsAndFooter({}) << 4 << u"Rows:0x4 Footer:1"_s << u"Footer"_s;
    QTest::newRow("KeepFooter takes the last record along")
        << rowsAndFooter(u"KeepFooter=\"True\""_s) << 4 << u"Rows:0x3,1 Footer:1"_s << u"Rows"_s;

    // Two records of 30 with a child of 30 each: the second child does not fit.
    const auto recordsWithChild = [](const QString &rowsMore) {
        return Bands()
            .add("TfrxMasterData", u"Filler"_s, 900)
            .add("TfrxMasterData", u"Rows"_s, 30, u"Child=\"Note\" "_s + rowsMore)
            .add("TfrxChild", u"Note"_s, 30)
            .xml();
    };
    QTest::newRow("a record's child alone on the next page")
        << recordsWithChild({}) << 2 << u"Rows:0x2 Note:0,1"_s << u"Note"_s;
    QTest::newRow("KeepTogether keeps a record with its child")
        << recordsWithChild(u"KeepTogether=\"True\""_s) << 2 << u"Rows:0,1 Note:0,1"_s << u"Rows"_s;

    // A group of 30 + n × 20 + 30 under a filler of 800 (206.9 px left).
    const auto group = [](const QString &headerMore) {
        return Bands()
            .add("TfrxMasterData", u"Filler"_s, 800)
            .add("TfrxGroupHeader", u"Group"_s, 30, headerMore)
            .add("TfrxMasterData", u"Rows"_s, 20)
            .add("TfrxGroupFooter", u"GroupEnd"_s, 30)
            .xml();
    };
    QTest::newRow("a group split where the page ends")
        << group({}) << 8 << u"Group:0 Rows:0x8 GroupEnd:1"_s << u"GroupEnd"_s;
    QTest::newRow("KeepTogether on a group header moves the group")
        << group(u"KeepTogether=\"True\""_s) << 8 << u"Group:1 Rows:1x8 GroupEnd:1"_s << u"Group"_s;
    QTest::newRow("a kept group taller than a page moves once, then flows")
        << group(u"KeepTogether=\"True\""_s) << 60 << u"Group:1 Rows:1x48,2x12 GroupEnd:2"_s << u"Group"_s;

    QTest::newRow("StartNewPage puts each record on a page of its own")
        << Bands().add("TfrxMasterData", u"Rows"_s, 20, u"StartNewPage=\"True\""_s).xml() << 3 << u"Rows:0,1,2"_s
        << u"Rows"_s;
    QTest::newRow("StartNewPage on a group header after a band")
        << Bands()
               .add("TfrxMasterData", u"Filler"_s, 100)
               .add("TfrxGroupHeader", u"Group"_s, 30, u"StartNewPage=\"True\""_s)
               .add("TfrxMasterData", u"Rows"_s, 20)
               .xml()
        << 2 << u"Filler:0 Group:1 Rows:1x2"_s << u"Group"_s;
    QTest::newRow("StartNewPage on a child") << Bands()
                                                    .add("TfrxMasterData", u"Parent"_s, 30, u"Child=\"Child\""_s)
                                                    .add("TfrxChild", u"Child"_s, 30, u"StartNewPage=\"True\""_s)
                                                    .xml()
                                             << 0 << u"Parent:0 Child:1"_s << u"Child"_s;

    const auto hiddenParent = [](const QString &parentMore) {
        return Bands()
            .add("TfrxMasterData", u"Parent"_s, 30, u"Visible=\"False\" Child=\"Child\" "_s + parentMore)
            .add("TfrxChild", u"Child"_s, 30)
            .xml();
    };
    QTest::newRow("a hidden band hides its child") << hiddenParent({}) << 0 << u"Parent: Child:"_s << QString();
    QTest::newRow("PrintChildIfInvisible prints the child")
        << hiddenParent(u"PrintChildIfInvisible=\"True\""_s) << 0 << u"Parent: Child:0"_s << QString();

    // A header of 30 and records of 20: 48 records under it on each page.
    const auto reprinted = [](const char *kind, const QString &headerMore, bool footer) {
        Bands b;
        b.add(kind, u"Header"_s, 30, headerMore).add("TfrxMasterData", u"Rows"_s, 20);
        if (footer)
            b.add("TfrxFooter", u"Footer"_s, 30).add("TfrxMasterData", u"After"_s, 20);
        return b.xml();
    };
    QTest::newRow("a header printed once")
        << reprinted("TfrxHeader", {}, false) << 100 << u"Header:0 Rows:0x48,1x50,2x2"_s << u"Rows"_s;
    QTest::newRow("ReprintOnNewPage on a header") << reprinted("TfrxHeader", u"ReprintOnNewPage=\"True\""_s, false)
                                                  << 100 << u"Header:0,1,2 Rows:0x48,1x48,2x4"_s << u"Header"_s;
    QTest::newRow("ReprintOnNewPage on a group header")
        << reprinted("TfrxGroupHeader", u"ReprintOnNewPage=\"True\""_s, false) << 100
        << u"Header:0,1,2 Rows:0x48,1x48,2x4"_s << u"Header"_s;
    QTest::newRow("a reprinted header over its table's footer, not after it")
        << reprinted("TfrxHeader", u"ReprintOnNewPage=\"True\""_s, true) << 48
        << u"Header:0,1 Rows:0x48 Footer:1 After:1"_s << u"Header"_s;
    QTest::newRow("a column header on every page")
        << Bands().add("TfrxColumnHeader", u"Columns"_s, 30).add("TfrxMasterData", u"Rows"_s, 20).xml() << 100
        << u"Columns:0,1,2 Rows:0x48,1x48,2x4"_s << u"Columns"_s;
    QTest::newRow("KeepHeader with ReprintOnNewPage: the moved header once")
        << Bands()
               .add("TfrxMasterData", u"Filler"_s, 960)
               .add("TfrxHeader", u"Header"_s, 30, u"ReprintOnNewPage=\"True\""_s)
               .add("TfrxMasterData", u"Rows"_s, 20, u"KeepHeader=\"True\""_s)
               .xml()
        << 3 << u"Filler:0 Header:1 Rows:1x3"_s << u"Header"_s;
    QTest::newRow("KeepFooter with ReprintOnNewPage: the header over the moved record")
        << Bands()
               .add("TfrxHeader", u"Header"_s, 30, u"ReprintOnNewPage=\"True\""_s)
               .add("TfrxMasterData", u"Rows"_s, 20, u"KeepFooter=\"True\""_s)
               .add("TfrxFooter", u"Footer"_s, 30)
               .xml()
        << 48 << u"Header:0,1 Rows:0x47,1 Footer:1"_s << u"Header"_s;
}

void TestPrepareBands::bandsLandOnTheirPages()
{
    QFETCH(QString, bands);
    QFETCH(int, rows);
    QFETCH(QString, expected);
    QFETCH(QString, topOfPage2);
    auto report = templateWith(bands);
    QVERIFY(report);
    Rows data(rows);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    // The expectation serves both as the list of names to look up and as the value to compare
    // with.
    QCOMPARE(placement(r, expected), expected);
    const QString outside = outsideTheBody(r);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));
    // Every page has its header and footer; the bands stack without gaps or overlaps.
    for (int page = 0; page < r.pageCount(); ++page) {
        QCOMPARE(itemsOn(r, page, u"Head"_s).size(), 1);
        QCOMPARE(itemsOn(r, page, u"Foot"_s).size(), 1);
        // Holds pointers into the items of r, so sorting it leaves the order of the report itself
        // untouched.
        QList<const PreparedItem *> body;
        for (const PreparedItem &item : r.pages[page].items) {
            if (item.name != u"Head" && item.name != u"Foot")
                body.append(&item);
        }
        std::sort(body.begin(), body.end(), [](auto *a, auto *b) { return a->rect.top() < b->rect.top(); });
        // After sorting by top, comparing neighbours is enough to find an overlap; the 0.01 px
        // absorbs rounding.
        for (qsizetype i = 1; i < body.size(); ++i)
            QVERIFY2(body[i]->rect.top() >= body[i - 1]->rect.bottom() - 0.01, qPrintable(body[i]->name));
    }
    if (topOfPage2.isEmpty()) {
        QCOMPARE(r.pageCount(), 1);
        return;
    }
    QVERIFY(r.pageCount() >= 2);
    const QList<const PreparedItem *> first = itemsOn(r, 1, topOfPage2);
    QVERIFY(!first.isEmpty());
    // The memo sits at Top 0 of its band, so its top is the band's top. QCOMPARE compares doubles
    // with a relative tolerance, so the sum need not match to the last bit.
    QCOMPARE(first.first()->rect.top(), HeaderBottom);
}

void TestPrepareBands::pageHeaderAndFooterRules_data()
{
    QTest::addColumn<QString>("headerMore");
    QTest::addColumn<QString>("footerMore");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("firstRowTop");
    QTest::addColumn<double>("bodyBottom"); // where the body of the first page ends

    // 60 records of 20 px: 50 fit between header and footer, 51 with one of them left out.
    QTest::newRow("both on every page") << QString() << QString() << u"Head:0,1 Foot:0,1 Rows:0x50,1x10"_s
                                        << HeaderBottom << FooterTop;
    QTest::newRow("page header not on the first page")
        << u"PrintOnFirstPage=\"False\""_s << QString() << u"Head:1 Foot:0,1 Rows:0x51,1x9"_s << TopMargin << FooterTop;
    QTest::newRow("page footer not on the first page, its room used")
        << QString() << u"PrintOnFirstPage=\"False\""_s << u"Head:0,1 Foot:1 Rows:0x51,1x9"_s << HeaderBottom
        << FooterTop + 20;
    QTest::newRow("page footer not on the last page")
        << QString() << u"PrintOnLastPage=\"False\""_s << u"Head:0,1 Foot:0 Rows:0x50,1x10"_s << HeaderBottom
        << FooterTop;
}

void TestPrepareBands::pageHeaderAndFooterRules()
{
    QFETCH(QString, headerMore);
    QFETCH(QString, footerMore);
    QFETCH(QString, expected);
    QFETCH(double, firstRowTop);
    QFETCH(double, bodyBottom);
    auto report = templateWith(Bands().add("TfrxMasterData", u"Rows"_s, 20).xml(), headerMore, footerMore);
    QVERIFY(report);
    Rows data(60);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(placement(r, expected), expected);
    const QList<const PreparedItem *> rows = itemsOn(r, 0, u"Rows"_s);
    QCOMPARE(rows.first()->rect.top(), firstRowTop);
    QVERIFY(rows.last()->rect.bottom() <= bodyBottom + 0.5);
    // Together with the line above this pins the page break from both sides: no record too many
    // and none too few.
    QVERIFY(rows.last()->rect.bottom() + 20 > bodyBottom + 0.5); // the next one would not have fitted
}

void TestPrepareBands::tallTopBandContinues_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("report title") << u"title"_s;
    QTest::newRow("page header") << u"page header"_s;
    QTest::newRow("column header") << u"column header"_s;
}

// 80 lines (about 1,300 px) in a band at the top of the page: every line prints once,
// in order, over two pages, and the body follows the last of them.
void TestPrepareBands::tallTopBandContinues()
{
    QFETCH(QString, where);
    // The memo stretches to its text and the band, 20 px high in the template, stretches with it;
    // this is what makes the band taller than the page.
    const QString tall = memo(u"Tall"_s, numberedLines(80), u"StretchMode=\"smActualHeight\""_s);
    const QString tallBand = uR"(Left="0" Width="718" Height="20" Stretched="True")"_s;
    QString bands = Bands().add("TfrxMasterData", u"After"_s, 20).xml();
    QString headerMore;
    QString headerObjects;
    // Top 50 places the band before "After", whose Top is 100, even though its XML is appended
    // behind it.
    if (where == u"title")
        bands += u"<TfrxReportTitle Name=\"Title1\" Top=\"50\" %1>%2</TfrxReportTitle>"_s.arg(tallBand, tall);
    else if (where == u"column header")
        bands += u"<TfrxColumnHeader Name=\"ColumnHeader1\" Top=\"50\" %1>%2</TfrxColumnHeader>"_s.arg(tallBand, tall);
    else {
        // The page header already exists in the template, so it is made to stretch and its memo is
        // exchanged rather than a band being added.
        headerMore = u"Stretched=\"True\""_s;
        headerObjects = tall;
    }
    auto report = templateWith(bands, headerMore, {}, headerObjects);
    QVERIFY(report);
    // No data provider is needed, as the only data band has a fixed row count of 1.
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.pageCount(), 2);
    const QString outside = outsideTheBody(r);
    QVERIFY2(outside.isEmpty(), qPrintable(outside));
    QStringList printed;
    const QList<Found> pieces = allOf(r, u"Tall"_s);
    QCOMPARE(pieces.size(), 2);
    for (const Found &piece : pieces) {
        // The piece's position in the list is computed from its address, which works only because
        // the loop variable is a reference into the list. The first piece must be on page 0, the
        // second on page 1.
        QCOMPARE(piece.page, int(&piece - pieces.data()));
        printed += piece.item->lines;
    }
    QStringList expected;
    for (int n = 1; n <= 80; ++n)
        expected.append(u"第%1行"_s.arg(n));
    // Comparing the joined lines of both pieces catches a line lost, repeated or swapped at the
    // page break.
    QCOMPARE(printed, expected);
    // The first piece fills its page down to the footer; under a title's first piece
    // comes the page header of that page.
    const PreparedItem &first = *pieces[0].item;
    // The page header printed under the title needs 20 px of the first page, so the title has to
    // stop that much earlier.
    const double room = where == u"title" ? FooterTop - 20 : FooterTop;
    QVERIFY(first.rect.bottom() <= room + 0.5);
    // One more line would have crossed the limit, so the break did not come too early.
    QVERIFY(first.rect.bottom() + first.lineHeight > room);
    if (where == u"title") {
        const QList<const PreparedItem *> head = itemsOn(r, 0, u"Head"_s);
        QCOMPARE(head.size(), 1);
        QVERIFY(head[0]->rect.top() >= first.rect.bottom() - 0.01);
        QCOMPARE(first.rect.top(), TopMargin);
    }
    // On the second page: a title goes on under that page's header; a page or column
    // header goes on at the top, in place of the page's own header.
    const PreparedItem &rest = *pieces[1].item;
    // The position is taken at the piece's top plus its gapY, so the rectangle itself may start
    // that much higher than the expected place.
    const double restTop = rest.rect.top() + rest.gapY;
    if (where == u"title") {
        QCOMPARE(itemsOn(r, 1, u"Head"_s).size(), 1);
        QCOMPARE(restTop, HeaderBottom);
    } else if (where == u"page header") {
        QCOMPARE(restTop, TopMargin);
    } else {
        QCOMPARE(itemsOn(r, 1, u"Head"_s).size(), 0);
        QCOMPARE(restTop, TopMargin);
    }
    const Found after = findItem(r, u"After"_s);
    QCOMPARE(after.page, 1);
    QVERIFY(after.item->rect.top() >= rest.rect.bottom() - 0.01);
    // Asks for a second occurrence, counted from 0, and expects none: the body band must not be
    // printed again on either page.
    QVERIFY(!findItem(r, u"After"_s, 1).item);
}

// The header of a table over three pages, seen in the PDF: on each page at the same
// place under the page header, the records below it.
void TestPrepareBands::reprintedHeaderInThePdf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto report = templateWith(Bands()
                                   .add("TfrxHeader", u"Header"_s, 30, u"ReprintOnNewPage=\"True\""_s)
                                   .add("TfrxMasterData", u"Rows"_s, 20)
                                   .xml());
    QVERIFY(report);
    Rows data(100);
    const PreparedReport r = Preparer(*report, &data).prepare();
    const QString path = dir.filePath(u"reprint.pdf"_s);
    const ExportResult written = exportReport(r, ExportFormat::Pdf, path);
    QVERIFY2(written.ok(), qPrintable(written.error));
    QProcess process;
    process.start(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Per page: the top of the word "Header" and of the first record's text (in points).
    static const QRegularExpression word(uR"re(<page |<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"_s);
    QList<double> headerTops;
    QList<double> firstRowTops;
    int page = -1;
    for (const QRegularExpressionMatch &m : word.globalMatch(html)) {
        if (m.captured(0).startsWith(u"<page")) {
            ++page;
            continue;
        }
        const double top = m.captured(1).toDouble();
        if (m.captured(2) == u"Header")
            headerTops.append(top);
        else if (m.captured(2).startsWith(u"Row") && firstRowTops.size() == page)
            firstRowTops.append(top);
    }
    QCOMPARE(page, 2);
    QCOMPARE(headerTops.size(), 3);
    QCOMPARE(firstRowTops.size(), 3);
    const double pt = 72.0 / 96.0;
    for (int p = 0; p < 3; ++p) {
        QVERIFY2(qAbs(headerTops[p] - headerTops[0]) < 0.5, qPrintable(QString::number(headerTops[p])));
        QVERIFY2(qAbs(firstRowTops[p] - headerTops[p] - 30 * pt) < 0.5, qPrintable(QString::number(firstRowTops[p])));
    }
}

// On a page of two columns the table goes on in the second column under its header.
void TestPrepareBands::reprintedHeaderInEachColumn()
{
    auto report = templateWith(Bands()
                                   .add("TfrxHeader", u"Header"_s, 30, u"ReprintOnNewPage=\"True\""_s)
                                   .add("TfrxMasterData", u"Rows"_s, 20)
                                   .xml(),
                               {}, {}, {}, uR"(Columns="2" ColumnWidth="95" ColumnPositions.Text="0&#13;&#10;95")"_s);
    QVERIFY(report);
    Rows data(60);
    const PreparedReport r = Preparer(*report, &data).prepare();
    QCOMPARE(r.pageCount(), 1);
    // placement groups by page, not by column, so both headers and all 60 records count as runs on
    // page 0. Only the names matter in its argument here.
    QCOMPARE(placement(r, u"Header: Rows:"_s), u"Header:0x2 Rows:0x60"_s);
    const PreparedItem *first = findItem(r, u"Header"_s).item;
    const PreparedItem *second = findItem(r, u"Header"_s, 1).item;
    QCOMPARE(first->rect.topLeft(), QPointF(10 * PxPerMm, HeaderBottom));
    QCOMPARE(second->rect.topLeft(), QPointF((10 + 95) * PxPerMm, HeaderBottom));
    // 48 records under the header in the first column, the other 12 under it in the second.
    const PreparedItem *row49 = findItem(r, u"Rows"_s, 48).item;
    QCOMPARE(row49->lines, QStringList{u"Row49"_s});
    QCOMPARE(row49->rect.topLeft(), QPointF((10 + 95) * PxPerMm, HeaderBottom + 30));
}

// Because the class with Q_OBJECT is defined in a source file, its moc output has to be included
// here, after the class.
QTEST_MAIN(TestPrepareBands)
#include "tst_prepare_bands.moc"
