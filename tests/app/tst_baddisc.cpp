// The viewer, headless, on what a damaged disc can hold, and on exports and
// prints that cannot be done: each case ends with its message in a box naming
// the file, the window goes on, and the next patient opens normally.
#include "cupsserver.h"
#include "app/core/datamodule.h"
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "media/widgets/picturebox.h"
#include "media/widgets/thumbnailstrip.h"
#include "media/widgets/zoomwindow.h"
#include "report/render/preparedreport.h"
#include "report/widgets/reportpreview.h"
#include "support/damagedset.h"
#include "support/exportdialogs.h"
#include "support/formcontrols.h"
#include "support/mainformcontrols.h"
#include "support/modaldialogs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;

namespace {

// Answers every message box as it comes and keeps what each showed.
class BoxCollector : public QObject
{
public:
    // Looks for an open box every 20 ms. The timer also fires in the box's own event loop, so a
    // box is answered while the code that showed it still waits for it.
    explicit BoxCollector(QObject *parent) : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Kept before the click, because the box may be gone once it has been answered.
                m_seen << modaldialogs::BoxSeen{box->objectName(), box->windowTitle(), box->text(), box->icon()};
                // Each box is expected to have an OK button; button() returns null for a box
                // without one.
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    // In the order in which the boxes came, so the last text is that of the latest box.
    QStringList texts() const
    {
        QStringList out;
        for (const auto &box : m_seen)
            out << box.text;
        return out;
    }
    QList<modaldialogs::BoxSeen> boxes() const { return m_seen; }
    // Starts a new count: checks made after this see just the boxes that come later.
    void clear() { m_seen.clear(); }

private:
    QTimer m_timer;
    QList<modaldialogs::BoxSeen> m_seen;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

class TestBadDisc : public QObject, protected testsupport::MainFormControls
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void damage_data();
    void damage();
    void damagedDataPage();
    void command_data();
    void command();

private:
    QTemporaryDir m_cupsDir;
    std::unique_ptr<CupsServer> m_cups;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_app;
    BoxCollector *m_boxes = nullptr;
    QString m_set;

    void startOnTheSet();
    void openRow(int row);
    bool waitForBox(const QString &part);
    void nextPatientOpens();
};

void TestBadDisc::initTestCase()
{
    modaldialogs::closeUnansweredDialogs(this);
    // Lives for the whole run and is emptied for each case, unlike the application, which is built
    // anew.
    m_boxes = new BoxCollector(this);
    // A scheduler of the test's own and no queue on it, set before the print
    // support first asks: the window sees no printer at all (also when the
    // scheduler cannot run here).
    m_cups = std::make_unique<CupsServer>(m_cupsDir.filePath(u"cups"_s));
    QString problem;
    if (m_cups->start(&problem))
        m_cups->removeAllQueues();
}

// Runs for each row of data, so the damage done in one case cannot reach the next. The old folder
// goes when the new one replaces it; by then cleanup() has already closed the application that
// used it.
void TestBadDisc::init()
{
    qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
    m_dir = std::make_unique<QTemporaryDir>();
    m_set = m_dir->filePath(u"set"_s);
    testing::damagedset::writeSet(m_set);
    m_boxes->clear();
}

void TestBadDisc::cleanup()
{
    m_app.reset();
    m_form = nullptr;
}

void TestBadDisc::startOnTheSet()
{
    QElapsedTimer clock;
    clock.start();
    m_app = std::make_unique<Application>(QStringList{m_set});
    m_app->start();
    m_form = m_app->mainForm();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY2(clock.elapsed() < 30000, "the start must not wait on any file");
    QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
}

void TestBadDisc::openRow(int row)
{
    QTableView *grid = resultGrid();
    const QRect r = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Waits up to 30 seconds for a box whose text contains the given part. Boxes that came before the
// call count too, back to the last clear(), so a caller that wants a new one clears the list
// first.
bool TestBadDisc::waitForBox(const QString &part)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        for (const QString &text : m_boxes->texts()) {
            if (text.contains(part))
                return true;
        }
        // Runs the event loop, without which the collector's timer could not fire and no box would
        // be answered.
        QTest::qWait(20);
    }
    return false;
}

void TestBadDisc::damage_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message"); // a part of a box's text; {set} stands for the folder; empty: no box
    const QString db = u"{set}/dir.fy"_s;
    // The database: the start says what the provider says, and each search
    // tells the file and why.
    QTest::newRow("dir.fy missing") << u"db missing"_s << u"数据库文件 %1 不存在。"_s.arg(db);
    QTest::newRow("dir.fy a folder") << u"db folder"_s << u"数据库文件 %1 是文件夹，不是文件。"_s.arg(db);
    QTest::newRow("dir.fy a dangling link") << u"db dangling link"_s << u"数据库文件 %1 不存在。"_s.arg(db);
    QTest::newRow("dir.fy a fifo") << u"db fifo"_s << u"数据库文件 %1 是管道，不是普通文件。"_s.arg(db);
    QTest::newRow("dir.fy /dev/zero") << u"db /dev/zero"_s << u"数据库文件 %1 是设备，不是普通文件。"_s.arg(db);
    QTest::newRow("dir.fy empty") << u"db empty"_s << u"数据库文件 %1 是空的。"_s.arg(db);
    QTest::newRow("dir.fy truncated")
        << u"db truncated"_s
        << u"数据库文件 %1 不完整（已截断）：只有 14436 字节，从第 3 页起缺失，应至少有 16384 字节。"_s.arg(db);
    QTest::newRow("dir.fy cut at a page boundary")
        << u"db cut at a page"_s
        << u"数据库文件 %1 不完整（已截断）：只有 24576 字节，从第 6 页起缺失，应至少有 28672 字节。"_s.arg(db);
    QTest::newRow("dir.fy corrupted") << u"db corrupted"_s << u"数据库文件 %1 在第 2 页损坏。"_s.arg(db);
    QTest::newRow("dir.fy another format") << u"db another format"_s << u"%1 不是 Jet 数据库。"_s.arg(db);
    QTest::newRow("dir.fy another password")
        << u"db another password"_s << u"未连接数据库文件 %1，无法查询：数据库密码不正确。"_s.arg(db);
    QTest::newRow("dir.fy without patient") << u"db without patient"_s << u"数据库文件 %1 中没有表 patient。"_s.arg(db);
    // A patient of the set: the one opened first, the other opening next.
    QTest::newRow("dir.fy columns missing") << u"db columns missing"_s << u"Field 'name' not found."_s;
    const QString fr3 = u"{set}/reportformat/a4p2.fr3"_s;
    QTest::newRow("template malformed") << u"template malformed"_s << fr3;
    QTest::newRow("template truncated") << u"template truncated"_s << fr3;
    QTest::newRow("template empty") << u"template empty"_s << fr3;
    QTest::newRow("template a fifo") << u"template fifo"_s << u"报表模板 %1 是管道，不是普通文件。"_s.arg(fr3);
    QTest::newRow("template a folder") << u"template folder"_s << u"报表模板 %1 是文件夹，不是文件。"_s.arg(fr3);
    QTest::newRow("template with unknown objects") << u"template unknown objects"_s << QString();
    QTest::newRow("template with huge sizes") << u"template huge sizes"_s << QString();
    QTest::newRow("template with 3000 objects") << u"template many objects"_s << QString();
    const QString rpt2 = u"无法读取图片“{set}/病人图像/P1/rpt2.jpg”："_s;
    QTest::newRow("picture truncated") << u"picture truncated"_s << rpt2;
    QTest::newRow("picture empty") << u"picture empty"_s << rpt2 + u"文件是空的"_s;
    QTest::newRow("picture not an image") << u"picture not an image"_s << rpt2;
    QTest::newRow("picture enormous") << u"picture enormous"_s << rpt2 + u"图片尺寸过大（60000 × 60000 像素）"_s;
    QTest::newRow("picture a fifo") << u"picture fifo"_s << rpt2 + u"是管道，不是普通文件"_s;
    const QString c2 = u"图像文件 {set}/病人图像/P1/c2.jpg 无法读取："_s;
    QTest::newRow("still truncated") << u"still truncated"_s << c2;
    QTest::newRow("still empty") << u"still empty"_s << c2;
    QTest::newRow("still not an image") << u"still not an image"_s << c2;
    QTest::newRow("still enormous") << u"still enormous"_s << c2 + u"图片尺寸过大（60000 × 60000 像素）"_s;
    QTest::newRow("still a fifo") << u"still fifo"_s << QString(); // listed as no still at all
    // No logo is drawn, and no word said: an empty setting names the set's folder.
    QTest::newRow("logo a folder") << u"logo a folder"_s << QString();
    QTest::newRow("logo setting empty") << u"logo setting empty"_s << QString();
    QTest::newRow("Autorun.inf binary") << u"Autorun.inf binary"_s << QString();
    QTest::newRow("Autorun.inf with a 1 MB line") << u"Autorun.inf 1 MB line"_s << QString();
    QTest::newRow("Autorun.inf a fifo") << u"Autorun.inf fifo"_s << QString();
}

void TestBadDisc::damage()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    testing::damagedset::damage(m_set, m_dir->filePath(u"out"_s), what);
    if (QTest::currentTestFailed())
        return;
    message.replace(u"{set}"_s, native(m_set));
    const bool wholeDatabase = what.startsWith(u"db") && what != u"db columns missing";

    startOnTheSet();
    if (QTest::currentTestFailed())
        return;
    if (wholeDatabase) {
        QVERIFY2(waitForBox(message), qPrintable(m_boxes->texts().join(u'\n')));
        QCOMPARE(resultGrid()->model()->rowCount(), 0);
        // Each later search says it again, once.
        QTest::qWait(100);
        const qsizetype before = m_boxes->texts().size();
        QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
        QTRY_COMPARE(m_boxes->texts().size(), before + 1);
        QVERIFY(m_boxes->texts().last().contains(message));
        for (const auto &box : m_boxes->boxes()) {
            QCOMPARE(box.name, u"StandardErrorBox"_s);
            QVERIFY(!box.text.contains(u"5170264"_s)); // never the password
        }
        QVERIFY(m_form->isVisible());
        return;
    }
    QCOMPARE(resultGrid()->model()->rowCount(), 2);
    openRow(0);
    if (!message.isEmpty())
        QVERIFY2(waitForBox(message), qPrintable(m_boxes->texts().join(u'\n')));
    if (what == u"db columns missing") {
        // Every patient lacks the column: the next opening says the same, and the window goes on.
        m_boxes->clear();
        openRow(1);
        QVERIFY(waitForBox(message));
        QVERIFY(detailsText()->toPlainText().contains(u"20240002"_s)); // the lines before the column
        QVERIFY(m_form->isVisible());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!strip()->isDecodingZoomPicture(), 30000);
    if (what.startsWith(u"still") && what != u"still fifo") {
        // The zoom window shows the strip's placeholder and the reason.
        const auto thumbs = strip()->ThumbnailImages();
        QCOMPARE(thumbs.size(), 2);
        QTest::mouseDClick(thumbs.at(1), Qt::LeftButton);
        auto *zoom = qobject_cast<mediawidgets::ZoomWindow *>([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == u"fd_imageform")
                    return w;
            return static_cast<QWidget *>(nullptr);
        }());
        QVERIFY(zoom);
        QTRY_VERIFY(zoom->pictureBox()->isUnreadable());
        QVERIFY(!zoom->pictureBox()->reason().isEmpty());
    }
    QTest::qWait(200);
    QVERIFY(!QApplication::activeModalWidget());
    for (const auto &box : m_boxes->boxes())
        QVERIFY(!box.text.contains(u"5170264"_s));
    if (message.isEmpty())
        QVERIFY2(m_boxes->texts().isEmpty() || what.startsWith(u"template"), qPrintable(m_boxes->texts().join(u'\n')));

    nextPatientOpens();
}

// One page of the patient table damaged: each search lists the rows of the
// other pages and says which page it passed over, in one standard error box.
void TestBadDisc::damagedDataPage()
{
    const QString db = m_set + u"/dir.fy"_s;
    testing::damagedset::writeManyPatients(db, 30);
    const QList<testing::damagedset::DataPage> pages = testing::damagedset::tableDataPages(
        testing::damagedset::readBytes(db));
    QVERIFY(pages.size() >= 3);
    const testing::damagedset::DataPage hit = pages.at(1);
    testing::damagedset::zeroPageType(db, hit.page);
    const QString message = u"数据库文件 %1 在第 %2 页损坏：表 patient 的页映射列有该页，"
                            "该页却不是数据页（页类型 0x00）；该页上的行未列出。"_s.arg(native(db))
                                .arg(hit.page);

    startOnTheSet();
    if (QTest::currentTestFailed())
        return;
    for (int search = 1; search <= 2; ++search) {
        if (search > 1)
            QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
        QTRY_COMPARE(m_boxes->texts().size(), search);
        QCOMPARE(m_boxes->texts().last(), message);
        QCOMPARE(m_boxes->boxes().last().name, u"StandardErrorBox"_s);
        QCOMPARE(resultGrid()->model()->rowCount(), 30 - hit.rows);
        QTest::qWait(100); // no second box for the same search
        QCOMPARE(m_boxes->texts().size(), search);
    }
    // A patient of the pages read opens as usual, with no further box.
    m_boxes->clear();
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(detailsText()->toPlainText().contains(u"20240001"_s), 30000);
    QTest::qWait(200);
    QVERIFY2(m_boxes->texts().isEmpty(), qPrintable(m_boxes->texts().join(u'\n')));
}

// The next patient opens normally: its details, its stills, its report.
void TestBadDisc::nextPatientOpens()
{
    m_boxes->clear();
    openRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(detailsText()->toPlainText().contains(u"20240002"_s), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(strip()->ThumbnailImages().size(), 1, 30000);
    QVERIFY(preview()->report()->pageCount() > 0);
    QTest::qWait(200);
    QVERIFY2(m_boxes->texts().isEmpty(), qPrintable(m_boxes->texts().join(u'\n')));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestBadDisc::command_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("item"); // the report page's command
    QTest::addColumn<QString>("message"); // a part of the box's text; {target} stands for the folder
    QTest::newRow("export into a folder under a file")
        << u"under a file"_s << QByteArray("TBItem1") << u"不能写入 {target}/"_s;
    QTest::newRow("export into a read-only folder")
        << u"read-only"_s << QByteArray("TBItem1") << u"不能写入 {target}"_s;
    QTest::newRow("export as pictures into a read-only folder")
        << u"read-only"_s << QByteArray("TBItem13") << u"不能写入 {target}"_s;
    QTest::newRow("no printer") << QString() << QByteArray("TBItem3") << u"在你的系统没有安装打印机"_s;
}

// As root every folder is writable: the target is a "folder" that is a
// regular file, or a read-only mount (which needs root).
void TestBadDisc::command()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, item);
    QFETCH(QString, message);
    const QString out = m_dir->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    QString target = out + u"/disc"_s;
    auto unmount = qScopeGuard([&] {
        if (what == u"read-only")
            QProcess::execute(u"umount"_s, {target});
    });
    if (what == u"under a file") {
        target = out + u"/blocker"_s;
        QVERIFY(testing::damagedset::writeBytes(target, QByteArray()));
    } else if (what == u"read-only") {
        QVERIFY(QDir().mkpath(target));
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"ro,size=16k"_s, u"tmpfs"_s, target}) != 0) {
            unmount.dismiss();
            QSKIP("a read-only tmpfs cannot be mounted here (that needs root)");
        }
    } else {
        QVERIFY2(m_cups, "the print support must see no printer");
    }
    message.replace(u"{target}"_s, native(target));
    const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    startOnTheSet();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(resultGrid()->model()->rowCount(), 2);
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(preview()->report()->pageCount() > 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!strip()->isDecodingZoomPicture(), 30000);
    QTest::qWait(200);
    m_boxes->clear();
    if (!what.isEmpty())
        exportdialogs::answerExport(target);
    auto *action = m_form->findChild<QAction *>(QLatin1StringView(item));
    QVERIFY(action && action->isEnabled());
    action->trigger();
    QVERIFY2(waitForBox(message), qPrintable(m_boxes->texts().join(u'\n')));
    if (qEnvironmentVariableIsSet("ZEDIREZOV_SHOW_MESSAGES"))
        qInfo().noquote() << m_boxes->texts().join(u'\n');
    QCOMPARE(m_boxes->boxes().constLast().caption, u"错误"_s);
    QCOMPARE(m_boxes->boxes().constLast().icon, QMessageBox::Critical);
    // Nothing was written: the folder holds what it held, the mount nothing.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (what == u"read-only")
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QTest::qWait(200);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_form->isVisible());
    nextPatientOpens();
}

QTEST_MAIN(TestBadDisc)
#include "tst_baddisc.moc"
