// The memo lines kept between preparations: the same lines as a fresh layout for every
// kind of memo, other lines where anything they depend on differs, and a bounded cache.

#include "report/layout/htmltext_p.h"
#include "report/layout/linemetrics_p.h"
#include "report/layout/memolinecache_p.h"
#include "report/render/preparedreport.h"

#include <QTest>

using namespace zedirezov::report;
using namespace Qt::StringLiterals;

// Each test builds an item with memoItem, breaks its lines directly with breakMemoLines, and
// breaks an equal item through MemoLineCache::breakLines. The direct result is the reference, so
// no expected lines are written out and the tests do not depend on which font the machine has.
// Most comparisons go through describe, which turns the outcome into one string. The size of the
// cache is checked beside the lines, since the lines alone cannot tell a kept entry from a fresh
// layout.
Q_DECLARE_METATYPE(zedirezov::report::HAlign)

namespace {

// A memo's item as the layout makes it before breaking its lines.
PreparedItem memoItem(const QRectF &rect, HAlign align = HAlign::Left, int rotation = 0)
{
    PreparedItem item;
    item.type = PreparedItem::Type::Text;
    item.rect = rect;
    item.font = QFont(u"宋体"_s);
    item.font.setPixelSize(13);
    item.hAlign = align;
    item.rotation = rotation;
    const LineMetrics m = lineMetrics(item.font);
    item.ascent = m.ascent;
    item.lineHeight = m.ascent + m.descent + 2;
    return item;
}

// Both branches yield the same type, so a row can switch markup on without changing the test. The
// callback given to parseHtmlTags returns its text as is, so nothing is substituted.
MemoText memoText(const QString &source, bool html)
{
    if (html)
        return parseHtmlTags(source, {}, [](const QString &t) { return t; });
    return MemoText{normalLineEnds(source), {}};
}

// Covers the lines, the scale, the metrics and the styled runs, but not the rectangle. Numbers
// have QString::number's default six significant digits, so smaller differences do not show.
QString describe(const PreparedItem &item)
{
    QStringList out{item.lines.join(u'|'), QString::number(item.scaleX), QString::number(item.ascent),
                    QString::number(item.lineHeight)};
    for (const StyledLine &line : item.styled) {
        QString runs = line.justified ? u"J:"_s : u"-:"_s;
        for (const TextRun &run : line.runs)
            runs += run.text + u'/' + run.font.key() + u'/' + run.color.name() + u'/' + QString::number(run.shift)
                + u';';
        out.append(runs);
    }
    return out.join(u'\n');
}

// Has no line break of its own: 44 full-width characters at 13 pixels take about 572 pixels, so a
// box 180 or 300 wide forces wrapping.
const QString kFindings = u"超声所见：肝脏大小形态正常，包膜光滑，实质回声均匀，血管走行清晰。胆囊大小正常，壁光滑。"_s;

} // namespace

class TestMemoLineCache : public QObject
{
    Q_OBJECT

private slots:
    void sameAsFreshLayout_data();
    void sameAsFreshLayout();
    void otherBoxOtherLines();
    void bounded();
};

void TestMemoLineCache::sameAsFreshLayout_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<HAlign>("align");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<bool>("mayGrow");
    const QRectF narrow(0, 0, 180, 200);
    QTest::newRow("wrapped findings") << kFindings << false << narrow << HAlign::Left << 0 << true << true;
    QTest::newRow("justified") << kFindings << false << narrow << HAlign::Block << 0 << true << true;
    QTest::newRow("unwrapped") << kFindings << false << narrow << HAlign::Left << 0 << false << false;
    QTest::newRow("tags") << u"<b>诊断：</b><font color=\"#FF0000\" size=\"14\">肝胆未见明显异常</font><sup>1</sup>"_s
                          << true << narrow << HAlign::Left << 0 << true << true;
    QTest::newRow("turned") << kFindings << false << QRectF(0, 0, 40, 300) << HAlign::Left << 90 << true << false;
    // Two designed lines a little too wide for a two-line box: kept, squeezed across.
    QTest::newRow("squeezed") << u"肝脏大小形态正常包膜\n胆囊大小正常壁光滑"_s << false << QRectF(0, 0, 125, 34)
                              << HAlign::Left << 0 << true << false;
    // Empty text takes an entry too, as the size check runs for this row as well.
    QTest::newRow("empty") << QString() << false << narrow << HAlign::Left << 0 << true << true;
}

// Laid out, then from the cache: both as a fresh layout gives them.
void TestMemoLineCache::sameAsFreshLayout()
{
    QFETCH(QString, source);
    QFETCH(bool, html);
    QFETCH(QRectF, rect);
    QFETCH(HAlign, align);
    QFETCH(int, rotation);
    QFETCH(bool, wordWrap);
    QFETCH(bool, mayGrow);
    const MemoText text = memoText(source, html);
    const MemoBreaking how{wordWrap, mayGrow, 2};
    PreparedItem fresh = memoItem(rect, align, rotation);
    breakMemoLines(text, fresh, how);
    MemoLineCache cache(8);
    // The first round fills the empty cache and the second asks with equal input; a size still at
    // 1 shows that no second entry was made.
    for (int round = 0; round < 2; ++round) {
        PreparedItem item = memoItem(rect, align, rotation);
        // A stale line, which breakLines must replace and not append to; the fresh item never had
        // it.
        item.lines = QStringList{u"left over"_s};
        cache.breakLines(text, item, how);
        QCOMPARE(describe(item), describe(fresh));
        QCOMPARE(cache.size(), 1);
    }
}

// Whatever the lines depend on makes another entry: the width, the font, the breaking.
void TestMemoLineCache::otherBoxOtherLines()
{
    MemoLineCache cache(16);
    const MemoText text = memoText(kFindings, false);
    const MemoBreaking how{true, true, 2};
    PreparedItem bigger = memoItem(QRectF(0, 0, 180, 200));
    // Ascent and line height stay as computed for 13 pixels, so the font alone sets this case
    // apart from the first.
    bigger.font.setPixelSize(16);
    // The first case is the base; each other one changes a single input: width 300, font size 16,
    // or no word wrap.
    const QList<std::pair<PreparedItem, MemoBreaking>> cases{
        {memoItem(QRectF(0, 0, 180, 200)), how},
        {memoItem(QRectF(0, 0, 300, 200)), how},
        {bigger, how},
        {memoItem(QRectF(0, 0, 180, 200)), MemoBreaking{false, true, 2}},
    };
    QStringList seen;
    for (const auto &[made, breaking] : cases) {
        PreparedItem fresh = made;
        breakMemoLines(text, fresh, breaking);
        PreparedItem item = made;
        cache.breakLines(text, item, breaking);
        QCOMPARE(describe(item), describe(fresh));
        seen << describe(item);
    }
    QCOMPARE(cache.size(), 4);
    // Four entries show that the inputs are told apart; four different descriptions show that each
    // change really alters the result.
    seen.removeDuplicates();
    QCOMPARE(seen.size(), 4);
}

// Never more than its capacity; a patient's long findings are not kept at all.
void TestMemoLineCache::bounded()
{
    MemoLineCache cache(5);
    QCOMPARE(cache.capacity(), 5);
    const MemoBreaking how{true, true, 2};
    // The number in the text makes all 20 sources different, so from the sixth on an older entry
    // has to give way.
    for (int i = 0; i < 20; ++i) {
        PreparedItem item = memoItem(QRectF(0, 0, 180, 200));
        cache.breakLines(memoText(u"第%1段：%2"_s.arg(i).arg(kFindings), false), item, how);
        QVERIFY(cache.size() <= 5);
    }
    QCOMPARE(cache.size(), 5);
    QString findings;
    // Whole copies are added until the length first exceeds the limit, so the text ends less than
    // one copy above it.
    while (findings.size() <= MemoLineCache::MaxTextLength)
        findings += kFindings;
    PreparedItem item = memoItem(QRectF(0, 0, 180, 200));
    PreparedItem fresh = item;
    breakMemoLines(memoText(findings, false), fresh, how);
    MemoLineCache empty(5);
    empty.breakLines(memoText(findings, false), item, how);
    // Text too long to keep must still be laid out for the caller.
    QCOMPARE(item.lines, fresh.lines);
    QCOMPARE(empty.size(), 0);
}

QTEST_MAIN(TestMemoLineCache)
#include "tst_memolinecache.moc"
