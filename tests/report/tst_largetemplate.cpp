// Templates of many thousands of objects: each object is laid out once, in its
// place below the rows that grew, and the work grows with the number of
// objects, not with its square.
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

} // namespace

class TestLargeTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyObjectInItsPlace_data();
    void everyObjectInItsPlace();
    void workGrowsWithTheObjects_data();
    void workGrowsWithTheObjects();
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
                                    .arg(item->rect.top()).arg(above->rect.bottom())));
    }
    // Generous, for a loaded machine of two cores: the whole takes well under a second.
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
    QVERIFY2(large < 3 * small, qPrintable(u"%1 µs per object at 2,000, %2 µs at 16,000"_s.arg(small * 1e6).arg(large * 1e6)));
}

QTEST_MAIN(TestLargeTemplate)
#include "tst_largetemplate.moc"
