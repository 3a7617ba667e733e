// The exports of the report page on a real X server under a window manager
// (openbox, started by the test): each toolbar export of a demo report shows
// its progress window over the main window, drawn before the first page is
// written and again as the pages are; a picture of the screen half-way.
#include "support/exportdialogs.h"
#include "support/formcontrols.h"
#include "support/modaldialogs.h"
#include "support/openpatient.h"
#include "support/windowmanager.h"

#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "report/widgets/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;
using testsupport::control;

namespace {

// The progress window of the next export: its values as drawn, and whether it
// was on the screen then.
class ProgressSeen : public QObject
{
public:
    explicit ProgressSeen(const QString &shotFile) : m_shot(shotFile) { qApp->installEventFilter(this); }
    ~ProgressSeen() override { qApp->removeEventFilter(this); }

    QList<int> drawn;      ///< its value at each paint of it
    bool exposed = true;   ///< on the screen at each of them
    bool overMain = false; ///< window-modal over the main window
    bool shot = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the whole dialog: not while it is being made or taken apart.
        auto *dialog = qobject_cast<QProgressDialog *>(watched);
        if (!dialog || dialog->objectName() != u"ExportProgress"_s)
            return false;
        if (event->type() == QEvent::Show) {
            overMain = dialog->windowModality() == Qt::WindowModal && dialog->parentWidget()
                && dialog->parentWidget()->objectName() == u"MainForm"_s;
            if (!m_shot.isEmpty()) {
                // Half-way: the page before drawn, the next one being written.
                connect(dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this, [this, dialog](int v) {
                    if (!shot && v == 2 && dialog->maximum() > 2)
                        shot = QGuiApplication::primaryScreen()->grabWindow(0).save(m_shot);
                });
            }
        }
        if (event->type() == QEvent::Paint) {
            drawn.append(dialog->value());
            exposed = exposed && dialog->windowHandle() && dialog->windowHandle()->isExposed();
        }
        return false;
    }

private:
    QString m_shot;
};

} // namespace

class TestExportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void progressDrawnOverTheWindow_data();
    void progressDrawnOverTheWindow();

private:
    bool openPatient(const QString &name);

    QTemporaryDir m_dir;
    windowmanager::OpenBox m_openbox;
    std::unique_ptr<Application> m_app;
    TMainForm *m_form = nullptr;
};

void TestExportWindow::initTestCase()
{
    modaldialogs::closeUnansweredDialogs(this);
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    const QString demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    // Framed and mapped by a window manager, a new window is drawn later than on a bare server.
    const QString why = m_openbox.start();
    if (!why.isEmpty())
        qWarning("without a window manager: %s", qPrintable(why));
    m_app = std::make_unique<Application>(QStringList{demo});
    m_app->start();
    m_form = m_app->mainForm();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(openPatient(u"张伟"_s));
}

void TestExportWindow::cleanupTestCase()
{
    m_app.reset();
}

bool TestExportWindow::openPatient(const QString &name)
{
    return testsupport::openPatientNamed(m_form, name);
}

void TestExportWindow::progressDrawnOverTheWindow_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("extension");
    QTest::newRow("PDF") << QByteArray("TBItem1") << u"pdf"_s;
    QTest::newRow("TIFF") << QByteArray("TBItem2") << u"tif"_s;
    QTest::newRow("WORD") << QByteArray("TBItem11") << u"rtf"_s;
    QTest::newRow("BMP") << QByteArray("TBItem12") << u"bmp"_s;
    QTest::newRow("JPG") << QByteArray("TBItem13") << u"jpg"_s;
    QTest::newRow("html") << QByteArray("TBItem14") << u"html"_s;
}

void TestExportWindow::progressDrawnOverTheWindow()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, extension);
    const QString folder = m_dir.filePath(QLatin1StringView(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    exportdialogs::answerExport(folder);
    // A picture of the screen during the TIFF export: build/tests/app/export-window-xcb.png.
    ProgressSeen seen(item == "TBItem2" ? u"export-window-xcb.png"_s : QString());
    auto *action = m_form->findChild<QAction *>(QLatin1StringView(item.constData()));
    QVERIFY(action && action->isEnabled());
    action->trigger();
    QVERIFY(seen.overMain);
    QVERIFY2(!seen.drawn.isEmpty() && seen.drawn.first() == 0,
             "the progress window was first drawn after the first page was written");
    QVERIFY(seen.exposed);
    const int pages = control<report::ReportPreview>(m_form, "frxPrv")->pageCount();
    QVERIFY2(seen.drawn.contains(pages - 1) || seen.drawn.contains(pages), "not drawn again as the pages were written");
    const QStringList files = QDir(folder).entryList({u"*."_s + extension}, QDir::Files);
    QVERIFY2(!files.isEmpty(), qPrintable(QDir(folder).entryList().join(u", "_s)));
    if (item == "TBItem2")
        QVERIFY(seen.shot);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
