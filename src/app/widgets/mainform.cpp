#include "app/widgets/mainform.h"

#include "app/widgets/guarded.h"
#include "media/widgets/cliplist.h"
#include "media/widgets/thumbnailstrip.h"
#include "media/widgets/zoomwindow.h"
#include "report/widgets/reportpreview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <utility>

namespace zedirezov::app {

namespace {

// The reference layout: the client area at 96 dpi, and the fixed parts.
constexpr int kClientWidth = 871;
constexpr int kClientHeight = 546;
constexpr int kPanelWidth = 305;
constexpr int kPageFrame = 2;      // the right page control's border on each side
constexpr int kToolbarHeight = 22; // the toolbar dock at least

// The parent owns the new widget, so callers keep plain pointers and never delete them. A widget
// made without a rectangle gets its place later from a layout method or from the container that
// holds it.
template <typename T>
T *make(QWidget *parent, const char *name, const QRect &geometry = {})
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1StringView(name));
    // The default QRect has zero width and height and so counts as null; the widget then keeps
    // Qt's initial geometry.
    if (!geometry.isNull())
        w->setGeometry(geometry);
    return w;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = make<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

} // namespace

TMainForm::TMainForm(const BackupSet &backupSet, QWidget *parent) : QWidget(parent)
{
    m_settings.backupSet = backupSet;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("离线浏览"));
    setFont(windowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    createLeftPanel();
    RzPageControl1 = make<QStackedWidget>(this, "RzPageControl1");
    RzPageControl1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RzPageControl1->setLineWidth(kPageFrame);
    // The report page's contents come after the first paint (ensureReportPage()):
    // the details page is in front at start-up, and the toolbar and the preview
    // under the window's style sheet took some 4.5 of the window's 20 ms to it.
    TabSheet1 = make<QWidget>(RzPageControl1, "TabSheet1");
    RzPageControl1->addWidget(TabSheet1);
    createDetailsPage();
    // At start-up the details page is in front and the clips tab is chosen.
    RzPageControl1->setCurrentWidget(TabSheet2);
    RzPageControl2->setCurrentWidget(m_clipsPage);

    // The strip owns the menu of its thumbnails; the grid offers the same one.
    delimgpop = BottomBar->thumbnailMenu();
    delimgpop->setObjectName(QStringLiteral("delimgpop"));
    QAction *remove = delimgpop->addAction(QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("N1"));
    DBGridX->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridX, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { delimgpop->popup(DBGridX->viewport()->mapToGlobal(at)); });

    setFocusOrder();
    applyColours();
    connectHandlers();

    // 130 x 50 is the smallest outer size; without a frame it bounds the client area.
    setMinimumSize(130, 50);
    resize(kClientWidth, kClientHeight);
    layoutAnchored();
}

TMainForm::~TMainForm() = default;

QFont TMainForm::windowFont()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    return font;
}

// The positions inside the panel are fixed. Of the parts made here only the panel and the grid
// follow the window's height later, in layoutAnchored.
void TMainForm::createLeftPanel()
{
    m_leftPanel = make<QWidget>(this, "RzPanel1", QRect(0, 0, kPanelWidth, kClientHeight));
    label(m_leftPanel, "RzLabel1", QStringLiteral("备份集何路径:"), QRect(8, 7, 98, 15));
    Edt_CDPath = make<QLineEdit>(m_leftPanel, "Edt_CDPath", QRect(8, 26, 249, 23));
    SpeedButton1 = make<QToolButton>(m_leftPanel, "SpeedButton1", QRect(264, 24, 33, 25));
    SpeedButton1->setText(QStringLiteral("..."));
    // Without focus the button stays out of the tab chain, and a click on it leaves the keyboard
    // focus where it was.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    createSearchFields(m_leftPanel);
    Check_GroupDoc = make<QCheckBox>(m_leftPanel, "Check_GroupDoc", QRect(96, 172, 154, 17));
    Check_GroupDoc->setText(QStringLiteral("按检查医生分组显示"));
    createViewSwitch(m_leftPanel);
    Butt_Select = make<QPushButton>(m_leftPanel, "Butt_Select", QRect(120, 272, 73, 33));
    // The ampersand makes Alt+S press this button, as Alt+Q does for the next one; the two letters
    // must stay different.
    Butt_Select->setText(QStringLiteral("查询(&S)"));
    suiButton2 = make<QPushButton>(m_leftPanel, "suiButton2", QRect(208, 272, 73, 33));
    suiButton2->setText(QStringLiteral("退出(&Q)"));
    createGrid(m_leftPanel);
}

void TMainForm::createSearchFields(QWidget *panel)
{
    // Rectangles of the children are relative to the group box, not to the panel.
    auto *box = make<QGroupBox>(panel, "RzGroupBox1", QRect(8, 59, 265, 105));
    box->setTitle(QStringLiteral("检索条件"));
    label(box, "RzLabel2", QStringLiteral("姓名:"), QRect(34, 20, 38, 15));
    label(box, "RzLabel3", QStringLiteral("诊断医生:"), QRect(4, 45, 68, 15));
    label(box, "RzLabel4", QStringLiteral("档案号:"), QRect(19, 71, 53, 15));
    edt_name = make<QLineEdit>(box, "edt_name", QRect(77, 15, 174, 23));
    Edt_Doc = make<QLineEdit>(box, "Edt_Doc", QRect(77, 42, 174, 23));
    Edt_CSID = make<QLineEdit>(box, "Edt_CSID", QRect(77, 69, 174, 23));
    // The three labels all end at x = 72 (34 + 38, 4 + 68 and 19 + 53) and the fields start at 77.
    // A label added to this box is right-aligned too.
    const auto labels = box->findChildren<QLabel *>();
    for (QLabel *l : labels)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter); // labels end five pixels before their fields
}

void TMainForm::createViewSwitch(QWidget *panel)
{
    auto *box = make<QGroupBox>(panel, "RzGroupBox2", QRect(8, 200, 270, 56));
    box->setTitle(QStringLiteral("视图"));
    Check_View_Report = make<QRadioButton>(box, "Check_View_Report", QRect(48, 24, 49, 17));
    Check_View_Report->setText(QStringLiteral("报告"));
    Check_View_All = make<QRadioButton>(box, "Check_View_All", QRect(128, 24, 49, 17));
    Check_View_All->setText(QStringLiteral("详细"));
    Check_View_Report->installEventFilter(this);
    Check_View_All->installEventFilter(this);
}

// As in a group of radio buttons on Windows, each arrow key goes to the other view and
// chooses it, whichever way it lies (Qt's own keys go only towards a button lying that way).
bool TMainForm::viewSwitchKey(QObject *button, const QKeyEvent *key)
{
    const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left
        || key->key() == Qt::Key_Right;
    if (!arrow || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    QRadioButton *other = button == Check_View_Report ? Check_View_All : Check_View_Report;
    other->setFocus(Qt::OtherFocusReason);
    other->click(); // as a click on it: the view follows
    return true;
}

void TMainForm::createGrid(QWidget *panel)
{
    // Its right edge lies 3 pixels beyond the panel's and is cut off there.
    DBGridX = make<ResultGrid>(panel, "DBGridX", QRect(10, 320, 298, 222));
}

void TMainForm::createReportPage()
{
    // Built apart, then put on the page: a control made under the window's style
    // sheet took the application's font instead of the window's 宋体.
    createToolbar(TabSheet1);
    frxPrv = make<report::ReportPreview>(nullptr, "frxPrv");
    frxPrv->setFont(font());
    m_toolbarDock->setParent(TabSheet1);
    frxPrv->setParent(TabSheet1);
    connectZoomCommands();
    connectReportCommands();
    updateActions();
    layoutAnchored();
    if (TabSheet1->isVisible()) { // children of a shown page are shown by hand
        m_toolbarDock->show();
        frxPrv->show();
    }
}

// Just after the first paint, or earlier when something needs the page.
void TMainForm::ensureReportPage()
{
    if (!frxPrv)
        createReportPage();
}

report::ReportPreview *TMainForm::preview()
{
    ensureReportPage();
    return frxPrv;
}

void TMainForm::createToolbar(QWidget *page)
{
    m_toolbarDock = make<QWidget>(nullptr, "TBDock1"); // put on the page by createReportPage()
    m_toolbarDock->setFont(font());
    TBToolbar1 = make<QToolBar>(m_toolbarDock, "TBToolbar1");
    TBToolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBToolbar1->setMovable(false);
    TBToolbar1->setIconSize(QSize(16, 16));
    auto add = [this](const char *name, const QString &text) {
        QAction *a = TBToolbar1->addAction(text);
        a->setObjectName(QLatin1StringView(name));
        return a;
    };
    // The keyboard's way to each command, active while the report page is shown.
    add("TBItem10", QStringLiteral("缩小"))->setShortcuts(QKeySequence::ZoomOut);
    add("TBItem9", QStringLiteral("放大"))
        ->setShortcuts({QKeySequence::ZoomIn, QKeySequence(QStringLiteral("Ctrl+="))});
    add("TBItem8", QStringLiteral("100%"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    TBToolbar1->addSeparator()->setObjectName(QStringLiteral("TBSeparatorItem1"));
    add("TBItem7", QStringLiteral("整页显示"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    add("TBItem6", QStringLiteral("页面宽度"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    add("TBItem5", QStringLiteral("多页显示"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+3")));
    TBToolbar1->addSeparator()->setObjectName(QStringLiteral("TBSeparatorItem2"));
    auto *exportMenu = new QMenu(QStringLiteral("导出"), TBToolbar1);
    exportMenu->setObjectName(QStringLiteral("TBSubmenuItem1Menu"));
    const std::pair<const char *, const char *> formats[] = {{"TBItem1", "PDF"},   {"TBItem2", "TIFF"},
                                                             {"TBItem11", "WORD"}, {"TBItem12", "BMP"},
                                                             {"TBItem13", "JPG"},  {"TBItem14", "html"}};
    for (const auto &[name, text] : formats)
        exportMenu->addAction(QString::fromLatin1(text))->setObjectName(QLatin1StringView(name));
    QAction *submenu = exportMenu->menuAction();
    submenu->setObjectName(QStringLiteral("TBSubmenuItem1"));
    TBToolbar1->addAction(submenu);
    if (auto *button = qobject_cast<QToolButton *>(TBToolbar1->widgetForAction(submenu))) {
        button->setPopupMode(QToolButton::InstantPopup);
        auto *opensMenu = new QAction(page); // a shortcut of the page, no button of the toolbar
        opensMenu->setObjectName(QStringLiteral("TBSubmenuItem1Key"));
        opensMenu->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
        page->addAction(opensMenu);
        connect(opensMenu, &QAction::triggered, button, &QToolButton::showMenu);
    }
    TBToolbar1->addSeparator()->setObjectName(QStringLiteral("TBSeparatorItem3"));
    add("TBItem3", QStringLiteral("打印"))->setShortcuts(QKeySequence::Print);
    for (QAction *a : TBToolbar1->actions()) {
        if (!a->shortcut().isEmpty() && !a->text().isEmpty())
            a->setToolTip(QStringLiteral("%1 (%2)").arg(a->text(), a->shortcut().toString(QKeySequence::NativeText)));
    }
}

void TMainForm::createDetailsPage()
{
    TabSheet2 = make<QWidget>(RzPageControl1, "TabSheet2");
    RzPageControl1->addWidget(TabSheet2);
    RE = make<QTextEdit>(TabSheet2, "RE");
    // Pasted or dropped text loses its formatting; text set by the program is not affected.
    RE->setAcceptRichText(false);
    RE->setLineWrapMode(QTextEdit::WidgetWidth);
    // A bar that is always present keeps the wrapping width constant, so lines do not break anew
    // when the text grows past the visible height.
    RE->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RE->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzPageControl2 = make<QTabWidget>(TabSheet2, "RzPageControl2");
    RzPageControl2->setTabPosition(QTabWidget::South);
    RzPageControl2->setDocumentMode(false);
    createMediaPages(TabSheet2);
}

void TMainForm::createMediaPages(QWidget *)
{
    m_imagesPage = make<QWidget>(RzPageControl2, "TabSheet3");
    RzPageControl2->addTab(m_imagesPage, QStringLiteral("静态图像"));
    BottomBar = make<mediawidgets::ThumbnailStrip>(m_imagesPage, "BottomBar");
    BottomBar->setFrameShape(QFrame::NoFrame);

    // The tab widget decides the size of this page, so the form watches the page's resize events
    // to learn it. The clips page is watched in the same way.
    m_imagesPage->installEventFilter(this);
    m_clipsPage = make<QWidget>(RzPageControl2, "TabSheet4");
    m_clipsPage->installEventFilter(this);
    RzPageControl2->addTab(m_clipsPage, QStringLiteral("动态图像"));
    FilmLIst = new mediawidgets::ClipList(m_clipsPage);
    FilmLIst->setObjectName(QStringLiteral("FilmLIst"));
    Play_button = make<QPushButton>(m_clipsPage, "Play_button");
    Play_button->setText(QStringLiteral("播放"));
    // A flat button draws no raised frame until it is pressed.
    Play_button->setFlat(true);
}

void TMainForm::setFocusOrder()
{
    const QList<QWidget *> order{
        Edt_CDPath,  edt_name,   Edt_Doc, Edt_CSID, Check_GroupDoc, Check_View_Report, Check_View_All,
        Butt_Select, suiButton2, DBGridX, RE,       RzPageControl2, FilmLIst,          Play_button};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

void TMainForm::applyColours()
{
    // The reference look's colours; the rest is Qt's own style.
    setStyleSheet(
        QStringLiteral("QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px;"
                       "  border: 1px solid #1C5180; background: white; }"
                       "QRadioButton::indicator { border-radius: 6px; }"
                       "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #21A121; }"
                       "QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #21A121; }"
                       "QPushButton#Butt_Select, QPushButton#suiButton2 { border: 1px solid #003C74;"
                       "  border-radius: 3px; background: #F4F4F0; }"
                       "QPushButton#Butt_Select:pressed, QPushButton#suiButton2:pressed { background: #E3E3DB; }"
                       "QPushButton#Butt_Select:focus, QPushButton#suiButton2:focus { border: 2px solid #003C74; }"
                       "QTabWidget#RzPageControl2::pane { border: 1px solid #919B9C; background: #F7F6F5; }"
                       "QTabWidget#RzPageControl2 > QTabBar::tab { height: 18px; padding: 0 8px; background: #F7F6F5;"
                       "  border: 1px solid #919B9C; border-top: none; border-bottom: 3px solid #F7F6F5; }"
                       "QTabWidget#RzPageControl2 > QTabBar::tab:selected { border-bottom: 3px solid #F09B14; }"
                       "QListView#FilmLIst { background: #F1EEE4; }"
                       // The group boxes' captions sit in their top frame line, as on the workstation.
                       "QGroupBox { border: 1px solid #A5ACB2; border-radius: 3px; margin-top: 7px; }"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;"
                       "  padding: 0 2px; }"));
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutAnchored();
}

// Queued, the call runs once the first paint is on the screen.
void TMainForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (std::exchange(m_painted, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            ensureReportPage();
            emit firstPaintDone();
        },
        Qt::QueuedConnection);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the window is hidden and reshown; without the flag each one
    // would pull it back to the centre.
    if (m_centred)
        return;
    m_centred = true; // centred on the desktop when first shown, then where the user leaves it
    if (const QScreen *s = screen()) {
        // move() places the corner of the outer frame, so the frame's rectangle is centred and not
        // the client area. For an 871 x 546 frame on a free area of 1920 x 1040 at the origin, the
        // centre is (959, 519) and the corner becomes (524, 247).
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The anchors of the reference layout: the grid grows downwards, RE both
// ways, the lower page control keeps its height at the bottom, and "播放"
// stays at the right of its page.
void TMainForm::layoutAnchored()
{
    const int w = width();
    const int h = height();
    m_leftPanel->setGeometry(0, 0, kPanelWidth, h);
    DBGridX->setGeometry(10, 320, 298, qMax(0, h - 320 - 4));
    RzPageControl1->setGeometry(kPanelWidth, 0, qMax(0, w - kPanelWidth), h);
    const QSize page = RzPageControl1->contentsRect().size();
    if (frxPrv) {
        // 22 pixels hold the workstation's 15-pixel SimSun; the face that stands in
        // for it here is taller, and its captions were cut at the top ("页" as "贝").
        const int bar = qMax(kToolbarHeight, TBToolbar1->sizeHint().height());
        m_toolbarDock->setGeometry(0, 0, page.width(), bar);
        TBToolbar1->setGeometry(0, 0, page.width(), bar);
        frxPrv->setGeometry(0, bar, page.width(), qMax(0, page.height() - bar));
    }
    RE->setGeometry(11, 7, qMax(0, page.width() - 21), qMax(0, page.height() - 126));
    RzPageControl2->setGeometry(10, page.height() - 112, qMax(0, page.width() - 17), 106);
}

void TMainForm::layoutMediaPages()
{
    const QSize images = m_imagesPage->size();
    BottomBar->setGeometry(0, 0, images.width(), images.height());
    const QSize clips = m_clipsPage->size();
    // The list keeps its width while the button follows the right edge, 72 - 67 = 5 pixels from
    // it. On a page 540 pixels wide the button starts at 468, just right of the list; under 538
    // the two overlap.
    FilmLIst->setGeometry(0, 0, 466, clips.height());
    Play_button->setGeometry(clips.width() - 72, 4, 67, qMax(0, clips.height() - 6));
}

// The tab widget sizes its pages itself; their contents follow here.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_imagesPage || watched == m_clipsPage))
        layoutMediaPages();
    if (event->type() == QEvent::KeyPress && (watched == Check_View_Report || watched == Check_View_All))
        return viewSwitchKey(watched, static_cast<QKeyEvent *>(event)) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

void TMainForm::connectHandlers()
{
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded(this, [&] { SpeedButton1Click(); }); });
    connect(Butt_Select, &QPushButton::clicked, this, [this] { guarded(this, [&] { Butt_SelectClick(); }); });
    connect(DBGridX, &ResultGrid::gridDoubleClicked, this, [this] { guarded(this, [&] { DBGridXDblClick(); }); });
    connect(Play_button, &QPushButton::clicked, this, [this] { guarded(this, [&] { Play_buttonClick(); }); });
    connect(Check_View_Report, &QRadioButton::clicked, this,
            [this] { guarded(this, [&] { Check_View_ReportClick(); }); });
    connect(Check_View_All, &QRadioButton::clicked, this, [this] { guarded(this, [&] { Check_View_ReportClick(); }); });
    connect(suiButton2, &QPushButton::clicked, this, [this] { guarded(this, [&] { suiButton2Click(); }); });
    connect(BottomBar, &mediawidgets::ThumbnailStrip::clipFolderChanged, FilmLIst, &mediawidgets::ClipList::setFolder);
    connect(BottomBar, &mediawidgets::ThumbnailStrip::stillUnreadable, this, &TMainForm::showUnreadableStill);
}

void TMainForm::FormCreate()
{
    // The new settings are complete before the old ones are replaced, so the backup set may be
    // passed from the object being assigned. If reading throws, the old values stay and the path
    // field is not touched.
    m_settings = readSettings(m_settings.backupSet);
    Edt_CDPath->setText(m_settings.DatabaseFile);
}

void TMainForm::Play_buttonClick()
{
    FilmLIst->playSelected();
}

void TMainForm::Check_View_ReportClick()
{
    if (Check_View_Report->isChecked()) {
        ensureReportPage();
        RzPageControl1->setCurrentWidget(TabSheet1);
    }
    if (Check_View_All->isChecked())
        RzPageControl1->setCurrentWidget(TabSheet2);
}

void TMainForm::setZoomWindow(mediawidgets::ZoomWindow *zoom)
{
    // Application owns the zoom window and destroys it before this form, so the strip must not use
    // it while the form is being destroyed.
    BottomBar->setZoomWindow(zoom);
}

// The report page's toolbar: the zoom commands work on the preview's pages,
// and on an empty preview store the factor and mode for nothing.

void TMainForm::connectZoomCommands()
{
    const std::pair<const char *, void (TMainForm::*)()> commands[] = {
        {"TBItem10", &TMainForm::TBItem10Click}, {"TBItem9", &TMainForm::TBItem9Click},
        {"TBItem8", &TMainForm::TBItem8Click},   {"TBItem7", &TMainForm::TBItem7Click},
        {"TBItem6", &TMainForm::TBItem6Click},   {"TBItem5", &TMainForm::TBItem5Click}};
    for (const auto &[name, handler] : commands)
        connect(toolbarItem(name), &QAction::triggered, this,
                [this, slot = handler] { guarded(this, [&] { (this->*slot)(); }); });
    connect(frxPrv, &report::ReportPreview::reportChanged, this, &TMainForm::updateActions);
}

QAction *TMainForm::toolbarItem(const char *name) const
{
    // The search goes through the whole tree below the toolbar and gives null for an unknown name.
    // updateActions uses the result unchecked, so each name it lists must exist in createToolbar.
    return TBToolbar1->findChild<QAction *>(QLatin1StringView(name));
}

void TMainForm::TBItem10Click()
{
    preview()->stepZoom(-report::ReportPreview::zoomStep);
}

void TMainForm::TBItem9Click()
{
    preview()->stepZoom(report::ReportPreview::zoomStep);
}

void TMainForm::TBItem8Click()
{
    preview()->setZoom(1.0);
}

void TMainForm::TBItem7Click()
{
    preview()->setZoomMode(report::ZoomMode::WholePage);
}

void TMainForm::TBItem6Click()
{
    preview()->setZoomMode(report::ZoomMode::PageWidth);
}

void TMainForm::TBItem5Click()
{
    preview()->setZoomMode(report::ZoomMode::ManyPages);
}

void TMainForm::updateActions()
{
    if (!frxPrv)
        return; // the report page comes with its toolbar
    const bool pages = frxPrv->pageCount() > 0;
    for (const char *name : {"TBItem10", "TBItem9", "TBItem8", "TBItem7", "TBItem6", "TBItem5"})
        toolbarItem(name)->setEnabled(true);
    for (const char *name :
         {"TBSubmenuItem1", "TBItem1", "TBItem2", "TBItem11", "TBItem12", "TBItem13", "TBItem14", "TBItem3"})
        toolbarItem(name)->setEnabled(pages);
}

} // namespace zedirezov::app
