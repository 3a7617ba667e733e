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
// (AllowSplit), clipped above the footer when they may not and are taller than a page.
class TestPrepareSplit : public QObject
{
    Q_OBJECT

private slots:
    void splitBandContinuesOnNextPages_data();
    void splitBandContinuesOnNextPages();
    void memoLinesEachOnceInOrder();
    void richLinesEachOnceNeverCut();
    void tallBandIsClippedAboveTheFooter();
};

namespace {

const double HeaderBottom = 10 * PxPerMm + 20;
const double FooterTop = (297 - 10) * PxPerMm - 20;

QList<Found> allOf(const PreparedReport &r, const QString &name)
{
    QList<Found> out;
    for (int n = 0;; ++n) {
        const Found f = findItem(r, name, n);
        if (!f.item)
            return out;
        out.append(f);
    }
}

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
        const double textTop = item.type == PreparedItem::Type::Text || page == 0 ? piece.top() + item.gapY : piece.top();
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
    QCOMPARE(inkIn(page, QRectF(first.rect.left(), first.rect.bottom() + 1, first.rect.width(),
                                FooterTop - first.rect.bottom() - 2)), 0);
}

void TestPrepareSplit::tallBandIsClippedAboveTheFooter()
{
    auto report = loadData("tallband.fr3");
    QVERIFY(report);
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    // The band goes to a fresh page and is cut off there, as designed (no error); the
    // next band takes the page after.
    QCOMPARE(r.pageCount(), 3);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(findItem(r, u"First"_s).page, 0);
    const Found tall = findItem(r, u"TallShape"_s);
    QCOMPARE(tall.page, 1);
    QCOMPARE(tall.item->rect.top(), HeaderBottom);
    QVERIFY(tall.item->clip.isValid());
    QCOMPARE(tall.item->clip.bottom(), FooterTop);
    QCOMPARE(findItem(r, u"Last"_s).page, 2);
    QCOMPARE(findItem(r, u"Last"_s).item->rect.top(), HeaderBottom);
    for (int page = 0; page < 3; ++page)
        QCOMPARE(itemsOn(r, page, u"Foot"_s)[0]->lines, QStringList{u"第%1页 共3页"_s.arg(page + 1)});
    // Drawn: red down to the footer, none over it.
    const QImage image = r.renderPage(1);
    const int x = int(tall.item->rect.center().x());
    QCOMPARE(image.pixelColor(x, int(FooterTop) - 2), QColor(Qt::red));
    for (int y = int(FooterTop) + 1; y < image.height(); ++y)
        QVERIFY2(image.pixelColor(x, y) != QColor(Qt::red), qPrintable(QString::number(y)));
}

QTEST_MAIN(TestPrepareSplit)
#include "tst_prepare_split.moc"
