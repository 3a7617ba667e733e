// One damaged page of the patient table: list and export name it once, list
// the rows of every other page (those libmdb reads from the sound copy) and
// end with status 3; an export whose database is overwritten under it stops
// at the first fault and tells it once.
#include "batchrun.h"
#include "support/damagedset.h"
#include "support/mdboracle.h"

#include "batch/exportrun.h"
#include "batch/patientlookup.h"
#include "data/patientdatabase.h"
#include "data/query/query.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testing::BatchRun;
namespace damagedset = testing::damagedset;

namespace {

// Expected texts pass the database path through here, because they are compared with messages that
// show it in native separators.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Relies on the cp program and on `to` not existing yet: cp -r into an existing folder would put
// the copy inside it, and dir.fy would not be where the test looks. execute() gives a negative
// number when cp cannot start or crashes, so only 0 counts as copied.
bool copyFolder(const QString &from, const QString &to)
{
    return QProcess::execute(u"cp"_s, {u"-r"_s, from, to}) == 0;
}

} // namespace

// Each data row works in a folder of its own below m_dir, named after the row's values, so damage
// done for one row does not reach another, nor the demo set in the build directory.
class TestBatchPageDamage : public QObject
{
    Q_OBJECT

private slots:
    void damagedDataPage_data();
    void damagedDataPage();
    void exportStopsAtTheFirstFault_data();
    void exportStopsAtTheFirstFault();

private:
    QTemporaryDir m_dir;
};

void TestBatchPageDamage::damagedDataPage_data()
{
    QTest::addColumn<QString>("source"); // "demo" or "written"
    // An index into the list from tableDataPages, not a page number of the file; a negative value
    // stands for the last page, whatever the count.
    QTest::addColumn<int>("nth");        // which data page of the patient table is damaged
    // The demo set's page 4, the one `dd ... seek=$((4*4096))` hits: its first patient page.
    QTest::newRow("demo set, page 4") << u"demo"_s << 0;
    QTest::newRow("written set, a middle page") << u"written"_s << 2;
    QTest::newRow("written set, the last page") << u"written"_s << -1;
}

void TestBatchPageDamage::damagedDataPage()
{
    QFETCH(QString, source);
    QFETCH(int, nth);
    const QString set = m_dir.filePath(source + QString::number(nth));
    if (source == u"demo") {
        const QString demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
        if (!QFile::exists(demo + u"/dir.fy"_s))
            QSKIP("the demo backup set has not been built");
        // The damage goes to this copy; the built demo set is used by other tests too.
        QVERIFY(copyFolder(demo, set));
    } else {
        damagedset::writeSet(set);
        damagedset::writeManyPatients(set + u"/dir.fy"_s, 40);
    }
    const QString db = set + u"/dir.fy"_s;
    // Read before any damage is done: this dump is what the expected ids are taken from, so it has
    // to come ahead of zeroPageType below.
    const std::optional<mdboracle::TableDump> sound = mdboracle::readTable(db, u"patient"_s);
    QVERIFY(sound);
    const QList<damagedset::DataPage> pages = damagedset::tableDataPages(damagedset::readBytes(db));
    // With four pages or more, index 2 is neither the first nor the last page, so the "middle
    // page" row tests what it says.
    QVERIFY(pages.size() >= 4);
    const damagedset::DataPage hit = pages.at(nth < 0 ? pages.size() - 1 : nth);
    if (source == u"demo")
        QCOMPARE(hit.page, 4);
    // The rows come in page order: those of the damaged page are left out.
    int before = 0;
    // Counts the rows on pages with a lower number, which is the index of the damaged page's first
    // row in the dump. If pages 4, 5 and 6 held 10 rows each and page 5 were hit, before would be
    // 10 and rows 10 to 19 would be left out.
    for (const damagedset::DataPage &page : pages)
        before += page.page < hit.page ? page.rows : 0;
    const int idAt = int(sound->columnNames().indexOf(u"id"_s));
    QStringList expected;
    for (int row = 0; row < sound->rows.size(); ++row)
        if (row < before || row >= before + hit.rows)
            expected.append(sound->rows.at(row).at(idAt));
    // Fails if the damaged page's rows do not all lie inside the dump, that is, if the page list
    // and the dump disagree about the table.
    QCOMPARE(expected.size(), sound->rows.size() - hit.rows);
    damagedset::zeroPageType(db, hit.page);

    // The page type shown is 0x00 because zeroPageType has just cleared it; another kind of damage
    // would need another text here.
    const QString warning = u"warning: 数据库文件 %1 在第 %2 页损坏：表 patient 的页映射列有该页，"
                            "该页却不是数据页（页类型 0x00）；该页上的行未列出。\n"_s.arg(native(db))
                                .arg(hit.page);
    const BatchRun list = testing::runBatchCommand({u"--backup-set"_s, set, u"list"_s});
    QCOMPARE(list.status, 3);
    // Standard error is compared as a whole, so a second warning or any other line fails the test.
    QCOMPARE(list.err, warning);
    QStringList ids;
    // The id is the first tab-separated field of a line; comparing the ids in order also shows
    // that rows after the gap are neither lost nor moved.
    for (const QString &line : list.out.split(u'\n', Qt::SkipEmptyParts))
        ids.append(line.section(u'\t', 0, 0));
    QCOMPARE(ids, expected);

    const QString out = m_dir.filePath(u"out-"_s + source + QString::number(nth));
    QVERIFY(QDir().mkpath(out));
    const BatchRun exported = testing::runBatchCommand(
        {u"--backup-set"_s, set, u"export"_s, u"--all"_s, u"--out"_s, out, u"--jobs"_s, u"3"_s}, false);
    QCOMPARE(exported.status, 3);
    // Only the start is compared, since an export writes further lines after the warning, among
    // them the summary checked below.
    QVERIFY2(exported.err.startsWith(warning), qPrintable(exported.err));
    // The export is asked for three jobs, yet the damage must be told once and not again for each
    // job or patient.
    QCOMPARE(exported.err.count(u"页损坏"_s), 1);
    QVERIFY2(exported.err.contains(u"%1 patients: "_s.arg(expected.size())), qPrintable(exported.err));
    QVERIFY2(exported.err.contains(u", 0 not written"_s), qPrintable(exported.err));
}

void TestBatchPageDamage::exportStopsAtTheFirstFault_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message"); // a part of the one message
    QTest::newRow("the whole file random") << u"whole"_s << u"不是 Jet 数据库"_s;
    QTest::newRow("the patient pages random") << u"pages"_s << u"数据库文件 "_s;
}

// The order is the point: the tasks are gathered from a sound database, the file is then
// overwritten, and only after that does runExportJob start on tasks that were valid when made.
void TestBatchPageDamage::exportStopsAtTheFirstFault()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    const QString set = m_dir.filePath(u"changing-"_s + what);
    damagedset::writeSet(set);
    const QString db = set + u"/dir.fy"_s;
    damagedset::writeManyPatients(db, 60);
    const BackupSet backupSet(set);
    // The rows as the run found them before the file was overwritten.
    QList<batch::ExportTask> tasks;
    {
        // The search lives in this block alone and is out of scope before the file is overwritten;
        // the tasks keep the row number and id they need.
        const auto dm = batch::openSearch(backupSet, {});
        for (int row = 0; row < dm->query().rowCount(); ++row) {
            const QString id = batch::idText(dm->query(), row);
            tasks.append({row, id, id, {}});
        }
    }
    QCOMPARE(tasks.size(), 60);
    QByteArray bytes = damagedset::readBytes(db);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // Overwrites bytes in place and leaves the length alone, so the file keeps its size and its
    // page boundaries.
    auto scramble = [&](qsizetype from, qsizetype length) {
        for (qsizetype i = from; i < from + length; ++i)
            bytes[i] = char(random.bounded(256));
    };
    if (what == u"whole") {
        // This takes the file's header too, which is why the expected message says that it is no
        // Jet database.
        scramble(0, bytes.size());
    } else {
        // The page list is worked out once, before the first page is scrambled. A page's offset is
        // its number times 4096, so page 4 covers bytes 16384 to 20479; the other pages stay
        // readable and the fault shows up only at the patient rows.
        for (const damagedset::DataPage &page : damagedset::tableDataPages(bytes))
            scramble(page.page * 4096, 4096);
    }
    QVERIFY(damagedset::writeBytes(db, bytes));

    const QString out = m_dir.filePath(u"out-changing-"_s + what);
    QVERIFY(QDir().mkpath(out));
    const batch::ExportJob job{backupSet, {}, batch::ExportFormat::Pdf, out, u"Hospital"_s, QString(), 3};
    QStringList messages;
    int written = 0;
    // Gathers the messages of all outcomes and counts the written ones, the comparison adding 1 or
    // 0.
    batch::runExportJob(job, tasks, {nullptr, [&](int, const batch::ExportOutcome &outcome) {
                                         messages << outcome.messages;
                                         written += outcome.kind == batch::ExportOutcome::Kind::Written;
                                     }});
    // One message, not one for each of the 60 patients.
    QCOMPARE(messages.size(), 1);
    // first() needs a message to be there; the size check above has already ended the test if
    // there is none.
    QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
    QVERIFY2(messages.first().contains(native(db)), qPrintable(messages.first()));
    QVERIFY2(messages.first().endsWith(u"导出就此停止，其余患者未导出。"_s), qPrintable(messages.first()));
    QCOMPARE(written, 0);
}

QTEST_MAIN(TestBatchPageDamage)
#include "tst_batchpagedamage.moc"
