// Templates of many thousands of objects: each object is laid out once, in its
// place below the rows that grew, and the work grows with the number of
// objects, not with its square; and the rules by which objects move below those
// that grew, which the one sweep over a band's objects follows.
#include "../support/instrumented.h"
#include "largetemplate.h"
#include "preparetools.h"

#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"

#include <QElapsedTimer>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;
using namespace zedirezov::report::testing;

Q_DECLARE_METATYPE(zedirezov::report::testing::LargeLayout)

namespace {

struct Run
{
    PreparedReport prepared;
    double wallSeconds = 0;
    double cpuSeconds = 0; // of this process: what other work on the machine takes counts less
};

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reads and prepares the template of that many objects.
Run prepareLarge(int objects, LargeLayout layout)
{
    const QByteArray bytes = largeTemplate(objects, layout);
    Run run;
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuNow();
    QString error;
    auto report = TemplateReader::read(bytes, &error);
    if (!report)
        qFatal("%s", qPrintable(error));
    MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    Preparer preparer(*report, &data);
    // A hook that looks its object up before each print, as the viewer's filling does.
    preparer.setBeforePrint([&](const QString &name) { report->findObject(name); });
    run.prepared = preparer.prepare();
    run.cpuSeconds = cpuNow() - cpu;
    run.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    return run;
}

// The least of three runs: the one least disturbed.
double leastCpuPerObject(int objects, LargeLayout layout)
{
    double least = qInf();
    for (int i = 0; i < 3; ++i)
        least = std::min(least, prepareLarge(objects, layout).cpuSeconds / objects);
    return least;
}

// One stretched band of memos: (name, left, top, width, text, shift mode).
struct Memo
{
    const char *name;
    double left;
    double top;
    double width;
    const char *text;
    const char *shiftMode = nullptr;
};

QByteArray bandOf(const QList<Memo> &memos)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\">"
                     "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"0\" "
                     "Width=\"718\" Height=\"100\" RowCount=\"1\" Stretched=\"True\">";
    for (const Memo &m : memos) {
        xml += QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"19\" "
                              "StretchMode=\"smActualHeight\"%5 Text=\"%6\"/>")
                   .arg(QLatin1StringView(m.name))
                   .arg(m.left)
                   .arg(m.top)
                   .arg(m.width)
                   .arg(m.shiftMode ? QStringLiteral(" ShiftMode=\"%1\"").arg(QLatin1StringView(m.shiftMode))
                                    : QString(),
                        QString::fromUtf8(m.text))
                   .toUtf8();
    }
    return xml + "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

// Three lines and two in a memo of one.
constexpr const char *kGrows = "一&#13;&#10;二&#13;&#10;三";
constexpr const char *kTwoLines = "一&#13;&#10;二";

} // namespace

Q_DECLARE_METATYPE(QList<Memo>)

class TestLargeTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyObjectInItsPlace_data();
    void everyObjectInItsPlace();
    void workGrowsWithTheObjects_data();
    void workGrowsWithTheObjects();
    void shiftBelowGrowth_data();
    void shiftBelowGrowth();
};

void TestLargeTemplate::initTestCase()
{
    prepareLarge(100, LargeLayout::OneBand); // fonts, once
}

void TestLargeTemplate::everyObjectInItsPlace_data()
{
    QTest::addColumn<LargeLayout>("layout");
    QTest::newRow("one band") << LargeLayout::OneBand;
    QTest::newRow("one band, shifting when overlapped") << LargeLayout::OneBandOverlapped;
    QTest::newRow("a band per row") << LargeLayout::ManyBands;
}

// 10,000 memos: each printed once, with its text; a memo below another of its column
// on the same page starts below that one's bottom (the two-line rows pushed it down).
void TestLargeTemplate::everyObjectInItsPlace()
{
    QFETCH(LargeLayout, layout);
    constexpr int kObjects = 10000;
    const Run run = prepareLarge(kObjects, layout);
    const PreparedReport &r = run.prepared;
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QHash<QString, QPair<int, const PreparedItem *>> memos;
    for (int p = 0; p < r.pageCount(); ++p) {
        for (const PreparedItem &item : r.pages[p].items) {
            if (item.name.startsWith(u"Memo"))
                QVERIFY2(!std::exchange(memos[item.name], {p, &item}).second, qPrintable(item.name + u" twice"_s));
        }
    }
    QCOMPARE(memos.size(), kObjects);
    for (int i = 0; i < kObjects; ++i) {
        const auto [page, item] = memos.value(u"Memo%1"_s.arg(i));
        QVERIFY(item);
        QCOMPARE(item->lines.join(u' '), u"%1 王芳"_s.arg(i));
        if (i < 10)
            continue;
        const auto [abovePage, above] = memos.value(u"Memo%1"_s.arg(i - 10));
        QVERIFY2(abovePage <= page, qPrintable(u"Memo%1 before the one above it"_s.arg(i)));
        if (abovePage == page)
            QVERIFY2(item->rect.top() >= above->rect.bottom() - 0.01,
                     qPrintable(u"Memo%1 at %2 overlaps the one above it, down to %3"_s.arg(i)
                                    .arg(item->rect.top())
                                    .arg(above->rect.bottom())));
    }
    // Generous, for a loaded machine of two cores: the whole takes well under a second
    // (not under the sanitizers, where the work per object still shows the growth).
    if (!zedirezov::testsupport::kInstrumentedBuild)
        QVERIFY2(run.wallSeconds < 5, qPrintable(u"%1 s"_s.arg(run.wallSeconds)));
}

void TestLargeTemplate::workGrowsWithTheObjects_data()
{
    everyObjectInItsPlace_data();
}

// The processor time per object at 16,000 objects is about that at 2,000; work that
// grows with the square would take 8 times as long per object.
void TestLargeTemplate::workGrowsWithTheObjects()
{
    QFETCH(LargeLayout, layout);
    const double small = leastCpuPerObject(2000, layout);
    const double large = leastCpuPerObject(16000, layout);
    QVERIFY2(large < 3 * small,
             qPrintable(u"%1 µs per object at 2,000, %2 µs at 16,000"_s.arg(small * 1e6).arg(large * 1e6)));
}

void TestLargeTemplate::shiftBelowGrowth_data()
{
    QTest::addColumn<QList<Memo>>("memos");
    // How far "Checked" moves: by the growth of so many memos of three lines and of two.
    QTest::addColumn<int>("threes");
    QTest::addColumn<int>("twos");
    const Memo grows{"Grows", 0, 0, 300, kGrows};
    QTest::newRow("below") << QList<Memo>{grows, {"Checked", 0, 20, 300, "x"}} << 1 << 0;
    QTest::newRow("below and beside") << QList<Memo>{grows, {"Checked", 400, 20, 200, "x"}} << 1 << 0;
    QTest::newRow("beside, when overlapped")
        << QList<Memo>{grows, {"Checked", 400, 20, 200, "x", "smWhenOverlapped"}} << 0 << 0;
    QTest::newRow("under it, when overlapped")
        << QList<Memo>{grows, {"Checked", 250, 20, 200, "x", "smWhenOverlapped"}} << 1 << 0;
    QTest::newRow("edge to edge, when overlapped")
        << QList<Memo>{grows, {"Checked", 300, 20, 200, "x", "smWhenOverlapped"}} << 0 << 0;
    QTest::newRow("never shifting") << QList<Memo>{grows, {"Checked", 0, 20, 300, "x", "smDontShift"}} << 0 << 0;
    QTest::newRow("starting beside its bottom") << QList<Memo>{grows, {"Checked", 400, 10, 200, "x"}} << 0 << 0;
    QTest::newRow("within half a pixel of its bottom") << QList<Memo>{grows, {"Checked", 0, 18.6, 300, "x"}} << 1 << 0;
    QTest::newRow("the template's order kept") << QList<Memo>{{"Checked", 0, 20, 300, "x"}, grows} << 1 << 0;
    QTest::newRow("below two that grew, the larger")
        << QList<Memo>{{"Small", 0, 0, 100, kTwoLines}, {"Large", 200, 0, 100, kGrows}, {"Checked", 0, 20, 300, "x"}}
        << 1 << 0;
    QTest::newRow("a chain: each moved by the one above")
        << QList<Memo>{grows,
                       {"Middle", 0, 20, 300, kGrows, "smWhenOverlapped"},
                       {"Checked", 0, 40, 300, "x", "smWhenOverlapped"}}
        << 2 << 0;
    QTest::newRow("a wide one that grew less, a narrow one more")
        << QList<Memo>{{"Wide", 0, 0, 600, kTwoLines},
                       {"Narrow", 100, 20, 50, kGrows, "smDontShift"},
                       {"Checked", 110, 40, 20, "x", "smWhenOverlapped"}}
        << 1 << 0;
    QTest::newRow("a wide one that grew more, a narrow one less")
        << QList<Memo>{{"Wide", 0, 0, 600, kGrows},
                       {"Narrow", 100, 20, 50, kTwoLines, "smDontShift"},
                       {"Checked", 110, 40, 20, "x", "smWhenOverlapped"}}
        << 1 << 0;
    QTest::newRow("beside the wide one, under the narrow one")
        << QList<Memo>{{"Wide", 0, 0, 100, kGrows},
                       {"Narrow", 200, 20, 50, kTwoLines, "smDontShift"},
                       {"Checked", 210, 40, 20, "x", "smWhenOverlapped"}}
        << 0 << 1;
}

// A memo of one line (19 pixels) whose text needs three lines grows to them; "Checked"
// moves by the growth of those above it that it may move for.
void TestLargeTemplate::shiftBelowGrowth()
{
    QFETCH(QList<Memo>, memos);
    QFETCH(int, threes);
    QFETCH(int, twos);
    QString error;
    auto report = TemplateReader::read(bandOf(memos), &error);
    QVERIFY2(report, qPrintable(error));
    const PreparedReport r = Preparer(*report, nullptr).prepare();
    const PreparedItem *checked = findItem(r, u"Checked"_s).item;
    QVERIFY(checked);
    const double top = std::find_if(memos.cbegin(), memos.cend(), [](const Memo &m) {
                           return qstrcmp(m.name, "Checked") == 0;
                       })->top;
    const double moved = checked->rect.top() - r.pages[0].marginsMm.top() * PxPerMm - top;
    const auto growth = [&](int lineCount) { return lineCount * checked->lineHeight + 2 * checked->gapY - 19; };
    const double expected = threes * growth(3) + twos * growth(2);
    QVERIFY2(std::abs(moved - expected) < 0.01, qPrintable(u"moved %1, not %2"_s.arg(moved).arg(expected)));
}

QTEST_MAIN(TestLargeTemplate)
#include "tst_largetemplate.moc"
