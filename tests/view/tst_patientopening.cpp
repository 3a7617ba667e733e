// The opening of a patient: its steps in order, a failing step ending it, and
// nothing before a search.
#include "view/patientopening.h"

#include "common/failure.h"

#include "patientrow.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::view;
using namespace zedirezov::testing;

namespace {

// The main window's part, noting what the opening asks of it.
class Recorder : public PatientOpeningSteps
{
public:
    // False stands for the time before a search, when there is no current row.
    bool open = true;
    Row row;
    QStringList calls;
    QStringList details;

    bool hasSearchResult() const override { return open; }
    // Goes through readerOf(), so a column removed from the row throws Failure in the middle of
    // the opening.
    QString readText(const QString &column) const override { return readerOf(row)(column); }
    int readInteger(const QString &column) const override { return readText(column).toInt(); }
    void clearDetails() override
    {
        calls << u"clear"_s;
        details.clear();
    }
    // Kept apart from calls, so that one full opening leaves exactly four entries there, whatever
    // the number of lines.
    void appendDetailsLine(const QString &line) override { details << line; }
    void showImages(const QString &path) override { calls << u"images "_s + path; }
    void showReport(int id) override { calls << u"report "_s + QString::number(id); }
    void applyViewSwitch() override { calls << u"switch"_s; }
};

} // namespace

class TestPatientOpening : public QObject
{
    Q_OBJECT

private slots:
    void openingOrder();
    void openingStopsAtFailure();
    void openingBeforeSearch();
    void showPatientWithoutSwitch();
};

void TestPatientOpening::openingOrder()
{
    Row a = emptyRow();
    a[u"name"_s] = u"甲"_s;
    a[u"ImagePath"_s] = u"D:\\data\\病人图像\\P1"_s;
    a[u"id"_s] = u"7"_s;
    Row b = emptyRow();
    b[u"name"_s] = u"乙"_s;
    b[u"id"_s] = u"8"_s;

    Recorder r;
    r.row = a;
    // Opened twice on purpose: without the clearing first, the second opening would leave 64
    // lines.
    openPatient(r);
    openPatient(r);
    QCOMPARE(r.details.size(), 32); // the same patient twice: once
    r.row = b;
    openPatient(r);
    QCOMPARE(r.details.at(2), u"【 姓  名 】:乙"_s);
    QCOMPARE(r.details.size(), 32);
    const QStringList once = {u"clear"_s, u"images D:\\data\\病人图像\\P1"_s, u"report 7"_s, u"switch"_s};
    QCOMPARE(r.calls.mid(0, 4), once);
    // Two openings of the first patient made 4 calls each, so the other patient's begin at 8. An
    // empty path is still passed on to showImages().
    QCOMPARE(r.calls.mid(8), (QStringList{u"clear"_s, u"images "_s, u"report 8"_s, u"switch"_s}));
}

void TestPatientOpening::openingStopsAtFailure()
{
    Recorder r;
    r.row = emptyRow();
    r.row.remove(u"baogaoshijian"_s);
    r.details << u"previous patient"_s;
    QVERIFY_THROWS_EXCEPTION(Failure, openPatient(r));
    QCOMPARE(r.calls, QStringList{u"clear"_s}); // no images, report or view switch
    // The earlier line was cleared, then the title and 17 labelled lines were written before
    // baogaoshijian was read. They stay when the opening fails.
    QCOMPARE(r.details.size(), 18);
}

void TestPatientOpening::openingBeforeSearch()
{
    Recorder r;
    r.open = false;
    r.row = emptyRow();
    openPatient(r);
    // Both entry points have to check for a search result themselves, as either can be called
    // alone.
    showPatient(r);
    QVERIFY(r.calls.isEmpty());
    QVERIFY(r.details.isEmpty());
}

void TestPatientOpening::showPatientWithoutSwitch()
{
    // Showing a patient neither empties the details first nor turns the page.
    Recorder r;
    r.row = emptyRow();
    r.row[u"id"_s] = u"3"_s;
    r.details << u"kept"_s;
    showPatient(r);
    QCOMPARE(r.calls, (QStringList{u"images "_s, u"report 3"_s}));
    QCOMPARE(r.details.first(), u"kept"_s);
    // The line that was there plus the 32 lines of an empty row.
    QCOMPARE(r.details.size(), 33);
}

QTEST_GUILESS_MAIN(TestPatientOpening)
#include "tst_patientopening.moc"
