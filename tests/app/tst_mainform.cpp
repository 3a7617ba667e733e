// The main window at start-up and after a resize, found by objectName.
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "media/widgets/thumbnailstrip.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;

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
    void startupState();
    void viewSwitch();
    void deleteMenuDoesNothing();
    void stripOwnsTheMenu();
    void exitButtonCloses();
    void screenshot();

private:
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        T *w = m_form->findChild<T *>(QLatin1StringView(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
};

void TestMainForm::initTestCase()
{
    initialiseApplication();
}

void TestMainForm::init()
{
    m_form = std::make_unique<TMainForm>(BackupSet(m_dir.path()));
    m_form->FormCreate();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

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
    QString text = w->property("text").toString();
    if (auto *box = qobject_cast<QGroupBox *>(w))
        text = box->title();
    QCOMPARE(text, caption);
    QCOMPARE(m_form->windowTitle(), u"离线浏览"_s);
}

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
    QTest::newRow("right pages") << u"RzPageControl1"_s << QRect(305, 0, 566, 546);
    QTest::newRow("toolbar dock") << u"TBDock1"_s << QRect(0, 0, 562, 22);
    QTest::newRow("preview") << u"frxPrv"_s << QRect(0, 22, 562, 520);
    QTest::newRow("details") << u"RE"_s << QRect(11, 7, 541, 416);
    QTest::newRow("lower pages") << u"RzPageControl2"_s << QRect(10, 430, 545, 106);
    QTest::newRow("clip list") << u"FilmLIst"_s << QRect(0, 0, 466, 83);
    QTest::newRow("play") << u"Play_button"_s << QRect(471, 4, 67, 77);
}

void TestMainForm::referenceGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QCOMPARE(m_form->size(), QSize(871, 546));
    m_form->RzPageControl2->setCurrentIndex(1);
    QWidget *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), geometry);
}

void TestMainForm::anchorsAfterResize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // 1200 x 800: 329 wider and 254 higher than the reference.
    QTest::newRow("panel keeps its width") << u"RzPanel1"_s << QRect(0, 0, 305, 800);
    QTest::newRow("grid grows down") << u"DBGridX"_s << QRect(10, 320, 298, 476);
    QTest::newRow("search stays") << u"Butt_Select"_s << QRect(120, 272, 73, 33);
    QTest::newRow("right pages fill") << u"RzPageControl1"_s << QRect(305, 0, 895, 800);
    QTest::newRow("preview fills") << u"frxPrv"_s << QRect(0, 22, 891, 774);
    QTest::newRow("details grow both ways") << u"RE"_s << QRect(11, 7, 870, 670);
    QTest::newRow("lower pages at the bottom") << u"RzPageControl2"_s << QRect(10, 684, 874, 106);
    QTest::newRow("play at the right") << u"Play_button"_s << QRect(800, 4, 67, 77);
    QTest::newRow("clip list keeps its width") << u"FilmLIst"_s << QRect(0, 0, 466, 83);
}

void TestMainForm::anchorsAfterResize()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    m_form->RzPageControl2->setCurrentIndex(1);
    m_form->resize(1200, 800);
    QCoreApplication::processEvents();
    QWidget *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), geometry);
}

void TestMainForm::toolbarItemsInOrder()
{
    QStringList items;
    const auto actions = m_form->TBToolbar1->actions();
    for (const QAction *a : actions)
        items << (a->isSeparator() ? u"|"_s : a->text());
    QCOMPARE(items, (QStringList{u"缩小"_s, u"放大"_s, u"100%"_s, u"|"_s, u"整页显示"_s, u"页面宽度"_s,
                                 u"多页显示"_s, u"|"_s, u"导出"_s, u"|"_s, u"打印"_s}));
    const QAction *exportItem = actions.at(8);
    QVERIFY(exportItem->menu());
    QStringList formats;
    const auto exportActions = exportItem->menu()->actions();
    for (const QAction *a : exportActions)
        formats << a->text() + u'=' + a->objectName();
    QCOMPARE(formats, (QStringList{u"PDF=TBItem1"_s, u"TIFF=TBItem2"_s, u"WORD=TBItem11"_s,
                                   u"BMP=TBItem12"_s, u"JPG=TBItem13"_s, u"html=TBItem14"_s}));
}

void TestMainForm::startupState()
{
    QCOMPARE(m_form->RzPageControl1->currentWidget()->objectName(), u"TabSheet2"_s);
    QCOMPARE(m_form->RzPageControl2->currentWidget()->objectName(), u"TabSheet4"_s);
    QCOMPARE(m_form->RzPageControl2->tabText(0), u"静态图像"_s);
    QCOMPARE(m_form->RzPageControl2->tabText(1), u"动态图像"_s);
    QCOMPARE(m_form->RzPageControl2->tabPosition(), QTabWidget::South);
    QVERIFY(!m_form->Check_View_Report->isChecked());
    QVERIFY(!m_form->Check_View_All->isChecked());
    QVERIFY(!m_form->Check_GroupDoc->isChecked());
    QVERIFY(m_form->RE->toPlainText().isEmpty());
    QVERIFY(m_form->edt_name->text().isEmpty());
    QCOMPARE(m_form->Edt_CDPath->text(), QDir::toNativeSeparators(m_dir.path() + u"/dir.fy"_s));
    QCOMPARE(m_form->SpeedButton1->focusPolicy(), Qt::NoFocus);
    const QFont font = m_form->font();
    QCOMPARE(font.family(), u"宋体"_s);
    QCOMPARE(font.pixelSize(), 15);
    // The focus order of the left panel.
    QStringList order;
    QWidget *w = m_form->Edt_CDPath;
    for (int i = 0; i < 9; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->objectName().isEmpty())
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order, (QStringList{u"Edt_CDPath"_s, u"edt_name"_s, u"Edt_Doc"_s, u"Edt_CSID"_s,
                                 u"Check_GroupDoc"_s, u"Check_View_Report"_s, u"Check_View_All"_s,
                                 u"Butt_Select"_s, u"suiButton2"_s}));
}

void TestMainForm::viewSwitch()
{
    // Neither checked: the page is left alone, whichever it is.
    m_form->RzPageControl1->setCurrentIndex(0);
    m_form->Check_View_ReportClick();
    QCOMPARE(m_form->RzPageControl1->currentIndex(), 0);
    QTest::mouseClick(m_form->Check_View_All, Qt::LeftButton);
    QCOMPARE(m_form->RzPageControl1->currentWidget()->objectName(), u"TabSheet2"_s);
    QTest::mouseClick(m_form->Check_View_Report, Qt::LeftButton);
    QCOMPARE(m_form->RzPageControl1->currentWidget()->objectName(), u"TabSheet1"_s);
    QVERIFY(!m_form->Check_View_All->isChecked());
    QTest::mouseClick(m_form->Check_View_All, Qt::LeftButton);
    QCOMPARE(m_form->RzPageControl1->currentWidget()->objectName(), u"TabSheet2"_s);
}

void TestMainForm::deleteMenuDoesNothing()
{
    QCOMPARE(m_form->delimgpop->actions().size(), 1);
    QAction *remove = m_form->delimgpop->actions().constFirst();
    QCOMPARE(remove->objectName(), u"N1"_s);
    QCOMPARE(remove->text(), u"删除"_s);
    QCOMPARE(m_form->DBGridX->contextMenuPolicy(), Qt::CustomContextMenu);
    remove->trigger();
    QVERIFY(m_form->isVisible());
}

void TestMainForm::stripOwnsTheMenu()
{
    // BottomBar is the strip itself, and its thumbnails' menu is the grid's.
    auto *strip = child<mediawidgets::ThumbnailStrip>("BottomBar");
    QCOMPARE(m_form->thumbnailStrip(), strip);
    QCOMPARE(child<QMenu>("delimgpop"), strip->thumbnailMenu());
    QCOMPARE(m_form->delimgpop->parent(), strip);
    QVERIFY(strip->thumbnails().isEmpty()); // empty at start-up
}

void TestMainForm::exitButtonCloses()
{
    QTest::mouseClick(m_form->suiButton2, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
}

void TestMainForm::screenshot()
{
    // A picture of the window to look at: build/tests/app/main-window-offscreen.png.
    QVERIFY(m_form->grab().save(QStringLiteral("main-window-offscreen.png")));
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
