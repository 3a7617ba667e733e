// The whole viewer on a backup set: start-up, the search, the opening of a
// patient, and the failures that reach the standard error box.
#include "../support/filetree.h"
#include "app/core/datamodule.h"
#include "app/core/fontconfigsetup.h"
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "jetwriter.h"
#include "media/widgets/cliplist.h"
#include "media/widgets/thumbnailstrip.h"
#include "report/render/preparedreport.h"
#include "report/widgets/reportpreview.h"
#include "support/formcontrols.h"
#include "support/mainformcontrols.h"
#include "support/modaldialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;
using namespace modaldialogs;

class TestApplication : public QObject, protected testsupport::MainFormControls
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsOnTheBackupSet();
    void reportFontsFollowTheFirstPaint();
    void fontsLookedUpBesideTheStart();
    void openingRightAfterTheStart();
    void searchFillsTheGrid();
    void namesFitTheirColumn();
    void longTitlesElidedWithTooltip();
    void userColumnsOutliveSearchAndOpening();
    void openingShowsThePatient();
    void openingAThenB();
    void doubleClickOutsideACell_data();
    void doubleClickOutsideACell();
    void keyboardOpens_data();
    void keyboardOpens();
    void viewSwitchAfterOpening();
    void emptyImagePathKeepsTheStrip();
    void damagedStillIsToldOnce();
    void missingColumnStopsTheOpening();
    void openingPreparesTheReport();
    void rowsWithoutTemplateShowNoPage();
    void missingImagesRootIsAskedOncePerStep();
    void wrongPasswordAtStartup();
    void missingDatabaseToldAtSearch();
    void pathButtonWithMissingFile();
    void pathButtonMovesTheBackupSet();
    void qtDialogsSpeakChinese();

private:
    void start(const QString &folder);
    void search(const QString &name = {});
    void openRow(int row);

    QString m_demo;
    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_app;
};

// A skip in initTestCase() skips the test functions as well, so without a demo set the run reports
// a skip instead of a row of failures.
void TestApplication::initTestCase()
{
    closeUnansweredDialogs(this);
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
}

// Runs before each test function. wrongPasswordAtStartup() leaves its password in the environment,
// and without this step the tests after it would fail to connect.
void TestApplication::init()
{
    qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
}

// Qt Test calls this after a failed test too, so no window or open database is carried into the
// next one.
void TestApplication::cleanup()
{
    m_app.reset();
    m_form = nullptr;
}

void TestApplication::start(const QString &folder)
{
    // The list holds just the folder, with no program name in front of it.
    m_app = std::make_unique<Application>(QStringList{folder});
    m_app->start();
    m_form = m_app->mainForm();
    // The clicks of search() and openRow() need a window that is shown and laid out; before that,
    // visualRect() has no dependable cell positions.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestApplication::search(const QString &name)
{
    control<QLineEdit>("edt_name")->setText(name);
    QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
}

void TestApplication::openRow(int row)
{
    QTableView *grid = resultGrid();
    const QRect r = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

void TestApplication::startsOnTheBackupSet()
{
    start(m_demo);
    // A picture on a damaged disc that claims 60,000 x 60,000 pixels is refused.
    QCOMPARE(QImageReader::allocationLimit(), 256);
    QCOMPARE(control<QLineEdit>("Edt_CDPath")->text(), QDir::toNativeSeparators(m_demo + u"/dir.fy"_s));
    QVERIFY(m_app->dataModule()->Mconnect.isConnected());
    QVERIFY(!m_app->dataModule()->Mqry.isOpen());
    QCOMPARE(resultGrid()->model()->columnCount(), 13);
    QCOMPARE(resultGrid()->model()->rowCount(), 0);
    QCOMPARE(m_form->settings().HospitalName.isEmpty(), false);
    // The 13 titles in order, with their widths; jianchadoc has no title of its own.
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < 13; ++c) {
        titles << resultGrid()->model()->headerData(c, Qt::Horizontal).toString();
        widths << resultGrid()->horizontalHeader()->sectionSize(c);
    }
    QCOMPARE(titles,
             (QStringList{u"超声号"_s, u"姓名"_s, u"性别"_s, u"年龄"_s, u"单位"_s, u"送检部位"_s, u"病人来源"_s,
                          u"床号"_s, u"住院号"_s, u"门诊号"_s, u"申请医师"_s, u"jianchadoc"_s, u"收费"_s}));
    QCOMPARE(widths, (QList<int>{146, 50, 32, 35, 50, 50, 50, 50, 50, 50, 52, 50, 50}));
    QVERIFY(resultGrid()->horizontalHeader()->sectionsMovable());
}

void TestApplication::searchFillsTheGrid()
{
    start(m_demo);
    search();
    const int all = resultGrid()->model()->rowCount();
    QVERIFY(all > 20);
    search(u"王芳"_s);
    QCOMPARE(resultGrid()->model()->rowCount(), 1);
    QCOMPARE(resultGrid()->model()->index(0, 1).data().toString(), u"王芳"_s);
    search(u"王"_s); // whole values only
    QCOMPARE(resultGrid()->model()->rowCount(), 0);
}

void TestApplication::namesFitTheirColumn()
{
    start(m_demo);
    search();
    ResultGrid *grid = resultGrid();
    const int rows = grid->model()->rowCount();
    QVERIFY(rows > 20);
    QCOMPARE(grid->horizontalHeader()->sectionSize(1), 50);
    int threeCharacters = 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex name = grid->model()->index(row, 1);
        const QString text = name.data().toString();
        threeCharacters += text.size() == 3;
        QCOMPARE(grid->shownText(name), text); // "杨秀英", not "杨…"
    }
    QVERIFY(threeCharacters > 0);
    // What the cell shows is the whole name, two pixels from each edge.
    const QModelIndex yang = grid->model()->index(5, 1);
    QCOMPARE(yang.data().toString(), u"杨秀英"_s);
    const QRect cell = grid->visualRect(yang);
    const QImage shown = grid->viewport()->grab(cell).toImage().convertToFormat(QImage::Format_RGB32);
    QImage whole(shown.size(), QImage::Format_RGB32);
    whole.setDevicePixelRatio(shown.devicePixelRatio());
    whole.fill(grid->viewport()->palette().color(QPalette::Base));
    {
        QPainter p(&whole);
        p.setFont(grid->font());
        p.setPen(grid->palette().color(QPalette::Text));
        p.drawText(QRect(QPoint(0, 0), cell.size()).adjusted(2, 0, -2, 0), Qt::AlignCenter, u"杨秀英"_s);
    }
    QCOMPARE(shown, whole);
    // The rule is the column's room: a narrower column elides.
    grid->horizontalHeader()->resizeSection(1, 40);
    QVERIFY2(grid->shownText(yang).endsWith(QChar(0x2026)), qPrintable(grid->shownText(yang)));
}

void TestApplication::longTitlesElidedWithTooltip()
{
    start(m_demo);
    search();
    ResultGrid *grid = resultGrid();
    QHeaderView *titles = grid->horizontalHeader();
    QCOMPARE(titles->textElideMode(), Qt::ElideRight);
    const QString jianchadoc = grid->shownTitle(11);
    QVERIFY2(jianchadoc.startsWith(u"ji"_s) && jianchadoc.endsWith(QChar(0x2026)), qPrintable(jianchadoc));
    QCOMPARE(grid->shownTitle(0), u"超声号"_s);
    QCOMPARE(grid->shownTitle(2), u"性别"_s); // 30 pixels in 32
    QCOMPARE(grid->titleToolTip(2), QString());
    QCOMPARE(grid->titleToolTip(11), u"jianchadoc"_s); // 70 pixels in a 50-pixel column
    QCOMPARE(grid->titleToolTip(0), QString());        // "超声号" in 146
    QCOMPARE(grid->titleToolTip(1), QString());        // "姓名" in 50
    // The tooltip comes from the title under the mouse.
    grid->scrollTo(grid->model()->index(0, 11));
    const QPoint at(titles->sectionViewportPosition(11) + 10, titles->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, titles->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(titles->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), u"jianchadoc"_s);
    QToolTip::hideText();
    // Wide enough, the title shows whole and needs no tooltip.
    titles->resizeSection(11, 120);
    QCOMPARE(grid->shownTitle(11), u"jianchadoc"_s);
    QCOMPARE(grid->titleToolTip(11), QString());
}

// Widths and order as the user left them, until the program ends.
void TestApplication::userColumnsOutliveSearchAndOpening()
{
    start(m_demo);
    search();
    QHeaderView *titles = resultGrid()->horizontalHeader();
    titles->resizeSection(1, 83);                   // 姓名 wider
    titles->resizeSection(11, 74);                  // jianchadoc whole
    titles->moveSection(titles->visualIndex(2), 0); // 性别 first
    const auto layout = [titles] {
        QStringList columns;
        for (int place = 0; place < titles->count(); ++place) {
            const int c = titles->logicalIndex(place);
            columns << u"%1:%2"_s.arg(c).arg(titles->sectionSize(c));
        }
        return columns.join(u' ');
    };
    const QString set = layout();
    QCOMPARE(set, u"2:32 0:146 1:83 3:35 4:50 5:50 6:50 7:50 8:50 9:50 10:52 11:74 12:50"_s);
    search(u"王芳"_s);
    QCOMPARE(layout(), set);
    openRow(0); // reopens the query
    QCOMPARE(detailsText()->toPlainText().count(u"王芳"_s), 1);
    QCOMPARE(layout(), set);
    search();
    QCOMPARE(layout(), set);
    QCOMPARE(resultGrid()->model()->index(0, 1).data().toString(), u"王芳"_s);
    // A search without a connection takes the columns away; they come back as they were.
    m_app->dataModule()->MDC.removeColumns();
    QCOMPARE(titles->count(), 0);
    search();
    QCOMPARE(layout(), set);
}

void TestApplication::openingShowsThePatient()
{
    start(m_demo);
    search(u"王芳"_s);
    openRow(0);
    const QStringList lines = detailsText()->toPlainText().split(u'\n');
    QVERIFY(lines.size() > 32);
    QCOMPARE(lines.at(0), u"                        病人详细资料          "_s);
    QCOMPARE(lines.at(2), u"【 姓  名 】:王芳"_s);
    QCOMPARE(strip()->ThumbnailImages().size(), 6);
    QCOMPARE(control<mediawidgets::ClipList>("FilmLIst")->count(), 1);
    QCOMPARE(control<mediawidgets::ClipList>("FilmLIst")->item(0)->text(), u"clip1.avi"_s);
    // Neither view chosen yet: the details page stays in front.
    QCOMPARE(control<QStackedWidget>("RzPageControl1")->currentWidget(), control<QWidget>("TabSheet2"));
    QCOMPARE(m_app->dataModule()->Mqry.currentRow(), 0);
}

void TestApplication::openingAThenB()
{
    start(m_demo);
    search();
    openRow(0);
    openRow(2);
    const QString text = detailsText()->toPlainText();
    QCOMPARE(text.count(u"病人详细资料"_s), 1);
    QVERIFY(text.contains(u"【 姓  名 】:张伟"_s));
    QVERIFY(!text.contains(u"王芳"_s));
    const auto &thumbs = strip()->ThumbnailImages();
    QCOMPARE(thumbs.size(), 3);
    QVERIFY(thumbs.at(2)->path().endsWith(u"C3.JPG"_s));
    QCOMPARE(control<mediawidgets::ClipList>("FilmLIst")->item(0)->text(), u"CLIP2.AVI"_s);
    // Opening the same patient again gives the same screen.
    openRow(2);
    QCOMPARE(detailsText()->toPlainText(), text);
    QCOMPARE(m_app->dataModule()->Mqry.currentRow(), 2);
    QCOMPARE(resultGrid()->currentIndex().row(), 2);
}

void TestApplication::doubleClickOutsideACell_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("below the rows") << u"viewport"_s;
    QTest::newRow("on a title") << u"title"_s;
    QTest::newRow("in the indicator column") << u"indicator"_s;
}

// Wherever the grid is double-clicked, the current row is opened.
void TestApplication::doubleClickOutsideACell()
{
    QFETCH(QString, where);
    start(m_demo);
    search(u"张伟"_s); // one row: room below it
    QCOMPARE(resultGrid()->model()->rowCount(), 1);
    QTableView *grid = resultGrid();
    const QRect row = grid->visualRect(grid->model()->index(0, 1));
    if (where == u"viewport") {
        const QPoint below(row.center().x(), grid->viewport()->height() - 5);
        QVERIFY(!grid->indexAt(below).isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, below);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, below);
    } else if (where == u"title") {
        QHeaderView *titles = grid->horizontalHeader();
        const QPoint at(titles->sectionViewportPosition(1) + 20, titles->height() / 2);
        QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, at);
    } else {
        QHeaderView *indicator = grid->verticalHeader();
        QTest::mouseDClick(indicator->viewport(), Qt::LeftButton, {}, QPoint(5, row.center().y()));
    }
    QVERIFY2(detailsText()->toPlainText().contains(u"【 姓  名 】:张伟"_s), qPrintable(where));
    QCOMPARE(m_app->dataModule()->Mqry.currentRow(), 0);
}

// With no mouse: the arrow keys choose the row, Enter or Space opens it as a double-click does.
void TestApplication::keyboardOpens_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestApplication::keyboardOpens()
{
    QFETCH(int, key);
    start(m_demo);
    search();
    QTableView *grid = resultGrid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), 2);
    QTest::keyClick(grid, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_VERIFY(detailsText()->toPlainText().contains(u"【 姓  名 】:张伟"_s));
    QCOMPARE(m_app->dataModule()->Mqry.currentRow(), 2);
    // With Ctrl held, Space is the grid's own (it selects) and opens nothing.
    detailsText()->clear();
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    QTest::qWait(50);
    QCOMPARE(detailsText()->toPlainText(), QString());
}

void TestApplication::viewSwitchAfterOpening()
{
    start(m_demo);
    search();
    QTest::mouseClick(control<QRadioButton>("Check_View_Report"), Qt::LeftButton);
    control<QRadioButton>("Check_View_Report")->setChecked(true);
    control<QStackedWidget>("RzPageControl1")->setCurrentWidget(control<QWidget>("TabSheet2"));
    openRow(1);
    QCOMPARE(control<QStackedWidget>("RzPageControl1")->currentWidget(), control<QWidget>("TabSheet1"));
    control<QRadioButton>("Check_View_All")->setChecked(true);
    openRow(1);
    QCOMPARE(control<QStackedWidget>("RzPageControl1")->currentWidget(), control<QWidget>("TabSheet2"));
}

void TestApplication::emptyImagePathKeepsTheStrip()
{
    start(m_demo);
    search();
    openRow(0);  // six stills and a clip
    openRow(13); // id 14 has no stored image path
    QVERIFY(detailsText()->toPlainText().contains(u"【超 声 号】:20240014"_s));
    QCOMPARE(strip()->ThumbnailImages().size(), 6);
    QCOMPARE(control<mediawidgets::ClipList>("FilmLIst")->count(), 1);
}

void TestApplication::damagedStillIsToldOnce()
{
    start(m_demo);
    search();
    auto seen = expectBox();
    openRow(8); // id 9: c2.jpg is cut short
    QTRY_VERIFY_WITH_TIMEOUT(!seen->text.isEmpty(), 30000);
    QCOMPARE(seen->caption, u"zedirezov"_s);
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QVERIFY2(seen->text.contains(u"c2.jpg"_s), qPrintable(seen->text));
    const auto &thumbs = strip()->ThumbnailImages();
    QCOMPARE(thumbs.size(), 3);
    QCOMPARE(thumbs.at(1)->state(), mediawidgets::ThumbnailImage::State::Unreadable);
    QCOMPARE(thumbs.at(2)->state(), mediawidgets::ThumbnailImage::State::Ready);
    // The rest of the opening ran: the details are there.
    QVERIFY(detailsText()->toPlainText().contains(u"20240009"_s));
}

void TestApplication::missingColumnStopsTheOpening()
{
    // A patient table without baogaoshijian: the lines before it stay.
    const QString set = m_dir.filePath(u"nocolumn"_s);
    QVERIFY(QDir().mkpath(set));
    using jet::ColumnType;
    jetwriter::Database db;
    db.setPassword(u"5170264"_s);
    QList<jetwriter::Column> columns;
    const QStringList names{u"id"_s,         u"csid"_s,         u"name"_s,          u"sex"_s,       u"age"_s,
                            u"ageunit"_s,    u"songjianpart"_s, u"patientsource"_s, u"bednum"_s,    u"zhuyuannum"_s,
                            u"menzhennum"_s, u"shenqingdoc"_s,  u"jianchadoc"_s,    u"baogaodoc"_s, u"shenhedoc"_s,
                            u"jianyi"_s,     u"yinyangxing"_s,  u"shebeixinghao"_s, u"baogaoriqi"_s};
    for (const QString &n : names)
        columns << jetwriter::Column{n, n == u"id"_s ? ColumnType::LongInteger : ColumnType::Text};
    QVariantList row;
    for (const QString &n : names)
        row << (n == u"id"_s ? QVariant(7) : QVariant(n));
    db.addTable(u"patient"_s, columns).addRow(row);
    db.write(set + u"/dir.fy"_s);

    start(set);
    search();
    QCOMPARE(resultGrid()->model()->rowCount(), 1);
    auto seen = expectBox();
    openRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(!seen->text.isEmpty(), 30000);
    QCOMPARE(seen->text, u"Field 'baogaoshijian' not found."_s);
    const QStringList lines = detailsText()->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 18); // the title and lines 1 to 17
    QCOMPARE(lines.last(), u"【报告日期】:baogaoriqi"_s);
}

// All the texts of a prepared page, in the order they were laid out.
// The windows in the order in which they were first shown (the box, the main window).
class FirstShown : public QObject
{
public:
    QStringList windows;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()
            && (watched->objectName() == u"StandardErrorBox" || watched->objectName() == u"MainForm")
            && !windows.contains(watched->objectName()))
            windows << watched->objectName();
        return false;
    }
};

// All the texts of a prepared page, in the order they were laid out.
static QString pageText(const report::PreparedReport *report, int page = 0)
{
    QStringList texts;
    for (const report::PreparedItem &item : report->pages.at(page).items)
        texts << item.lines.join(u'\n');
    return texts.join(u'\n');
}

static int pictureCount(const report::PreparedReport *report)
{
    int n = 0;
    for (const report::PreparedItem &item : report->pages.at(0).items)
        n += item.type == report::PreparedItem::Type::Picture && !item.picture.isNull();
    return n;
}

// fontconfig's rule for Hangul comes just after the first paint: then the window
// draws Hangul in Arial with Nanum, as the reports do (fontconfig's own first
// Korean face is WenQuanYi). Before any report: the preparation would install it.
void TestApplication::reportFontsFollowTheFirstPaint()
{
    if (!QFontDatabase::families().contains(u"NanumGothic"_s))
        QSKIP("NanumGothic is not installed");
    start(m_demo);
    QTRY_VERIFY(m_form->findChild<report::ReportPreview *>(u"frxPrv"_s)); // the work after the paint
    QTextLayout text(u"검사"_s, QFont(u"Arial"_s));
    text.beginLayout();
    text.createLine();
    text.endLayout();
    const QList<QGlyphRun> runs = text.glyphRuns();
    QVERIFY(!runs.isEmpty());
    QCOMPARE(runs.constFirst().rawFont().familyName(), u"NanumGothic"_s);
}

// As main() starts: the window's face looked up on a thread of its own while the
// first controls are made. The window draws in the face it has without, and is whole.
void TestApplication::fontsLookedUpBesideTheStart()
{
    FontconfigSetUp fonts;
    m_app = std::make_unique<Application>(QStringList{m_demo}, &fonts);
    m_app->start();
    m_form = m_app->mainForm();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QCOMPARE(QFontInfo(m_form->font()).family(), QFontInfo(TMainForm::windowFont()).family());
    QCOMPARE(QFontInfo(control<QLineEdit>("edt_name")->font()).family(), QFontInfo(m_form->font()).family());
    QCOMPARE(control<QLineEdit>("Edt_CDPath")->text(), QDir::toNativeSeparators(m_demo + u"/dir.fy"_s));
    QVERIFY(m_app->dataModule()->Mconnect.isConnected());
    QTRY_VERIFY(m_form->findChild<report::ReportPreview *>(u"frxPrv"_s)); // the work after the paint
}

// A search and an opening at once, before the work that follows the first paint:
// the report page is built for the opening, and that work later keeps it.
void TestApplication::openingRightAfterTheStart()
{
    m_app = std::make_unique<Application>(QStringList{m_demo});
    m_app->start();
    m_form = m_app->mainForm();
    QSignalSpy painted(m_form, &TMainForm::firstPaintDone);
    search();
    QVERIFY(resultGrid()->model()->rowCount() > 20);
    openRow(1);
    const report::PreparedReport *report = preview()->report();
    QVERIFY(report);
    QCOMPARE(report->pageCount(), 1);
    QTRY_COMPARE(painted.count(), 1);
    QCOMPARE(preview()->report(), report);
    QCOMPARE(m_form->findChildren<report::ReportPreview *>().size(), 1);
    QVERIFY(pageText(report).contains(u"李娜"_s));
}

void TestApplication::openingPreparesTheReport()
{
    start(m_demo);
    search();
    const int rows = resultGrid()->model()->rowCount();
    openRow(1); // id 2: a4p2.fr3, two report pictures
    const report::PreparedReport *report = preview()->report();
    QVERIFY(report);
    QCOMPARE(report->pageCount(), 1);
    QVERIFY(report->errors.isEmpty());
    const QString text = pageText(report);
    QVERIFY(text.contains(u"江宁市第一人民医院"_s)); // "hostname"
    QVERIFY(text.contains(u"李娜"_s));
    QCOMPARE(pictureCount(report), 3); // the logo and rpt1, rpt2
    QCOMPARE(m_form->settings().ExportFileName, u"2024-3-4 8:31:34李娜"_s);
    QCOMPARE(preview()->zoom(), 1.0);
    QVERIFY(m_form->settings().RichWysiwyg);
    // The report re-opened the query: the same rows, the opened patient current.
    QCOMPARE(resultGrid()->model()->rowCount(), rows);
    QCOMPARE(m_app->dataModule()->Mqry.currentRow(), 1);
    QCOMPARE(resultGrid()->currentIndex().row(), 1);
    // Opening it again prepares the same pages.
    openRow(1);
    QCOMPARE(pageText(preview()->report()), text);
}

void TestApplication::rowsWithoutTemplateShowNoPage()
{
    start(m_demo);
    search();
    openRow(1);
    const QString exportName = m_form->settings().ExportFileName;
    for (int row : {17, 18}) { // id 18 names a4p9.fr3, which the set lacks; id 19 names none
        openRow(row);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(preview()->report()->pageCount(), 0);
        QCOMPARE(m_form->settings().ExportFileName, exportName); // an export offers the previous name
        QCOMPARE(m_app->dataModule()->Mqry.currentRow(), row);
    }
}

void TestApplication::missingImagesRootIsAskedOncePerStep()
{
    // Without the images root the strip asks once and the report once, not at every band.
    const QString set = m_dir.filePath(u"noroot"_s);
    QVERIFY(QDir().mkpath(set));
    for (const QString &name : {u"dir.fy"_s, u"Autorun.inf"_s, u"cross.bmp"_s})
        QVERIFY(QFile::copy(m_demo + u'/' + name, set + u'/' + name));
    QVERIFY(QDir().mkpath(set + u"/reportformat"_s));
    QVERIFY(QFile::copy(m_demo + u"/reportformat/a4p2.fr3"_s, set + u"/reportformat/a4p2.fr3"_s));
    start(set);
    search();
    int chooser = 0, warnings = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QFileDialog *>(modal)) {
            ++chooser;
            // A search while the opening waits here is refused: the row stays.
            control<QLineEdit>("edt_name")->setText(u"nobody"_s);
            m_form->Butt_SelectClick();
            d->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            warnings += box->windowTitle() == u"WARNING"_s;
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    openRow(1);
    answer.stop();
    QCOMPARE(chooser, 2);
    QCOMPARE(warnings, 2);
    QVERIFY(resultGrid()->model()->rowCount() > 20);
    QCOMPARE(preview()->report()->pageCount(), 1);
    QVERIFY(pageText(preview()->report()).contains(u"李娜"_s));
}

void TestApplication::wrongPasswordAtStartup()
{
    qputenv("ZEDIREZOV_DATABASE_PASSWORD", "not-the-one");
    FirstShown order;
    qApp->installEventFilter(&order);
    auto seen = expectBox();
    start(m_demo);
    QTRY_VERIFY_WITH_TIMEOUT(!seen->text.isEmpty(), 30000);
    qApp->removeEventFilter(&order);
    // Connecting comes before the window is first shown, and so does its box.
    QCOMPARE(order.windows, (QStringList{u"StandardErrorBox"_s, u"MainForm"_s}));
    QCOMPARE(seen->caption, u"zedirezov"_s);
    QCOMPARE(seen->text, u"数据库密码不正确。"_s);
    QVERIFY(!seen->text.contains(u"not-the-one"_s));
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_app->dataModule()->Mconnect.isConnected());
    // A search then says so, with the file and the provider's text, once.
    auto told = expectBox();
    search();
    QTRY_VERIFY_WITH_TIMEOUT(!told->text.isEmpty(), 30000);
    QCOMPARE(told->name, u"StandardErrorBox"_s);
    QCOMPARE(
        told->text,
        u"未连接数据库文件 %1，无法查询：数据库密码不正确。"_s.arg(QDir::toNativeSeparators(m_demo + u"/dir.fy"_s)));
    QVERIFY(!told->text.contains(u"not-the-one"_s));
    QTest::qWait(200);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(resultGrid()->model()->rowCount(), 0);
    QCOMPARE(resultGrid()->model()->columnCount(), 0);
}

void TestApplication::missingDatabaseToldAtSearch()
{
    QTemporaryDir empty;
    QVERIFY(QDir(empty.path()).mkdir(u"dir.fy"_s)); // a folder of that name is no file
    start(empty.path());
    QVERIFY(!QApplication::activeModalWidget()); // the start says nothing
    QCOMPARE(control<QLineEdit>("Edt_CDPath")->text(), QDir::toNativeSeparators(empty.path() + u"/dir.fy"_s));
    auto told = expectBox();
    search();
    QTRY_VERIFY_WITH_TIMEOUT(!told->text.isEmpty(), 30000);
    QCOMPARE(told->text,
             u"未连接数据库，无法查询：数据库文件 %1 是文件夹，不是文件。"_s.arg(
                 QDir::toNativeSeparators(empty.path() + u"/dir.fy"_s)));
    QCOMPARE(resultGrid()->model()->columnCount(), 0);
    openRow(0); // nothing happens before a successful search
    QVERIFY(detailsText()->toPlainText().isEmpty());
}

void TestApplication::pathButtonWithMissingFile()
{
    start(m_demo);
    const QString before = control<QLineEdit>("Edt_CDPath")->text();
    const QString typed = m_dir.filePath(u"none.fy"_s);
    auto seen = std::make_shared<BoxSeen>();
    onModal<QFileDialog>([this, seen](QFileDialog *d) {
        // Typed by hand, as a user names a file that does not exist.
        d->setDirectory(m_dir.path());
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(u"none.fy"_s);
        answerBox(seen);
        static_cast<QDialog *>(d)->accept();
    });
    QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!seen->text.isEmpty(), 30000);
    QCOMPARE(seen->caption, u"警告"_s);
    QCOMPARE(seen->icon, QMessageBox::Warning);
    QCOMPARE(seen->text, QDir::toNativeSeparators(typed) + u"文件不存在!"_s);
    QCOMPARE(control<QLineEdit>("Edt_CDPath")->text(), before);
}

void TestApplication::pathButtonMovesTheBackupSet()
{
    // Another backup set chosen by its database: it is opened, and its images follow it.
    const QString other = m_dir.filePath(u"other set"_s);
    QVERIFY(QDir().mkpath(other));
    QVERIFY(testsupport::copyTree(m_demo, other));
    start(m_demo);
    search();
    QVERIFY(resultGrid()->model()->rowCount() > 0);
    onModal<QFileDialog>([other](QFileDialog *d) {
        // Typed into the name field, as a user does: the dialog may start in a
        // folder that an earlier chooser left it in.
        d->setDirectory(other);
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(u"dir.fy"_s);
        static_cast<QDialog *>(d)->accept();
    });
    QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>("Edt_CDPath")->text(), QDir::toNativeSeparators(other + u"/dir.fy"_s),
                              30000);
    QCOMPARE(resultGrid()->model()->rowCount(), 0); // empty until the next search
    QVERIFY(m_app->dataModule()->Mconnect.isConnected());
    QCOMPARE(m_form->settings().ExeDir(), QDir::toNativeSeparators(other + u'/'));
    search(u"王芳"_s);
    openRow(0);
    const auto &thumbs = strip()->ThumbnailImages();
    QCOMPARE(thumbs.size(), 6);
    QVERIFY2(thumbs.first()->path().startsWith(other), qPrintable(thumbs.first()->path()));
}

void TestApplication::qtDialogsSpeakChinese()
{
    // Whatever the machine's locale (the tests run in C.UTF-8), Qt's own texts are Chinese.
    start(m_demo);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
    auto buttons = std::make_shared<QStringList>();
    onModal<QFileDialog>([buttons](QFileDialog *d) {
        const auto boxes = d->findChildren<QDialogButtonBox *>();
        for (const QDialogButtonBox *box : boxes) {
            const auto all = box->buttons();
            for (const QAbstractButton *b : all)
                *buttons << b->text().remove(u'&');
        }
        static_cast<QDialog *>(d)->reject();
    });
    QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!buttons->isEmpty(), 30000);
    QVERIFY2(buttons->contains(u"打开"_s) || buttons->contains(u"打开(O)"_s), qPrintable(buttons->join(u'|')));
    QVERIFY2(buttons->contains(u"取消"_s), qPrintable(buttons->join(u'|')));
    // Installed once however often the application is set up.
    initialiseApplication();
    QCOMPARE(qApp->findChildren<QTranslator *>().size(), 1);
}

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
