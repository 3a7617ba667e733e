#include "preparetools.h"
#include "report/layout/preparer.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace zedirezov;
using namespace zedirezov::report;
using namespace zedirezov::report::testing;
using namespace Qt::StringLiterals;

// Bands that do not fit above the page footer: split between lines when they may
// (AllowSplit) or when they are taller than a whole page; moved whole to the next page
// when they fit on it.
class TestPrepareSplit : public QObject
{
    Q_OBJECT

private slots:
    void splitBandContinuesOnNextPages_data();
    void splitBandContinuesOnNextPages();
    void memoLinesEachOnceInOrder();
    void richLinesEachOnceNeverCut();
    void tallShapeContinuesOnTheNextPage();
    void tallBandWithoutSplitPrintsEveryLine_data();
    void tallBandWithoutSplitPrintsEveryLine();
    void bandThatFitsAnEmptyPageMovesWhole();
};

namespace {

const double HeaderBottom = 10 * PxPerMm + 20;
const double FooterTop = (297 - 10) * PxPerMm - 20;

struct DocLine
{
    double top;
    double bottom;
};

QList<DocLine> documentLines(const QTextDocument &doc)
{
    QList<DocLine> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const double top = doc.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            if (!block.text().mid(line.textStart(), line.textLength()).trimmed().isEmpty()) // blank: nothing to lose
                lines.append({top + line.y(), top + line.y() + line.height()});
        }
    }
    return lines;
}

int inkIn(const QImage &image, const QRectF &area)
{
    int ink = 0;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return ink;
}

const char *const MemoAttributes = R"(Left="0" Width="300" Height="18.89765" Font.Charset="1" Font.Color="0" )"
                                   R"(Font.Height="-13" Font.Name="Arial" Font.Style="0" ParentFont="False")";

QString memo(const QString &name, double top, const QString &text, const QString &more = {})
{
    return u"<TfrxMemoView Name=\"%1\" Top=\"%2\" %3 %4 Text=\"%5\"/>"_s.arg(name).arg(top).arg(
        QString::fromLatin1(MemoAttributes), more, text);
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n)
        lines.append(u"所见第%1行"_s.arg(n));
    return lines.join(u"&#13;&#10;"_s);
}

// A page with header and footer (as in the data files) holding the given body bands.
std::unique_ptr<ReportTemplate> pageWith(const QString &bands)
{
    const QString xml =
        uR"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.7">)"
        uR"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" )"
        uR"(LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">)"
        uR"(<TfrxPageHeader Name="PageHeader1" Height="20" Left="0" Top="0" Width="718">%1</TfrxPageHeader>)"
        uR"(<TfrxPageFooter Name="PageFooter1" Height="20" Left="0" Top="3000" Width="718">%2</TfrxPageFooter>)"
        uR"(%3</TfrxReportPage></TfrxReport>)"_s.arg(memo(u"Head"_s, 0, u"页眉"_s),
                                                     memo(u"Foot"_s, 0, u"第[Page#]页"_s), bands);
    return readTemplate(xml.toUtf8());
}

QString dataBand(const QString &name, double top, double height, const QString &objects, const QString &more = {})
{
    return u"<TfrxMasterData Name=\"%1\" Top=\"%2\" Height=\"%3\" Left=\"0\" Width=\"718\" RowCount=\"1\" %4>%5</TfrxMasterData>"_s
        .arg(name)
        .arg(top)
        .arg(height)
        .arg(more, objects);
}

} // namespace

void TestPrepareSplit::splitBandContinuesOnNextPages_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("memo") << u"split.fr3"_s;
    QTest::newRow("rich text") << u"splitrich.fr3"_s;
}

void TestPrepareSplit::splitBandContinuesOnNextPages()
{
    QFETCH(QString, file);
    auto report = loadData(file.toLatin1().constData());
    QVERIFY(report);
    QVERIFY(report->findBand(u"MasterData1"_s)->allowSplit);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QVERIFY2(r.pageCount() >= 2, qPrintable(QString::number(r.pageCount())));
    const QList<Found> pieces = allOf(r, u"Long"_s);
    const int last = r.pageCount() - 1;
    for (int page = 0; page <= last; ++page) {
        QCOMPARE(itemsOn(r, page, u"Head"_s).size(), 1);
        const auto foot = itemsOn(r, page, u"Foot"_s);
        QCOMPARE(foot.size(), 1);
        QCOMPARE(foot[0]->lines, QStringList{u"第%1页 共%2页"_s.arg(page + 1).arg(r.pageCount())});
        for (const PreparedItem &item : r.pages[page].items)
            QVERIFY2(!item.clip.isValid(), qPrintable(item.name)); // nothing is cut off
    }
    // One piece a page from the first on, each in the body between header and footer
    // (the last page may hold only what follows the text).
    QVERIFY(pieces.size() == r.pageCount() || pieces.size() == r.pageCount() - 1);
    for (int page = 0; page < pieces.size(); ++page) {
        QCOMPARE(pieces[page].page, page);
        const PreparedItem &item = *pieces[page].item;
        const QRectF piece = item.rect;
        // Where its first line starts: a memo's after its gap, a continued rich text's at the top.
        const double textTop = item.type == PreparedItem::Type::Text || page == 0 ? piece.top() + item.gapY
                                                                                  : piece.top();
        QVERIFY(textTop >= HeaderBottom - 0.01);
        QVERIFY2(piece.bottom() <= FooterTop + 0.5, qPrintable(QString::number(piece.bottom())));
        if (page > 0) // the continuation starts right under the page header
            QCOMPARE(textTop, HeaderBottom);
    }
    // The rule down the band's side is cut with it: a piece on every page, from the
    // continuation's top to the cut.
    const QList<Found> rules = allOf(r, u"Rule"_s);
    QCOMPARE(rules.size(), r.pageCount());
    for (int page = 0; page <= last; ++page) {
        const QLineF rule = rules[page].item->line;
        QCOMPARE(rules[page].page, page);
        if (page > 0)
            QCOMPARE(rule.y1(), HeaderBottom);
        if (page < pieces.size() - 1)
            QCOMPARE(rule.y2(), pieces[page].item->rect.bottom());
    }
    // What lies above the cut stays on the first page, what lies below moves on.
    QCOMPARE(findItem(r, u"Label"_s).page, 0);
    QCOMPARE(findItem(r, u"Beside"_s).page, 0);
    const Found below = findItem(r, u"Below"_s);
    const Found after = findItem(r, u"AfterText"_s);
    QCOMPARE(below.page, last);
    // It keeps its distance from the text above it (the design has it 1.1 px below).
    const double distance = below.item->rect.top() - pieces.last().item->rect.bottom();
    if (pieces.last().page == last)
        QVERIFY2(qAbs(distance - (40 - 20 - 18.89765)) < 0.01, qPrintable(QString::number(distance)));
    else
        QVERIFY(below.item->rect.top() < HeaderBottom + 20);
    // The band after it follows the continuation on the last page.
    QCOMPARE(after.page, last);
    QCOMPARE(after.item->rect.top(), below.item->rect.bottom());
}

void TestPrepareSplit::memoLinesEachOnceInOrder()
{
    auto report = loadData("split.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QStringList expected;
    for (int n = 1; n <= 150; ++n)
        expected.append(u"第%1行"_s.arg(n));
    QStringList printed;
    for (const Found &piece : allOf(r, u"Long"_s)) {
        const PreparedItem &item = *piece.item;
        QVERIFY(!item.lines.isEmpty());
        // Whole lines in each box: it is as tall as its lines with the gaps.
        QVERIFY(item.lines.size() * item.lineHeight <= item.rect.height() - item.gapY + 0.01);
        printed += item.lines;
    }
    QCOMPARE(printed, expected);
    QVERIFY(r.pageCount() >= 3); // 150 lines do not fit on two pages
    // The first piece fills its page: the next line would not have fitted.
    const PreparedItem &first = *findItem(r, u"Long"_s).item;
    QVERIFY(first.rect.bottom() + first.lineHeight > FooterTop);
}

void TestPrepareSplit::richLinesEachOnceNeverCut()
{
    auto report = loadData("splitrich.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    const QList<Found> pieces = allOf(r, u"Long"_s);
    QVERIFY(pieces.size() >= 2);
    const QTextDocument *doc = pieces.first().item->document.get();
    QVERIFY(doc);
    const QList<DocLine> lines = documentLines(*doc);
    QVERIFY(lines.size() > 150); // some paragraphs wrap
    QList<int> shownIn(lines.size(), 0);
    double previousEnd = -1e9;
    for (const Found &found : pieces) {
        const PreparedItem &piece = *found.item;
        QCOMPARE(piece.document.get(), doc); // one document, drawn in parts
        // The part of the document this piece shows, as the renderer draws it.
        const double from = piece.documentOffset - piece.gapY;
        const double to = from + piece.rect.height();
        QVERIFY(from >= previousEnd - 0.01);
        previousEnd = to;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const DocLine &l = lines[i];
            const bool whole = l.top >= from - 0.01 && l.bottom <= to + 0.01;
            const bool touched = l.bottom > from + 0.01 && l.top < to - 0.01;
            QVERIFY2(whole || !touched, qPrintable(u"line %1 cut on page %2"_s.arg(i).arg(found.page + 1)));
            shownIn[i] += whole ? 1 : 0;
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(shownIn[i] == 1, qPrintable(u"line %1 shown %2 times"_s.arg(i).arg(shownIn[i])));
    // Drawn: the continuation shows text from its first line; below the first piece
    // nothing of the document shows on the first page.
    for (qsizetype i = 1; i < pieces.size(); ++i) { // a table row, mid-paragraph, ...
        const PreparedItem &piece = *pieces[i].item;
        const QImage next = r.renderPage(pieces[i].page);
        QVERIFY2(inkIn(next, QRectF(piece.rect.left(), piece.rect.top(), piece.rect.width(), 12)) > 20,
                 qPrintable(QString::number(pieces[i].page)));
    }
    const PreparedItem &first = *pieces.first().item;
    const QImage page = r.renderPage(pieces.first().page);
    QCOMPARE(inkIn(page,
                   QRectF(first.rect.left(), first.rect.bottom() + 1, first.rect.width(),
                          FooterTop - first.rect.bottom() - 2)),
             0);
}

void TestPrepareSplit::tallShapeContinuesOnTheNextPage()
{
    auto report = loadData("tallband.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // The band starts on a fresh page; the shape, which cannot be cut between lines,
    // shows its top part there and the rest on the page after (no error). The next
    // band does not fit under that rest and takes the page after.
    QCOMPARE(r.pageCount(), 4);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(findItem(r, u"First"_s).page, 0);
    const Found upper = findItem(r, u"TallShape"_s);
    QCOMPARE(upper.page, 1);
    QCOMPARE(upper.item->rect.top(), HeaderBottom);
    QVERIFY(upper.item->clip.isValid());
    QCOMPARE(upper.item->clip.bottom(), FooterTop);
    const Found lower = findItem(r, u"TallShape"_s, 1);
    QCOMPARE(lower.page, 2);
    QVERIFY(lower.item->clip.isValid());
    QCOMPARE(lower.item->clip.top(), HeaderBottom);
    const double shown = FooterTop - HeaderBottom;
    QCOMPARE(lower.item->rect.top(), HeaderBottom - shown);
    QCOMPARE(lower.item->rect.bottom(), HeaderBottom + 2000 - shown);
    QVERIFY(!findItem(r, u"TallShape"_s, 2).item);
    const Found last = findItem(r, u"Last"_s);
    QCOMPARE(last.page, 3);
    QCOMPARE(last.item->rect.top(), HeaderBottom);
    for (int page = 0; page < 4; ++page)
        QCOMPARE(itemsOn(r, page, u"Foot"_s)[0]->lines, QStringList{u"第%1页 共4页"_s.arg(page + 1)});
    // Drawn: red down to the footer, none over it; on the next page red from under the
    // header to the shape's end.
    const QImage image = r.renderPage(1);
    const int x = int(upper.item->rect.center().x());
    QCOMPARE(image.pixelColor(x, int(FooterTop) - 2), QColor(Qt::red));
    for (int y = int(FooterTop) + 1; y < image.height(); ++y)
        QVERIFY2(image.pixelColor(x, y) != QColor(Qt::red), qPrintable(QString::number(y)));
    const QImage next = r.renderPage(2);
    for (int y = 0; y < int(HeaderBottom) - 1; ++y)
        QVERIFY2(next.pixelColor(x, y) != QColor(Qt::red), qPrintable(QString::number(y)));
    const int end = int(lower.item->rect.bottom());
    QCOMPARE(next.pixelColor(x, int(HeaderBottom) + 2), QColor(Qt::red));
    QCOMPARE(next.pixelColor(x, end - 2), QColor(Qt::red));
    QVERIFY(next.pixelColor(x, end + 2) != QColor(Qt::red));
}

void TestPrepareSplit::tallBandWithoutSplitPrintsEveryLine_data()
{
    QTest::addColumn<bool>("conclusionInBand");
    QTest::newRow("conclusion in the band") << true;
    QTest::newRow("conclusion in the next band") << false;
}

// A findings text of 90 lines in a band that may not split, after a short band: every
// line prints once, in order, over the pages it needs, and the conclusion after it.
void TestPrepareSplit::tallBandWithoutSplitPrintsEveryLine()
{
    QFETCH(bool, conclusionInBand);
    const QString findings = memo(u"Findings"_s, 0, numberedLines(90), u"StretchMode=\"smActualHeight\""_s);
    const QString conclusion = memo(u"Conclusion"_s, conclusionInBand ? 20 : 0, u"结论"_s);
    QString bands = dataBand(u"MasterData1"_s, 40, 200, memo(u"Before"_s, 0, u"前"_s));
    bands += dataBand(u"MasterData2"_s, 300, 40, findings + (conclusionInBand ? conclusion : QString()),
                      u"Stretched=\"True\""_s);
    if (!conclusionInBand)
        bands += dataBand(u"MasterData3"_s, 400, 20, conclusion);
    auto report = pageWith(bands);
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QStringList printed;
    double previousBottom = -1;
    int previousPage = -1;
    const QList<Found> pieces = allOf(r, u"Findings"_s);
    for (const Found &piece : pieces) {
        const PreparedItem &item = *piece.item;
        QVERIFY(piece.page > previousPage); // one piece a page
        QVERIFY(!item.clip.isValid());
        QVERIFY(item.rect.top() + item.gapY >= HeaderBottom - 0.01);
        QVERIFY2(item.rect.bottom() <= FooterTop + 0.5, qPrintable(QString::number(item.rect.bottom())));
        printed += item.lines;
        previousBottom = item.rect.bottom();
        previousPage = piece.page;
    }
    QStringList expected;
    for (int n = 1; n <= 90; ++n)
        expected.append(u"所见第%1行"_s.arg(n));
    QCOMPARE(printed, expected);
    QCOMPARE(pieces.first().page, 0); // it starts under the short band, as a splitting band does
    QVERIFY(pieces.size() >= 2);
    const Found after = findItem(r, u"Conclusion"_s);
    QVERIFY(after.item);
    QCOMPARE(after.page, r.pageCount() - 1);
    QCOMPARE(after.page, previousPage);
    QVERIFY(after.item->rect.top() >= previousBottom - 0.01);
    QVERIFY(after.item->rect.bottom() <= FooterTop + 0.5);
}

void TestPrepareSplit::bandThatFitsAnEmptyPageMovesWhole()
{
    // 50 lines do not fit under the tall first band but fit on a page of their own.
    QString bands = dataBand(u"MasterData1"_s, 40, 600, memo(u"Before"_s, 0, u"前"_s));
    bands += dataBand(u"MasterData2"_s, 700, 40,
                      memo(u"Findings"_s, 0, numberedLines(50), u"StretchMode=\"smActualHeight\""_s),
                      u"Stretched=\"True\""_s);
    auto report = pageWith(bands);
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    QCOMPARE(r.pageCount(), 2);
    const QList<Found> pieces = allOf(r, u"Findings"_s);
    QCOMPARE(pieces.size(), 1);
    QCOMPARE(pieces[0].page, 1);
    QCOMPARE(pieces[0].item->lines.size(), 50);
    QCOMPARE(pieces[0].item->rect.top(), HeaderBottom);
}

QTEST_MAIN(TestPrepareSplit)
#include "tst_prepare_split.moc"
