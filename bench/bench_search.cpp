// bench_search: the patient search on backup databases of 200,000 and 1,000,000
// patients, each measured against `mdb-export dir.fy patient > /dev/null` on the
// same file in the same run. Goals: each search at most 0.2 of the export,
// connecting under 0.05 of it, the open query under 100 MB; showing a screenful
// of rows anywhere and locating a late patient under 20 ms, whatever the grid
// showed before, in the data and in the viewer's grid painting them; and at
// 1,000,000 rows the same ratios as at 200,000. The window's search, whose
// grid grows while the table is read: its first painted screen within 0.1 s,
// at most twice that of 10,000 patients, and each hit of a search by name
// painted within 50 ms of the scan finding it.

#include "benchresult.h"
#include "../tests/data/patientfixture.h"

#include "app/widgets/resultgrid.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;

namespace {

const QString kFindings = u"肝脏形态大小正常，包膜光滑，实质回声均匀，肝内管道结构清晰。胆囊大小正常，壁光滑，"
                          "腔内未见明显异常回声。胰腺形态大小正常，回声均匀。脾脏大小正常，实质回声均匀。"_s;

QString pick(QRandomGenerator &r, QStringView chars)
{
    return chars.mid(r.bounded(int(chars.size())), 1).toString();
}

QHash<QString, QVariant> patientRow(int i, QRandomGenerator &r)
{
    static const QStringList parts = {u"腹部"_s, u"心脏"_s, u"甲状腺"_s, u"乳腺"_s, u"子宫附件"_s, u"泌尿系"_s};
    static const QStringList depts = {u"妇产科"_s, u"消化内科"_s, u"心内科"_s, u"外科"_s, u"体检中心"_s};
    const QStringView surnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹";
    const QStringView given = u"芳伟娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚华玉萍红玲燕飞鹏辉";
    const bool inpatient = r.bounded(3) == 0;
    const QString part = parts[r.bounded(int(parts.size()))];
    const QDateTime reported = QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC).addSecs(r.bounded(14 * 365 * 86400));
    // One patient in 80,000 has a name that no one else has: the search by name finds 3 rows
    // of 200,000, 13 of 1,000,000.
    const QString name = i % 80000 == 1 ? u"欧阳测试"_s : pick(r, surnames) + pick(r, given) + pick(r, given);
    const int start = r.bounded(int(kFindings.size()) - 20);
    return {{u"id"_s, i},
            {u"csid"_s, 20100000.0 + i},
            {u"name"_s, name},
            {u"sex"_s, r.bounded(2) ? u"男"_s : u"女"_s},
            {u"age"_s, QString::number(1 + r.bounded(94))},
            {u"ageunit"_s, u"岁"_s},
            {u"songjianpart"_s, depts[r.bounded(int(depts.size()))]},
            {u"patientsource"_s, inpatient ? u"住院"_s : u"门诊"_s},
            {u"bednum"_s, inpatient ? QVariant(u"%1床"_s.arg(1 + r.bounded(59))) : QVariant()},
            {u"zhuyuannum"_s,
             inpatient ? QVariant(u"ZY%1"_s.arg(int(r.bounded(1000000)), 6, 10, QLatin1Char('0'))) : QVariant()},
            {u"menzhennum"_s,
             inpatient ? QVariant() : QVariant(u"MZ%1"_s.arg(int(r.bounded(1000000)), 6, 10, QLatin1Char('0')))},
            {u"shenqingdoc"_s, pick(r, surnames) + u"医生"_s},
            {u"jianchadoc"_s, pick(r, surnames) + pick(r, given)},
            {u"baogaodoc"_s, pick(r, surnames) + pick(r, given)},
            {u"jinchasuojian"_s, kFindings.mid(start, 20 + r.bounded(int(kFindings.size()) - start - 20))},
            {u"jianchajielun"_s, part + u"未见明显异常。\r\n建议随访。"_s},
            {u"yinyangxing"_s, r.bounded(2) ? u"阴性"_s : u"阳性"_s},
            {u"shebeixinghao"_s, u"LOGIQ E9"_s},
            {u"baogaoriqi"_s, reported},
            {u"baogaoshijian"_s, reported.time().toString(u"HH:mm:ss"_s)},
            {u"jianchapart"_s, part},
            {u"money"_s, QString::number(50 + 10 * r.bounded(10))},
            {u"imagepath"_s, u"D:\\病人图像\\%1"_s.arg(20100000 + i)},
            {u"imagenum"_s, QString::number(r.bounded(12))},
            {u"rep_format"_s, part + u".fr3"_s},
            {u"minzu"_s, u"汉族"_s},
            {u"WorkRoomName"_s, u"B超%1室"_s.arg(1 + r.bounded(4))}};
}

void writeDatabase(const QString &path, int rows)
{
    const QList<jetwriter::Column> columns = testing::patientColumns();
    jetwriter::Database db(path);
    db.setPassword(u"5170264"_s);
    jetwriter::Table &table = db.addTable(u"patient"_s, columns);
    QRandomGenerator r(12345);
    for (int i = 1; i <= rows; ++i)
        table.addRow(testing::rowOf(columns, patientRow(i, r)));
    db.finish();
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double mdbExportSeconds(const QString &path)
{
    QProcess export_;
    export_.setStandardOutputFile(QProcess::nullDevice());
    return seconds([&] {
        export_.start(u"mdb-export"_s, {path, u"patient"_s});
        export_.waitForFinished(-1);
    });
}

long rssKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// What one size gave: per line its ratio to the export, for the comparison of the sizes.
struct Figure
{
    QByteArray what;
    double ratio = 0;
    double goal = 0; // a ratio, or for the fixed goals the seconds (then fixedGoal)
    bool fixedGoal = false;
    double seconds = 0;
};
QList<Figure> g_figures;
int g_rows = 0; // the size being measured, in the names of the result lines

// A result line for bench/run: the figure's name with the size it was measured at.
void printResult(const char *key, double value, const char *comparison, double goal, const char *unit)
{
    const QByteArray name = QByteArray(key) + '.' + QByteArray::number(g_rows);
    if (comparison)
        zedirezov::bench::printResult(name.constData(), value, comparison, goal, unit);
    else
        zedirezov::bench::printResult(name.constData(), value, unit);
}

void report(const char *key, const char *what, double s, double baseline, double goal, int rows)
{
    printResult(key, s / baseline, "<=", goal, "ratio");
    g_figures.append({what, s / baseline, goal, false, s});
    std::printf("%-36s %8.3f s  ratio %.3f (goal <= %.2f) %s  rows %d\n", what, s, s / baseline, goal,
                s / baseline <= goal ? "ok" : "MISSED", rows);
}

// A time that must stay short whatever the number of rows: printed with its
// ratio to the export, checked against a fixed goal.
void reportShown(const char *key, const char *what, double s, double baseline)
{
    constexpr double goal = 0.020;
    printResult(key, s * 1000, "<=", goal * 1000, "ms");
    g_figures.append({what, s / baseline, goal, true, s});
    std::printf("%-36s %8.4f s  ratio %.4f (goal <= %.0f ms) %s\n", what, s, s / baseline, goal * 1000,
                s <= goal ? "ok" : "MISSED");
}

/// Asks the grid's model for every cell of rows [first, first + count).
void showRows(const data::ResultModel &model, int first, int count)
{
    for (int row = first; row < first + count && row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            model.data(model.index(row, column));
}

// The viewer's own grid over the search, painted offscreen as the window paints it:
// each figure is the work and the painting of what the screen then shows.
double measureGrid(data::PatientDatabase &db, double baseline, int rows)
{
    app::ResultGrid grid;
    grid.setModel(&db.model());
    grid.resize(1000, 800); // about 40 rows
    grid.show();
    const auto painted = [&] { grid.grab(); };
    const double first = seconds([&] {
        data::searchPatients(db, {});
        painted();
    });
    report("search.grid_first_screen", "grid: search, first screen painted", first, baseline, 0.2,
           db.model().rowCount());
    reportShown("search.grid_last_screen", "grid: the last screen painted", seconds([&] {
                    grid.scrollToBottom();
                    painted();
                }),
                baseline);
    reportShown("search.grid_middle_screen", "grid: a screen in the middle painted", seconds([&] {
                    grid.scrollTo(db.model().index(db.model().rowCount() / 2 + 7, 0), QAbstractItemView::PositionAtTop);
                    painted();
                }),
                baseline);
    db.query().close();
    db.query().open();
    // As the window follows the query's current row: the row selected, scrolled to.
    reportShown("search.grid_locate_last_id", "grid: locating the last id, painted", seconds([&] {
                    db.query().locate(u"id", rows);
                    const QModelIndex index = db.model().index(db.query().currentRow(), 0);
                    grid.selectionModel()->setCurrentIndex(
                        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    grid.scrollTo(index);
                    painted();
                }),
                baseline);
    return first;
}

// The grid, timed when each paint of its rows has ended.
class TimedGrid : public app::ResultGrid
{
public:
    std::function<void(int rows)> painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        app::ResultGrid::paintEvent(event);
        if (painted)
            painted(model()->rowCount());
    }
};

// The window's search through the event loop: from starting it to the end of
// the grid's first paint with rows; then the scan is let run to its end
// (`whole`: the seconds to that end). The better of five.
double firstScreenSeconds(data::PatientDatabase &db, const data::SearchFields &fields, double *whole = nullptr)
{
    TimedGrid grid;
    grid.setModel(&db.model());
    grid.resize(1000, 800);
    grid.show();
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        db.query().close();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        double shown = -1;
        grid.painted = [&](int rows) {
            if (rows > 0 && shown < 0)
                shown = double(timer.nsecsElapsed()) / 1e9;
        };
        timer.start();
        data::startPatientSearch(db, fields);
        while (shown < 0 || db.query().isScanning())
            QCoreApplication::processEvents();
        const double end = double(timer.nsecsElapsed()) / 1e9;
        grid.painted = nullptr;
        best = std::min(best, shown);
        if (whole && (run == 0 || end < *whole))
            *whole = end;
    }
    return best;
}

// A search by a rare name through the event loop: the longest from the scan
// finding a hit to the end of the grid's paint that shows it.
double hitPaintedAfterFound(data::PatientDatabase &db, const data::SearchFields &fields, int *hits)
{
    TimedGrid grid;
    grid.setModel(&db.model());
    grid.resize(1000, 800); // more rows than the hits
    grid.show();
    QElapsedTimer clock;
    std::vector<qint64> found, painted;
    db.query().setScanHook([&](int rows) {
        while (int(found.size()) < rows)
            found.push_back(clock.nsecsElapsed());
    });
    grid.painted = [&](int rows) {
        while (int(painted.size()) < rows)
            painted.push_back(clock.nsecsElapsed());
    };
    clock.start();
    data::startPatientSearch(db, fields);
    while (db.query().isScanning() || painted.size() < found.size())
        QCoreApplication::processEvents();
    db.query().setScanHook(nullptr);
    grid.painted = nullptr;
    qint64 longest = 0;
    for (size_t k = 0; k < found.size(); ++k)
        longest = std::max(longest, painted[k] - found[k]);
    *hits = int(found.size());
    return double(longest) / 1e9;
}

void reportFirstScreen(data::PatientDatabase &db, double atTenThousand, double atOnce)
{
    double whole = 0;
    const double first = firstScreenSeconds(db, {}, &whole);
    printResult("search.first_screen", first, "<=", 0.1, "s");
    printResult("search.first_screen_vs_10000", first / atTenThousand, "<=", 2, "ratio");
    std::printf("%-36s %8.4f s  against %.4f s at 10,000: ratio %.2f (goals <= 0.1 s, <= 2) %s\n",
                "window: search, first screen painted", first, atTenThousand, first / atTenThousand,
                first <= 0.1 && first / atTenThousand <= 2 ? "ok" : "MISSED");
    // The whole list read in slices, the window answering and painting between them,
    // against the search that reads it at once and paints its first screen.
    printResult("search.window_whole_list_vs_at_once", whole / atOnce, "<=", 2, "ratio");
    std::printf("%-36s %8.3f s  against %.3f s at once: ratio %.2f (goal <= 2) %s\n", "window: the whole list read",
                whole, atOnce, whole / atOnce, whole / atOnce <= 2 ? "ok" : "MISSED");
    data::SearchFields byName;
    byName.name = u"欧阳测试"_s;
    int hits = 0;
    const double lag = hitPaintedAfterFound(db, byName, &hits);
    printResult("search.hit_painted_after_found", lag * 1000, "<=", 50, "ms");
    std::printf("%-36s %8.4f s  the longest of %d hits (goal <= 50 ms) %s\n", "window: a hit painted after found", lag,
                hits, lag <= 0.05 ? "ok" : "MISSED");
}

// The first screen at 10,000 patients, the baseline of the larger sizes.
double firstScreenAtTenThousand()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dir.fy"_s);
    writeDatabase(path, 10000);
    data::PatientDatabase db({path, u"5170264"_s});
    db.open(true);
    const double first = firstScreenSeconds(db, {});
    g_rows = 10000;
    printResult("search.first_screen", first, "<=", 0.1, "s");
    std::printf("%-36s %8.4f s  at 10,000 patients\n", "window: search, first screen painted", first);
    return first;
}

void memory(const char *key, const char *what, qsizetype held, long grownKiB)
{
    const double mb = std::max(double(held) / 1e6, double(grownKiB) / 1024.0);
    printResult(key, mb, "<", 100, "MB");
    std::printf("%s: %.1f MB held by the rows, RSS grew by %.1f MB (goal < 100 MB) %s\n", what, double(held) / 1e6,
                double(grownKiB) / 1024.0, mb < 100 ? "ok" : "MISSED");
}

// One size: the database at path (written with that many patients when it does not exist).
bool measure(const QString &path, int rows, double firstScreenAt10000)
{
    g_figures.clear();
    g_rows = rows;
    std::printf("\n== %d patients ==\n", rows);
    if (!QFileInfo::exists(path))
        std::printf("writing %d patients: %.1f s\n", rows, seconds([&] { writeDatabase(path, rows); }));
    std::printf("file size %.1f MB\n", double(QFileInfo(path).size()) / 1e6);

    mdbExportSeconds(path); // warm the page cache for both sides
    const double baseline = mdbExportSeconds(path);
    std::printf("%-36s %8.3f s  (baseline)\n", "mdb-export dir.fy patient", baseline);

    data::PatientDatabase db({path, u"5170264"_s});
    report("search.connect", "connecting", seconds([&] { db.open(true); }), baseline, 0.05, 0);

    const long rssBefore = rssKiB();
    const double all = seconds([&] {
        data::searchPatients(db, {});
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < db.model().columnCount(); ++column)
                db.model().data(db.model().index(row, column));
    });
    report("search.all_first_rows", "search, no criterion, first rows", all, baseline, 0.2, db.model().rowCount());
    // Each screenful is decoded when the grid first shows it: dragging the
    // scroll bar to the end or into the middle costs a screenful, not the rows before.
    constexpr int kScreen = 40;
    reportShown("search.show_last_row", "then showing the last row",
                seconds([&] { showRows(db.model(), db.model().rowCount() - 1, 1); }), baseline);
    reportShown("search.show_middle_screen", "then a screen in the middle",
                seconds([&] { showRows(db.model(), db.model().rowCount() / 2 + 7, kScreen); }), baseline);
    // The report's preparation opens the query again and locates its patient.
    db.query().close();
    db.query().open();
    bool located = false;
    reportShown("search.locate_last_id", "re-opened, locating the last id",
                seconds([&] { located = db.query().locate(u"id", rows); }), baseline);
    if (!located || db.query().currentRow() != db.query().rowCount() - 1)
        std::printf("  the last id was not located\n");
    reportShown("search.show_located_row", "then showing the located row",
                seconds([&] { showRows(db.model(), db.query().currentRow(), 1); }), baseline);
    memory("search.open_query_mb", "open query", db.query().memoryBytes(), rssKiB() - rssBefore);

    const double last = seconds([&] {
        db.query().setCurrentRow(db.query().rowCount() - 1);
        db.query().field(u"jinchasuojian").text();
    });
    std::printf("%-36s %8.4f s\n", "reading a memo of the last row", last);

    // Scrolling through every row once: the most the open query holds.
    const double every = seconds([&] { showRows(db.model(), 0, db.model().rowCount()); });
    g_figures.append({"then showing every row", every / baseline, 0, false, every});
    std::printf("%-36s %8.3f s  ratio %.3f\n", "then showing every row", every, every / baseline);
    memory("search.open_query_all_rows_mb", "open query after every row", db.query().memoryBytes(),
           rssKiB() - rssBefore);

    data::SearchFields byName;
    byName.name = u"欧阳测试"_s;
    const double nameSeconds = seconds([&] { data::searchPatients(db, byName); });
    report("search.by_name", "search by name (a rare name)", nameSeconds, baseline, 0.2, db.query().rowCount());
    data::SearchFields byCsid;
    byCsid.csid = u"20200000"_s;
    const double csidSeconds = seconds([&] { data::searchPatients(db, byCsid); });
    report("search.by_csid", "search by csid", csidSeconds, baseline, 0.2, db.query().rowCount());
    const double atOnce = measureGrid(db, baseline, rows);
    reportFirstScreen(db, firstScreenAt10000, atOnce);
    return true;
}

// The ratios of each line at every size, beside each other: at the larger sizes they
// should stay where they are at the first one.
void compare(const QList<int> &sizes, const QList<QList<Figure>> &figures)
{
    std::printf("\n%-36s", "ratio to mdb-export at");
    for (int rows : sizes)
        std::printf(" %10d", rows);
    std::printf("   goal\n");
    for (qsizetype line = 0; line < figures[0].size(); ++line) {
        const Figure &first = figures[0][line];
        std::printf("%-36s", first.what.constData());
        for (const QList<Figure> &size : figures)
            std::printf(" %10.4f", line < size.size() ? size[line].ratio : 0.0);
        if (first.fixedGoal)
            std::printf("   <= %.0f ms", first.goal * 1000);
        else if (first.goal > 0)
            std::printf("   <= %.2f", first.goal);
        else
            std::printf("   (no goal)");
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv); // the grid paints offscreen (QT_QPA_PLATFORM=offscreen)
    // bench_search [--rows N]... [FILE]: each size in turn (default 200,000 and
    // 1,000,000); FILE, with one size, is written when it does not exist, and kept.
    QList<int> sizes;
    QString file;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rows" && i + 1 < args.size())
            sizes.append(args[++i].toInt());
        else
            file = args[i];
    }
    if (sizes.isEmpty())
        sizes = {200000, 1000000};
    if (QStandardPaths::findExecutable(u"mdb-export"_s).isEmpty()) {
        std::fprintf(stderr, "mdb-export (package mdbtools) is needed for the baseline\n");
        return 1;
    }
    QList<QList<Figure>> figures;
    const double firstScreenAt10000 = firstScreenAtTenThousand();
    for (int rows : std::as_const(sizes)) {
        QTemporaryDir dir;
        const QString path = !file.isEmpty() && sizes.size() == 1 ? file : dir.filePath(u"dir.fy"_s);
        if (rows <= 0 || !measure(path, rows, firstScreenAt10000))
            return 1;
        figures.append(g_figures);
    }
    if (sizes.size() > 1)
        compare(sizes, figures);
    return 0;
}
