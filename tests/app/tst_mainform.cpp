// The main window at start-up and after a resize, found by objectName.
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "media/widgets/thumbnailstrip.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/template/templatereader.h"
#include "report/widgets/exportfilter.h"
#include "report/widgets/pageview.h"
#include "report/widgets/reportpreview.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;

namespace {

// Three A4 pages of the report tests' preview template.
std::shared_ptr<report::PreparedReport> previewReport()
{
    // The reader hands back nothing and fills this text when the template cannot be loaded; the
    // run then ends at once, as the tests that show pages depend on it.
    QString error;
    auto tpl = report::TemplateReader::load(QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tests/report/data/preview.fr3"),
                                            &error);
    if (!tpl)
        qFatal("%s", qPrintable(error));
    // The provider stays empty: no values are supplied to the template.
    report::MapDataProvider data;
    return std::make_shared<report::PreparedReport>(report::Preparer(*tpl, &data).prepare());
}

} // namespace

// Lets ZoomMode be the type of a test data column and be fetched from it. The macro has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(report::ZoomMode)

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captions_data();
    void captions();
    void referenceGeometry_data();
    void referenceGeometry();
    void anchorsAfterResize_data();
    void anchorsAfterResize();
    void toolbarItemsInOrder();
    void toolbarFitsItsFont();
    void reportPageFollowsTheFirstPaint();
    void reportPageOnDemand();
    void startupState();
    void viewSwitch();
    void viewSwitchByKeyboard();
    void deleteMenuDoesNothing();
    void stripOwnsTheMenu();
    void exitButtonCloses();
    void zoomCommands_data();
    void zoomCommands();
    void zoomOnAnEmptyPreview();
    void shortcuts_data();
    void shortcuts();
    void exportMenuByKeyboard();
    void newReportAt100();
    void actionsFollowThePages();
    void screenshot();

private:
    // Finds a control by object name and type. A missing name and a control of another type both
    // end the run with the name in the message, so callers use the result without checking it.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        T *w = m_form->findChild<T *>(QLatin1StringView(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    report::ReportPreview *preview() const { return child<report::ReportPreview>("frxPrv"); }
    void click(const char *item);
    void showReport(std::shared_ptr<const report::PreparedReport> pages);
    QRect belowToolbar(const QString &name, QRect reference) const;
    // One folder for the whole run; no test writes a backup set into it, so the windows start
    // without patients.
    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
};

// Runs once, before the first window is made.
void TestMainForm::initTestCase()
{
    initialiseApplication();
}

// Runs before each test function and again for each data row, so no row sees the state another one
// left. The steps depend on each other: the form is created and shown, then painted, and only
// after that paint does the report page exist. Without the last wait, a test asking for frxPrv
// could come too early and end the run in child().
void TestMainForm::init()
{
    m_form = std::make_unique<TMainForm>(BackupSet(m_dir.path()));
    m_form->FormCreate();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The report page follows the first paint.
    QTRY_VERIFY(m_form->findChild<report::ReportPreview *>(u"frxPrv"_s));
}

// Destroys the window with its child controls before the next init() makes another.
void TestMainForm::cleanup()
{
    m_form.reset();
}

void TestMainForm::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("label path") << u"RzLabel1"_s << u"备份集何路径:"_s;
    QTest::newRow("path button") << u"SpeedButton1"_s << u"..."_s;
    QTest::newRow("criteria box") << u"RzGroupBox1"_s << u"检索条件"_s;
    QTest::newRow("name label") << u"RzLabel2"_s << u"姓名:"_s;
    QTest::newRow("doctor label") << u"RzLabel3"_s << u"诊断医生:"_s;
    QTest::newRow("number label") << u"RzLabel4"_s << u"档案号:"_s;
    QTest::newRow("group by doctor") << u"Check_GroupDoc"_s << u"按检查医生分组显示"_s;
    QTest::newRow("view box") << u"RzGroupBox2"_s << u"视图"_s;
    QTest::newRow("report view") << u"Check_View_Report"_s << u"报告"_s;
    QTest::newRow("details view") << u"Check_View_All"_s << u"详细"_s;
    // The ampersand marks the S as the button's mnemonic and is part of the text property, so it
    // belongs to the expected value.
    QTest::newRow("search") << u"Butt_Select"_s << u"查询(&S)"_s;
    QTest::newRow("exit") << u"suiButton2"_s << u"退出(&Q)"_s;
    QTest::newRow("play") << u"Play_button"_s << u"播放"_s;
}

void TestMainForm::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QWidget *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // Reading the property by name serves labels, buttons and check boxes alike. A group box has
    // no text property but a title, hence the separate case after this.
    QString text = w->property("text").toString();
    if (auto *box = qobject_cast<QGroupBox *>(w))
        text = box->title();
    QCOMPARE(text, caption);
    QCOMPARE(m_form->windowTitle(), u"离线浏览"_s);
}

// Each rectangle is relative to the control's own parent, not to the window, which is why several
// controls start near 0, 0.
void TestMainForm::referenceGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("left panel") << u"RzPanel1"_s << QRect(0, 0, 305, 546);
    QTest::newRow("path label") << u"RzLabel1"_s << QRect(8, 7, 98, 15);
    QTest::newRow("path edit") << u"Edt_CDPath"_s << QRect(8, 26, 249, 23);
    QTest::newRow("path button") << u"SpeedButton1"_s << QRect(264, 24, 33, 25);
    QTest::newRow("criteria") << u"RzGroupBox1"_s << QRect(8, 59, 265, 105);
    QTest::newRow("name label") << u"RzLabel2"_s << QRect(34, 20, 38, 15);
    QTest::newRow("doctor label") << u"RzLabel3"_s << QRect(4, 45, 68, 15);
    QTest::newRow("number label") << u"RzLabel4"_s << QRect(19, 71, 53, 15);
    QTest::newRow("name") << u"edt_name"_s << QRect(77, 15, 174, 23);
    QTest::newRow("doctor") << u"Edt_Doc"_s << QRect(77, 42, 174, 23);
    QTest::newRow("number") << u"Edt_CSID"_s << QRect(77, 69, 174, 23);
    QTest::newRow("group by doctor") << u"Check_GroupDoc"_s << QRect(96, 172, 154, 17);
    QTest::newRow("view box") << u"RzGroupBox2"_s << QRect(8, 200, 270, 56);
    QTest::newRow("report view") << u"Check_View_Report"_s << QRect(48, 24, 49, 17);
    QTest::newRow("details view") << u"Check_View_All"_s << QRect(128, 24, 49, 17);
    QTest::newRow("search") << u"Butt_Select"_s << QRect(120, 272, 73, 33);
    QTest::newRow("exit") << u"suiButton2"_s << QRect(208, 272, 73, 33);
    QTest::newRow("grid") << u"DBGridX"_s << QRect(10, 320, 298, 222);
    // Beside the left panel: 305 + 566 is the window's width of 871, and the height is the whole
    // 546.
    QTest::newRow("right pages") << u"RzPageControl1"_s << QRect(305, 0, 566, 546);
    // The dock's 22 and the preview's 520 make 542, four less than the height of the pages around
    // them, just as 562 is four less than their width of 566.
    QTest::newRow("toolbar dock") << u"TBDock1"_s << QRect(0, 0, 562, 22);
    QTest::newRow("preview") << u"frxPrv"_s << QRect(0, 22, 562, 520);
    QTest::newRow("details") << u"RE"_s << QRect(11, 7, 541, 416);
    QTest::newRow("lower pages") << u"RzPageControl2"_s << QRect(10, 430, 545, 106);
    QTest::newRow("clip list") << u"FilmLIst"_s << QRect(0, 0, 466, 83);
    QTest::newRow("play") << u"Play_button"_s << QRect(471, 4, 67, 77);
}

// The toolbar dock is as high as its font needs, 22 at least (toolbarFitsItsFont);
// the preview starts below it.
QRect TestMainForm::belowToolbar(const QString &name, QRect reference) const
{
    // With a dock 26 high, extra is 4: the dock's rectangle grows to 26, and the preview's top
    // moves from 22 to 26. Since setTop leaves the bottom edge where it is, the preview's height
    // shrinks from 520 to 516. Other names come back unchanged.
    const int extra = child("TBDock1")->height() - 22;
    if (name == u"TBDock1")
        reference.setHeight(reference.height() + extra);
    else if (name == u"frxPrv")
        reference.setTop(reference.top() + extra);
    return reference;
}

void TestMainForm::referenceGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // The reference rectangles hold for this window size only, so it is checked first.
    QCOMPARE(m_form->size(), QSize(871, 546));
    // The lower pages start on tab 0; tab 1 is brought to the front so that its controls are
    // measured while shown. The report page is left behind the details page, and its preview must
    // have the right geometry all the same.
    child<QTabWidget>("RzPageControl2")->setCurrentIndex(1);
    QWidget *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), belowToolbar(name, geometry));
}

void TestMainForm::anchorsAfterResize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // 1200 x 800: 329 wider and 254 higher than the reference.
    QTest::newRow("panel keeps its width") << u"RzPanel1"_s << QRect(0, 0, 305, 800);
    // Only the height follows the window: 222 + 254 = 476.
    QTest::newRow("grid grows down") << u"DBGridX"_s << QRect(10, 320, 298, 476);
    QTest::newRow("search stays") << u"Butt_Select"_s << QRect(120, 272, 73, 33);
    // Both sizes follow: 566 + 329 = 895 and 546 + 254 = 800.
    QTest::newRow("right pages fill") << u"RzPageControl1"_s << QRect(305, 0, 895, 800);
    QTest::newRow("preview fills") << u"frxPrv"_s << QRect(0, 22, 891, 774);
    QTest::newRow("details grow both ways") << u"RE"_s << QRect(11, 7, 870, 670);
    // Keeps its height of 106 and its distance from the bottom: the top moves to 430 + 254 = 684,
    // while the width grows to 545 + 329 = 874.
    QTest::newRow("lower pages at the bottom") << u"RzPageControl2"_s << QRect(10, 684, 874, 106);
    // Moves without growing: 471 + 329 = 800.
    QTest::newRow("play at the right") << u"Play_button"_s << QRect(800, 4, 67, 77);
    QTest::newRow("clip list keeps its width") << u"FilmLIst"_s << QRect(0, 0, 466, 83);
}

void TestMainForm::anchorsAfterResize()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    child<QTabWidget>("RzPageControl2")->setCurrentIndex(1);
    // The events are processed after the resize so that pending layout work is done before
    // anything is measured.
    m_form->resize(1200, 800);
    QCoreApplication::processEvents();
    QWidget *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), belowToolbar(name, geometry));
}

void TestMainForm::toolbarItemsInOrder()
{
    QStringList items;
    const auto actions = child<QToolBar>("TBToolbar1")->actions();
    // Separators have no caption, so a bar stands for each one and the grouping is compared along
    // with the order.
    for (const QAction *a : actions)
        items << (a->isSeparator() ? u"|"_s : a->text());
    QCOMPARE(items,
             (QStringList{u"缩小"_s, u"放大"_s, u"100%"_s, u"|"_s, u"整页显示"_s, u"页面宽度"_s, u"多页显示"_s, u"|"_s,
                          u"导出"_s, u"|"_s, u"打印"_s}));
    // Separators count as actions: three zoom items, a bar, three fitting items and another bar
    // take up 0 to 7, which leaves 8 for the export item.
    const QAction *exportItem = actions.at(8);
    QVERIFY(exportItem->menu());
    QStringList formats;
    const auto exportActions = exportItem->menu()->actions();
    // Caption and object name are joined to pin down which name belongs to which format; the names
    // do not run in sequence, as WORD is TBItem11.
    for (const QAction *a : exportActions)
        formats << a->text() + u'=' + a->objectName();
    QCOMPARE(formats,
             (QStringList{u"PDF=TBItem1"_s, u"TIFF=TBItem2"_s, u"WORD=TBItem11"_s, u"BMP=TBItem12"_s, u"JPG=TBItem13"_s,
                          u"html=TBItem14"_s}));
}

void TestMainForm::toolbarFitsItsFont()
{
    // Brings the report page to the front; the buttons would not count as visible otherwise.
    child<QRadioButton>("Check_View_Report")->click();
    QCoreApplication::processEvents();
    QWidget *dock = child("TBDock1");
    QToolBar *bar = child<QToolBar>("TBToolbar1");
    QVERIFY(dock->height() >= 22);
    QCOMPARE(bar->geometry(), dock->rect());
    QCOMPARE(preview()->geometry().top(), dock->height());
    // QRect::bottom() is the top plus the height minus one: 22 + 520 - 1 = 541. A higher dock
    // takes its room from the preview's top, so this edge stays.
    QCOMPARE(preview()->geometry().bottom(), 541);
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        // A separator is not shown by a QToolButton, so the cast below would give null for it.
        if (a->isSeparator())
            continue;
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
        QVERIFY2(button && button->isVisible(), qPrintable(a->text()));
        // The whole caption: the font's line height and the button's own margins.
        QVERIFY2(button->height() >= button->fontMetrics().height() + 4,
                 qPrintable(u"%1: %2 high"_s.arg(a->text()).arg(button->height())));
        QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(a->text()));
        // A button wholly inside the bar is neither cut off nor pushed out to the right.
        QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(a->text()));
    }
}

// The first screen shows the details page: the report page is built just after
// its paint, and looks as if it had been built with the window.
void TestMainForm::reportPageFollowsTheFirstPaint()
{
    // A window of its own, because the one made in init() has already been painted and has its
    // report page.
    TMainForm form(BackupSet(m_dir.path()));
    QVERIFY(form.findChild<QWidget *>(u"TabSheet1"_s));
    // The page itself is there from the start, but without its contents.
    QVERIFY(!form.findChild<report::ReportPreview *>(u"frxPrv"_s));
    // The spy has to be connected before the window is shown, or it could miss the signal.
    QSignalSpy painted(&form, &TMainForm::firstPaintDone);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window may count as exposed before its paint is reported, so the signal is waited for.
    QTRY_COMPARE(painted.count(), 1);
    auto *bar = form.findChild<QToolBar *>(u"TBToolbar1"_s);
    QVERIFY(bar && form.findChild<report::ReportPreview *>(u"frxPrv"_s));
    QCOMPARE(bar->actions().size(), 11);
    QVERIFY(form.findChild<report::ExportFilter *>(u"frxHTMLExport1"_s));
    // Made under the window's style sheet, the captions had the application's font.
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        QCOMPARE(button->font(), form.font());
    QVERIFY(form.findChild<QAction *>(u"TBItem9"_s)->isEnabled());
    QVERIFY(!form.findChild<QAction *>(u"TBItem1"_s)->isEnabled()); // no pages yet
    // Asks for another paint and gives the event loop time to deliver it, so that a second report
    // of the first paint would be counted.
    form.update();
    QTest::qWait(50);
    QCOMPARE(painted.count(), 1); // once only
}

// Before its first paint the window builds the page when it is asked for.
void TestMainForm::reportPageOnDemand()
{
    // This window is never shown, so no paint can build the page. The preview is used right after
    // the click handler, which must therefore have built it before returning.
    TMainForm form(BackupSet(m_dir.path()));
    form.TBItem7Click(); // 整页显示 on the empty preview: kept for the first pages
    QCOMPARE(form.findChild<report::ReportPreview *>(u"frxPrv"_s)->zoomMode(), report::ZoomMode::WholePage);
    TMainForm other(BackupSet(m_dir.path()));
    // The same through the view switch: the page has to be built and in front already, while the
    // window is still hidden.
    other.findChild<QRadioButton *>(u"Check_View_Report"_s)->click();
    QCOMPARE(other.findChild<QStackedWidget *>(u"RzPageControl1"_s)->currentWidget()->objectName(), u"TabSheet1"_s);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(other.findChild<QToolBar *>(u"TBToolbar1"_s)->isVisible());
    QVERIFY(other.findChild<report::ReportPreview *>(u"frxPrv"_s)->isVisible());
}

void TestMainForm::startupState()
{
    QCOMPARE(child<QStackedWidget>("RzPageControl1")->currentWidget()->objectName(), u"TabSheet2"_s);
    QCOMPARE(child<QTabWidget>("RzPageControl2")->currentWidget()->objectName(), u"TabSheet4"_s);
    QCOMPARE(child<QTabWidget>("RzPageControl2")->tabText(0), u"静态图像"_s);
    QCOMPARE(child<QTabWidget>("RzPageControl2")->tabText(1), u"动态图像"_s);
    QCOMPARE(child<QTabWidget>("RzPageControl2")->tabPosition(), QTabWidget::South);
    // Neither view is chosen at first, although the details page is in front; viewSwitch() starts
    // from this state.
    QVERIFY(!child<QRadioButton>("Check_View_Report")->isChecked());
    QVERIFY(!child<QRadioButton>("Check_View_All")->isChecked());
    QVERIFY(!child<QCheckBox>("Check_GroupDoc")->isChecked());
    QVERIFY(child<QTextEdit>("RE")->toPlainText().isEmpty());
    QVERIFY(child<QLineEdit>("edt_name")->text().isEmpty());
    // The window adds the file name to the backup folder it was given and shows the path with the
    // platform's separators.
    QCOMPARE(child<QLineEdit>("Edt_CDPath")->text(), QDir::toNativeSeparators(m_dir.path() + u"/dir.fy"_s));
    QCOMPARE(child<QToolButton>("SpeedButton1")->focusPolicy(), Qt::NoFocus);
    const QFont font = m_form->font();
    QCOMPARE(font.family(), u"宋体"_s);
    QCOMPARE(font.pixelSize(), 15);
    // The focus order of the left panel.
    QStringList order;
    QWidget *w = child<QLineEdit>("Edt_CDPath");
    // Takes nine stops along the focus chain. Controls that refuse focus, are hidden or have no
    // name are passed over, as SpeedButton1 is. The chain is a ring, so the inner loop ends as
    // long as one control qualifies, and the step in the loop header keeps a control from being
    // taken twice in a row.
    for (int i = 0; i < 9; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->objectName().isEmpty())
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order,
             (QStringList{u"Edt_CDPath"_s, u"edt_name"_s, u"Edt_Doc"_s, u"Edt_CSID"_s, u"Check_GroupDoc"_s,
                          u"Check_View_Report"_s, u"Check_View_All"_s, u"Butt_Select"_s, u"suiButton2"_s}));
}

// Calls the click handler with no view chosen, then goes from details to report and back with the
// mouse. After the first part, pages are compared by object name, so the result does not rest on
// their index.
void TestMainForm::viewSwitch()
{
    // Neither checked: the page is left alone, whichever it is.
    child<QStackedWidget>("RzPageControl1")->setCurrentIndex(0);
    m_form->Check_View_ReportClick();
    QCOMPARE(child<QStackedWidget>("RzPageControl1")->currentIndex(), 0);
    QTest::mouseClick(child<QRadioButton>("Check_View_All"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>("RzPageControl1")->currentWidget()->objectName(), u"TabSheet2"_s);
    QTest::mouseClick(child<QRadioButton>("Check_View_Report"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>("RzPageControl1")->currentWidget()->objectName(), u"TabSheet1"_s);
    // The two buttons exclude each other: choosing one clears the other.
    QVERIFY(!child<QRadioButton>("Check_View_All")->isChecked());
    QTest::mouseClick(child<QRadioButton>("Check_View_All"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>("RzPageControl1")->currentWidget()->objectName(), u"TabSheet2"_s);
}

// Tab reaches the view switch, Space chooses the button in focus, each arrow key
// goes to the other button and chooses it; Tab goes on and Shift+Tab comes back.
void TestMainForm::viewSwitchByKeyboard()
{
    // Key events reach the focus widget, and the application has one only while a window of its
    // own is active.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    child<QCheckBox>("Check_GroupDoc")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), child<QCheckBox>("Check_GroupDoc"));
    // Read afresh at each call, as the front page changes between the steps.
    auto page = [this] { return child<QStackedWidget>("RzPageControl1")->currentWidget()->objectName(); };
    const QString before = page();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QRadioButton>("Check_View_Report"));
    QCOMPARE(page(), before); // reaching it chooses nothing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(child<QRadioButton>("Check_View_Report")->isChecked());
    QCOMPARE(page(), u"TabSheet1"_s);
    // The order matters: each step starts at the button the one before it reached. Space chose the
    // report, so Right goes to the details, Left back, Down to the details and Up back.
    const std::pair<Qt::Key, QRadioButton *> steps[] = {{Qt::Key_Right, child<QRadioButton>("Check_View_All")},
                                                        {Qt::Key_Left, child<QRadioButton>("Check_View_Report")},
                                                        {Qt::Key_Down, child<QRadioButton>("Check_View_All")},
                                                        {Qt::Key_Up, child<QRadioButton>("Check_View_Report")}};
    for (const auto &[key, button] : steps) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(button->isChecked());
        QCOMPARE(page(), button == child<QRadioButton>("Check_View_All") ? u"TabSheet2"_s : u"TabSheet1"_s);
    }
    // From either end, whichever way: two buttons, each arrow goes to the other.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(QApplication::focusWidget(), key);
    // Four moves from the report button give details, report, details, report. Left from the first
    // button has to wrap round to the other for this to hold.
    QCOMPARE(QApplication::focusWidget(), child<QRadioButton>("Check_View_Report"));
    QCOMPARE(page(), u"TabSheet1"_s);
    // Leaves the details view chosen, so that Shift+Tab below has to return to the second button
    // and not just to the first in order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(page(), u"TabSheet2"_s);
    // Tab leaves the switch for the search button; Shift+Tab comes back to the chosen view.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>("Butt_Select"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // The pair acts as a single tab stop, entered at the checked button.
    QCOMPARE(QApplication::focusWidget(), child<QRadioButton>("Check_View_All"));
    QCOMPARE(page(), u"TabSheet2"_s);
}

void TestMainForm::deleteMenuDoesNothing()
{
    QCOMPARE(child<QMenu>("delimgpop")->actions().size(), 1);
    QAction *remove = child<QMenu>("delimgpop")->actions().constFirst();
    QCOMPARE(remove->objectName(), u"N1"_s);
    QCOMPARE(remove->text(), u"删除"_s);
    // Under this policy Qt emits a signal on a right click instead of opening a menu itself, so
    // the form decides when the menu appears.
    QCOMPARE(child<ResultGrid>("DBGridX")->contextMenuPolicy(), Qt::CustomContextMenu);
    // Triggering the item must leave the window as it is: still there and visible.
    remove->trigger();
    QVERIFY(m_form->isVisible());
}

void TestMainForm::stripOwnsTheMenu()
{
    // BottomBar is the strip itself, and its thumbnails' menu is the grid's.
    auto *strip = child<mediawidgets::ThumbnailStrip>("BottomBar");
    QCOMPARE(child<mediawidgets::ThumbnailStrip>("BottomBar"), strip);
    QCOMPARE(child<QMenu>("delimgpop"), strip->thumbnailMenu());
    // As the strip's child, the menu is deleted together with it.
    QCOMPARE(child<QMenu>("delimgpop")->parent(), strip);
    QVERIFY(strip->thumbnails().isEmpty()); // empty at start-up
}

// Closing only hides the window. The object must outlive the click, because m_form still owns it
// and cleanup() deletes it.
void TestMainForm::exitButtonCloses()
{
    QTest::mouseClick(child<QPushButton>("suiButton2"), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
}

// Presses a toolbar item as a user would: the action is looked up by name, then the button that
// shows it gets a real mouse click. This works for items on the bar itself; the formats in the
// export menu have no button there.
void TestMainForm::click(const char *item)
{
    auto *action = child<QToolBar>("TBToolbar1")->findChild<QAction *>(QLatin1StringView(item));
    QVERIFY(action);
    QWidget *button = child<QToolBar>("TBToolbar1")->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Switches to the report page before handing over the pages, so that the toolbar is visible for
// the clicks and the page is in front for the shortcuts.
void TestMainForm::showReport(std::shared_ptr<const report::PreparedReport> pages)
{
    child<QRadioButton>("Check_View_Report")->click();
    preview()->setReport(std::move(pages));
}

void TestMainForm::zoomCommands_data()
{
    QTest::addColumn<QList<QByteArray>>("items");
    // When set, the expected zoom is relative to the fitted factor, which depends on the window's
    // size and cannot be written down here.
    QTest::addColumn<bool>("fromFit"); // the factor the last fitting command gave, plus `factor`
    QTest::addColumn<double>("factor");
    QTest::addColumn<report::ZoomMode>("mode");
    using M = report::ZoomMode;
    const QByteArray out = "TBItem10", in = "TBItem9";
    // One step is 0.1, taken from the 1.0 a new report starts with.
    QTest::newRow("缩小 once") << QList<QByteArray>{out} << false << 0.9 << M::Manual;
    // Ten steps down from 1.0 would reach 0, so the lower limit of 0.25 has to stop them.
    QTest::newRow("缩小 ten times ends at 0.25") << QList<QByteArray>(10, out) << false << 0.25 << M::Manual;
    QTest::newRow("放大 twice") << QList<QByteArray>{in, in} << false << 1.2 << M::Manual;
    // 1.0 + 40 × 0.1 = 5.0.
    QTest::newRow("放大 without an upper limit") << QList<QByteArray>(40, in) << false << 5.0 << M::Manual;
    QTest::newRow("100% after 放大") << QList<QByteArray>{in, "TBItem8"} << false << 1.0 << M::Manual;
    QTest::newRow("整页显示") << QList<QByteArray>{"TBItem7"} << true << 0.0 << M::WholePage;
    QTest::newRow("页面宽度") << QList<QByteArray>{"TBItem6"} << true << 0.0 << M::PageWidth;
    // A step starts from the factor the fit gave and ends the fitting mode.
    QTest::newRow("整页显示 then 放大") << QList<QByteArray>{"TBItem7", in} << true << 0.1 << M::Manual;
    QTest::newRow("页面宽度 then 缩小") << QList<QByteArray>{"TBItem6", out} << true << -0.1 << M::Manual;
    // The many-pages view changes the arrangement but keeps the factor, here the one from the
    // whole-page fit.
    QTest::newRow("多页显示 after 整页显示") << QList<QByteArray>{"TBItem7", "TBItem5"} << true << 0.0 << M::ManyPages;
    QTest::newRow("多页显示 from 100%") << QList<QByteArray>{"TBItem5"} << false << 1.0 << M::ManyPages;
}

void TestMainForm::zoomCommands()
{
    QFETCH(QList<QByteArray>, items);
    QFETCH(bool, fromFit);
    QFETCH(double, factor);
    QFETCH(report::ZoomMode, mode);
    showReport(previewReport());
    double fit = 0;
    for (const QByteArray &item : items) {
        click(item.constData());
        // Remembers the factor just after a fitting command, before a later step changes it.
        if (item == "TBItem7" || item == "TBItem6")
            fit = preview()->zoom();
    }
    const double expected = fromFit ? fit + factor : factor;
    // Steps of 0.1 have no exact binary form and their errors add up, so the factors are compared
    // within a tolerance.
    QVERIFY2(qAbs(preview()->zoom() - expected) < 1e-9,
             qPrintable(u"%1 instead of %2"_s.arg(preview()->zoom()).arg(expected)));
    QCOMPARE(preview()->zoomMode(), mode);
    // A bigger window fits again in the two fitting modes only.
    m_form->resize(1200, 800);
    QCoreApplication::processEvents();
    const report::PageView *view = preview()->pageView();
    // For the fitting modes, the view is asked what would fit at the new size; in the other modes
    // the factor must not have moved.
    const double refit = mode == report::ZoomMode::WholePage ? view->wholePageZoom(preview()->currentPage())
        : mode == report::ZoomMode::PageWidth                ? view->pageWidthZoom(preview()->currentPage())
                                                             : expected;
    QVERIFY(qAbs(preview()->zoom() - refit) < 1e-9);
    // Makes sure that the bigger window really asks for another factor. If both fits were nearly
    // equal, the check above would pass even without a new fit.
    if (fromFit && mode != report::ZoomMode::Manual && mode != report::ZoomMode::ManyPages)
        QVERIFY(qAbs(refit - expected) > 0.05);
}

// Each zoom command has its keys while the report page is shown; Ctrl+E opens the export menu.
void TestMainForm::shortcuts_data()
{
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<double>("zoom"); // 0: a fitting mode's own
    QTest::addColumn<report::ZoomMode>("mode");
    using M = report::ZoomMode;
    // The standard keys take their main binding from the platform, and the rows are named after
    // the usual one.
    const QKeySequence out(QKeySequence::ZoomOut), in(QKeySequence::ZoomIn);
    QTest::newRow("Ctrl+-") << QList<QKeySequence>{out} << 0.9 << M::Manual;
    QTest::newRow("Ctrl++ twice") << QList<QKeySequence>{in, in} << 1.2 << M::Manual;
    // On many keyboards plus shares its key with the equals sign, so the combination has to work
    // without Shift as well.
    QTest::newRow("Ctrl+= as Ctrl++") << QList<QKeySequence>{QKeySequence(u"Ctrl+="_s)} << 1.1 << M::Manual;
    QTest::newRow("Ctrl+0 after Ctrl++") << QList<QKeySequence>{in, QKeySequence(u"Ctrl+0"_s)} << 1.0 << M::Manual;
    QTest::newRow("Ctrl+1 whole page") << QList<QKeySequence>{QKeySequence(u"Ctrl+1"_s)} << 0.0 << M::WholePage;
    QTest::newRow("Ctrl+2 page width") << QList<QKeySequence>{QKeySequence(u"Ctrl+2"_s)} << 0.0 << M::PageWidth;
    // Starts from 100% with no fit before it, so the factor stays 1.0 and can be compared.
    QTest::newRow("Ctrl+3 many pages") << QList<QKeySequence>{QKeySequence(u"Ctrl+3"_s)} << 1.0 << M::ManyPages;
}

void TestMainForm::shortcuts()
{
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(double, zoom);
    QFETCH(report::ZoomMode, mode);
    showReport(previewReport());
    // Shortcuts are matched only in the active window, hence the activation and the wait before
    // any key is sent.
    m_form->activateWindow();
    preview()->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    for (const QKeySequence &key : keys)
        QTest::keySequence(preview()->pageView(), key);
    QCOMPARE(preview()->zoomMode(), mode);
    // Rows with 0 check the mode alone, since their factor depends on the window's size.
    if (zoom > 0)
        QVERIFY2(qAbs(preview()->zoom() - zoom) < 1e-9, qPrintable(QString::number(preview()->zoom())));
    // The details page in front: the keys are no longer the report's.
    child<QRadioButton>("Check_View_All")->click();
    // Read after the switch of pages, so that only the key press can account for a difference.
    const double before = preview()->zoom();
    QTest::keySequence(child<QTextEdit>("RE"), QKeySequence::ZoomIn);
    QCOMPARE(preview()->zoom(), before);
}

void TestMainForm::exportMenuByKeyboard()
{
    showReport(previewReport());
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The menu is looked up before it is opened, because the timers below need it.
    auto *menu = child<QToolBar>("TBToolbar1")->findChild<QMenu *>(u"TBSubmenuItem1Menu"_s);
    QVERIFY(menu);
    // The menu runs its own loop until it closes: looked at, and closed, from within it.
    bool shown = false;
    // The timers are set up before the key is sent: the key press does not return while the menu
    // is open, so nothing after it could close the menu.
    QTimer poll;
    connect(&poll, &QTimer::timeout, menu, [&] {
        if (menu->isVisible()) {
            // Read while the menu is on screen, and only then is it closed; shown therefore stays
            // false if the menu never opened or its first item was disabled.
            shown = menu->actions().first()->isEnabled(); // PDF, chosen with Enter as with a click
            menu->close();
        }
    });
    poll.start(20);
    // A way out after five seconds, so that a menu the poll did not close cannot hold up the run.
    QTimer::singleShot(5000, menu, [menu] { menu->close(); });
    QTest::keySequence(preview()->pageView(), QKeySequence(u"Ctrl+E"_s));
    QTRY_VERIFY(shown);
}

void TestMainForm::zoomOnAnEmptyPreview()
{
    child<QRadioButton>("Check_View_Report")->click();
    QCOMPARE(preview()->pageCount(), 0);
    click("TBItem10");
    click("TBItem10");
    // Two steps down from 1.0; the factor changes even without pages.
    QVERIFY(qAbs(preview()->zoom() - 0.8) < 1e-9);
    click("TBItem7");
    // The mode is taken on although no page exists to work out a factor from, so the zoom stays at
    // 0.8.
    QCOMPARE(preview()->zoomMode(), report::ZoomMode::WholePage);
    QVERIFY(qAbs(preview()->zoom() - 0.8) < 1e-9); // nothing to fit
    // Grabbing the viewport forces a paint; with no pages, that paint must not render a tile.
    preview()->pageView()->viewport()->grab();
    QCOMPARE(preview()->pageView()->tiles().renderCount(), 0);
    // The arriving report resets both the 0.8 and the whole-page mode set above.
    showReport(previewReport());
    QCOMPARE(preview()->zoom(), 1.0);
    QCOMPARE(preview()->zoomMode(), report::ZoomMode::Manual);
}

void TestMainForm::newReportAt100()
{
    showReport(previewReport());
    // The two clicks leave a fitted factor and the page-width mode behind, so a second report that
    // kept either would be noticed.
    click("TBItem9");
    click("TBItem6");
    showReport(previewReport());
    QCOMPARE(preview()->zoom(), 1.0);
    QCOMPARE(preview()->zoomMode(), report::ZoomMode::Manual);
    QCOMPARE(preview()->currentPage(), 0);
}

void TestMainForm::actionsFollowThePages()
{
    // Turns the state of the actions into one sorted line, such as "TBItem1- TBItem10+", so that
    // the order of creation does not matter and a failure shows which action differs.
    const auto enabled = [this] {
        QStringList on;
        const auto actions = child<QToolBar>("TBToolbar1")->findChildren<QAction *>();
        for (const QAction *a : actions) {
            // The toolbar also holds actions without such names, separators among them, which are
            // left out.
            if (a->objectName().startsWith(u"TBItem") || a->objectName().startsWith(u"TBSubmenu"))
                on << a->objectName() + (a->isEnabled() ? u"+"_s : u"-"_s);
        }
        on.sort();
        return on.join(u' ');
    };
    // The zoom commands always, the exports and the print only with pages.
    const auto expected = [](bool pages) {
        // Starts with the zoom commands, marked as enabled in both cases; the sign of the names
        // added below depends on the pages.
        QStringList on{u"TBItem10+"_s, u"TBItem9+"_s, u"TBItem8+"_s, u"TBItem7+"_s, u"TBItem6+"_s, u"TBItem5+"_s};
        for (const char *name :
             {"TBSubmenuItem1", "TBItem1", "TBItem2", "TBItem11", "TBItem12", "TBItem13", "TBItem14", "TBItem3"})
            on << QLatin1StringView(name) + (pages ? u"+"_s : u"-"_s);
        on.sort();
        return on.join(u' ');
    };
    const QString noPages = expected(false);
    QCOMPARE(enabled(), noPages); // at start-up
    showReport(previewReport());
    QCOMPARE(enabled(), expected(true));
    // A report without pages has to count as no report: the exports and the print go off again
    // after having been on.
    showReport(std::make_shared<report::PreparedReport>()); // a template that prints nothing
    QCOMPARE(enabled(), noPages);
}

void TestMainForm::screenshot()
{
    // A picture of the window to look at: build/tests/app/main-window-offscreen.png.
    QVERIFY(m_form->grab().save(QStringLiteral("main-window-offscreen.png")));
}

// Creates the full QApplication that widgets need, then runs the private slots in the order in
// which they are declared.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
