// The report page's exports and printing through the main window: the
// filters' dialogs, the files written, cancelling, errors, the busy guard, and
// real prints on a cups-pdf queue of a cupsd the test starts itself.
#include "cupsserver.h"
#include "../data/patientfixture.h"
#include "support/filetree.h"
#include "support/formcontrols.h"
#include "support/modaldialogs.h"
#include "support/openpatient.h"

#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "report/render/preparedreport.h"
#include "report/widgets/exportdialog.h"
#include "report/widgets/exportfilter.h"
#include "report/widgets/reportpreview.h"
#include "report/widgets/reportprinter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;
using namespace modaldialogs;

namespace {

// What the filter's two dialogs showed.
struct DialogsSeen
{
    QString optionsName;
    QString optionsCaption;
    QString startName;
    // Starts as true, like native below, so that a test expecting false fails when the save dialog
    // never came up to set it.
    bool confirmsOverwrite = true;
    bool native = true;
    bool saveShown = false;
};

enum class Answer { Accept, Cancel };

using Adjust = std::function<void(report::ExportDialog *)>;

// Answers the options dialog (after `adjust`), then the save dialog with
// `typed` in `folder` (the suggested name when `typed` is empty).
std::shared_ptr<DialogsSeen> answerExport(const QString &folder, Answer options, Answer save, const QString &typed = {},
                                          Adjust adjust = {})
{
    // Shared because the callbacks below run later, while the command's dialogs are open; the
    // caller reads the fields once the command has returned. Call this before triggering the
    // command.
    auto seen = std::make_shared<DialogsSeen>();
    onModal<report::ExportDialog>([=](report::ExportDialog *d) {
        // Whatever way the callback ends, the dialog must not stay open, or its event loop would
        // keep the triggered command from returning. After OK or Cancel it is already hidden and
        // the guard does nothing.
        auto guard = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        seen->optionsName = d->objectName();
        seen->optionsCaption = d->windowTitle();
        if (adjust)
            adjust(d);
        if (options == Answer::Cancel) {
            d->reject();
            return;
        }
        // Registered before OK is clicked below, since that click is what lets the command go on
        // to the save dialog.
        onModal<QFileDialog>([=](QFileDialog *f) {
            auto fileGuard = qScopeGuard([f] {
                if (f->isVisible())
                    f->reject();
            });
            seen->saveShown = true;
            // fileNameEdit is the name field inside Qt's own file dialog; a native dialog would
            // offer no such child to read or fill.
            seen->startName = f->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
            seen->confirmsOverwrite = !f->testOption(QFileDialog::DontConfirmOverwrite);
            seen->native = !f->testOption(QFileDialog::DontUseNativeDialog);
            if (save == Answer::Cancel) {
                f->reject();
                return;
            }
            // What the user types into the name field, the folder included.
            auto *name = f->findChild<QLineEdit *>(u"fileNameEdit"_s);
            name->setText(folder + u'/' + (typed.isEmpty() ? seen->startName : typed));
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual, so QFileDialog's own handling of the typed name still runs.
            static_cast<QDialog *>(f)->accept();
        });
        d->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
    });
    return seen;
}

// Types `list` into the options dialog's page list and presses OK, answering
// the box that follows into `box`; the result tells whether the dialog stayed up.
std::shared_ptr<bool> answerPageList(const QString &list, const std::shared_ptr<BoxSeen> &box)
{
    auto stillOpen = std::make_shared<bool>(false);
    onModal<report::ExportDialog>([=](report::ExportDialog *d) {
        // A refused list leaves the dialog open on purpose; this closes it afterwards, so that the
        // command ends as if cancelled.
        auto guard = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        d->findChild<QRadioButton *>(u"pageListButton"_s)->click();
        d->findChild<QLineEdit *>(u"pageListEdit"_s)->setText(list);
        // Has to be set up first, because the message box appears during the click on OK and holds
        // it until the box is answered.
        answerBox(box);
        d->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
        *stillOpen = d->isVisible();
    });
    return stillOpen;
}

// Runs fn (queued, so from inside the loop that showed it) once a widget of
// that object name is shown.
class ShowWatcher : public QObject
{
public:
    // A filter on the application object sees the events of all its widgets, so the window need
    // not exist yet when the watcher is created.
    ShowWatcher(const QString &name, std::function<void(QWidget *)> fn) : m_name(name), m_fn(std::move(fn))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    // True from the moment the widget is shown, which is slightly before the queued function has
    // run.
    bool fired() const { return m_fired; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reacts to the first matching show event; a second window of the same name, or the same
        // one shown again, is ignored.
        if (!m_fired && event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == m_name) {
            m_fired = true;
            // The widget may be deleted between its show event and the queued call; the QPointer
            // is then null and the function is not run.
            QPointer<QWidget> widget = static_cast<QWidget *>(watched);
            QMetaObject::invokeMethod(
                this,
                [this, widget] {
                    if (widget)
                        m_fn(widget);
                },
                Qt::QueuedConnection);
        }
        // Returning false passes the event on, so the widget is shown as usual.
        return false;
    }

private:
    QString m_name;
    std::function<void(QWidget *)> m_fn;
    bool m_fired = false;
};

// Lists folders and hidden entries at any depth, as paths relative to the folder. An empty list
// therefore also rules out a half-written temporary file or an HTML export's picture folder.
QStringList entriesOf(const QString &folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all;
}

// Lists the files directly in the folder, hidden ones included, but no subfolders. An HTML export
// thus counts as one file, though its pictures lie in a folder beside it.
QStringList filesOf(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Sorts by character code whatever the locale: '-' comes before '.', so NAME-2.bmp and
    // NAME-3.bmp precede NAME.bmp and the first page's file is last.
    files.sort();
    return files;
}

// Returns standard output and error together, so a skipped test can quote the tool's complaint.
// The status is the exit code, or -1 for a program that crashed or was killed after the 60
// seconds.
QString run(const QString &program, const QStringList &arguments, int *status = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to end, so that its exit status and last output are there
        // to read.
        p.waitForFinished();
    }
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// Reads one value from pdfinfo's "Key:   value" lines, or returns an empty string when the key is
// missing. For Pages, "Pages:   3" is cut after six characters and trimmed to "3".
QString pdfInfo(const QString &pdf, const QString &key)
{
    for (const QString &line : run(u"pdfinfo"_s, {pdf}).split(u'\n')) {
        // The colon belongs to the comparison, so a key does not match a longer one that merely
        // begins with it.
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

} // namespace

// Drives the whole application as a user would and then looks at the files, boxes and print jobs
// that result. A typical test calls start() and openPatient(), registers its answers to the coming
// dialogs, fires a toolbar item with trigger() and checks m_out. The answers must be registered
// first, because the dialogs run inside the trigger. Each test or data row gets a new Application
// and an empty folder, while m_dir and the print scheduler are shared by the whole run.
class TestReportCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void exportWritesTheSuggestedName_data();
    void exportWritesTheSuggestedName();
    void everyExportStartsFromTheSuggestedName();
    void typedNameGetsTheExtension_data();
    void typedNameGetsTheExtension();
    void existingFileIsReplacedWithoutAsking();
    void exportOptionsReachTheFiles_data();
    void exportOptionsReachTheFiles();
    void formatOptionsReachTheFiles_data();
    void formatOptionsReachTheFiles();
    void badPageListIsTold();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void unwritableTargetIsTold_data();
    void unwritableTargetIsTold();
    void fullDiscIsTold();
    void suggestedNameFitsAFatDisc();
    void exportRefusesOpeningAndCommands();
    void openingRefusesReportCommands();

    void printPlanFollowsTheTemplate_data();
    void printPlanFollowsTheTemplate();
    void noPrinterIsTold();
    void printsOnTheDefaultQueue();
    void printKeepsTheTemplatesOptions();
    void queueNamedDefaultIsChosen();
    void printRefusesOpeningAndCommands();

private:
    void start(const QString &folder);
    bool openPatient(const QString &name);
    bool trigger(const char *item);
    QString exportName() const { return m_form->settings().ExportFileName; }
    // The window's controls, found by their objectName.
    template <typename T>
    T *control(const char *name) const
    {
        return testsupport::control<T>(m_form, name);
    }
    report::ReportPreview *preview() const { return control<report::ReportPreview>("frxPrv"); }
    bool useQueues(const QStringList &queues);
    QStringList printAndCollect(const std::function<void()> &print, int sheets);
    double printedDifference(const QString &pdf, int sheet, const report::PreparedReport &report, int page);
    void comparePrintedPage(const QString &pdf, int sheet, const report::PreparedReport &report, int page);

    QString m_demo;
    QTemporaryDir m_dir;
    QString m_out; // a fresh, empty folder for each test
    // Created by start() and destroyed in cleanup(), so windows and settings do not carry over
    // from one test to the next.
    std::unique_ptr<Application> m_app;
    // Borrowed from m_app and valid between start() and cleanup().
    TMainForm *m_form = nullptr;
    // Null when the scheduler could not be started; the tests that print check this first and skip
    // with m_cupsProblem as the reason.
    std::unique_ptr<CupsServer> m_cups;
    QString m_cupsProblem;
};

void TestReportCommands::initTestCase()
{
    closeUnansweredDialogs(this);
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    // Skipping here skips all tests of the class, since each of them needs files from the demo
    // set.
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    // Printing goes to this test's own scheduler only, started before the
    // print support first asks for printers.
    m_cups = std::make_unique<CupsServer>(m_dir.filePath(u"cups"_s));
    // Without a scheduler the export tests and noPrinterIsTold can still run, so a failure here is
    // kept in m_cupsProblem and does not end the run.
    if (!m_cups->start(&m_cupsProblem))
        m_cups.reset();
}

void TestReportCommands::cleanupTestCase()
{
    // The scheduler is given up while m_dir, which contains its folder, still exists.
    m_cups.reset();
}

void TestReportCommands::init()
{
    // The counter is static because init() runs before each data row as well: the folders are
    // out1, out2 and so on, and no row sees the files of another.
    static int n = 0;
    m_out = m_dir.filePath(u"out%1"_s.arg(++n));
    QVERIFY(QDir().mkpath(m_out));
}

void TestReportCommands::cleanup()
{
    // The application goes first and the pointer to its window is cleared after it, so a test that
    // forgets start() meets a null pointer and not a stale one.
    m_app.reset();
    m_form = nullptr;
}

// Opens the application on the given backup set and waits until its window is on screen. A failed
// check in here marks the test as failed but returns from this helper alone.
void TestReportCommands::start(const QString &folder)
{
    m_app = std::make_unique<Application>(QStringList{folder});
    m_app->start();
    m_form = m_app->mainForm();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

bool TestReportCommands::openPatient(const QString &name)
{
    return testsupport::openPatientNamed(m_form, name);
}

// Clicks a toolbar item, as the user does; false when it is missing or disabled.
bool TestReportCommands::trigger(const char *item)
{
    auto *action = m_form->findChild<QAction *>(QLatin1StringView(item));
    if (!action || !action->isEnabled())
        return false;
    // The tests read their results right after this call: the command's dialogs, answered by the
    // registered callbacks, run before it returns.
    action->trigger();
    return true;
}

// ---- exports ---------------------------------------------------------------

void TestReportCommands::exportWritesTheSuggestedName_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("files"); // after the suggested name
    QTest::newRow("PDF") << QByteArray("TBItem1") << u"frxPDFExport1"_s << u"导出为 PDF"_s << QStringList{u".pdf"_s};
    QTest::newRow("TIFF") << QByteArray("TBItem2") << u"frxTIFFExport1"_s << u"导出为 TIFF"_s << QStringList{u".tif"_s};
    QTest::newRow("WORD") << QByteArray("TBItem11") << u"frxRTFExport1"_s << u"导出为 RTF"_s << QStringList{u".rtf"_s};
    // Image formats write one file per page. The list is in the sorted order of filesOf, so page
    // 1, the name without a number, is its last entry.
    QTest::newRow("BMP") << QByteArray("TBItem12") << u"frxBMPExport1"_s << u"导出为 BMP"_s
                         << QStringList{u"-2.bmp"_s, u"-3.bmp"_s, u".bmp"_s};
    QTest::newRow("JPG") << QByteArray("TBItem13") << u"frxJPEGExport1"_s << u"导出为 JPEG"_s
                         << QStringList{u"-2.jpg"_s, u"-3.jpg"_s, u".jpg"_s};
    QTest::newRow("html") << QByteArray("TBItem14") << u"frxHTMLExport1"_s << u"导出为 HTML"_s
                          << QStringList{u".html"_s};
}

void TestReportCommands::exportWritesTheSuggestedName()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, filter);
    QFETCH(QString, caption);
    QFETCH(QStringList, files);
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s)); // three pages
    QCOMPARE(exportName(), u"2024-3-5 8:44:51张伟"_s);
    QCOMPARE(preview()->pageCount(), 3);
    auto seen = answerExport(m_out, Answer::Accept, Answer::Accept);
    QVERIFY(trigger(item.constData()));
    QCOMPARE(seen->optionsName, filter);
    QCOMPARE(seen->optionsCaption, caption);
    QVERIFY(seen->saveShown);
    // The dialog suggests the name together with the extension, taken from the last entry: for BMP
    // that is ".bmp" and not "-2.bmp".
    QCOMPARE(seen->startName, exportName() + files.constLast().mid(files.constLast().indexOf(u'.')));
    QVERIFY(!seen->confirmsOverwrite);
    QVERIFY(!seen->native);
    QStringList want;
    for (const QString &file : files)
        want << exportName() + file;
    // Compares the files directly in the folder; the picture folder of the HTML export is checked
    // on its own further down.
    QCOMPARE(filesOf(m_out), want);
    QVERIFY(!QApplication::activeModalWidget());
    // The filter keeps the chosen path until the next click.
    auto *f = m_form->findChild<report::ExportFilter *>(filter);
    QVERIFY(f);
    QCOMPARE(f->fileName(), m_out + u'/' + exportName() + files.constLast().mid(files.constLast().indexOf(u'.')));

    const QString first = m_out + u'/' + want.constLast();
    // pdfinfo is optional: on a machine without it the names of the files are still checked, but
    // not the contents of the PDF.
    if (item == "TBItem1" && !QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty()) {
        QCOMPARE(pdfInfo(first, u"Pages"_s), u"3"_s);
        QCOMPARE(pdfInfo(first, u"Title"_s), exportName());
        QCOMPARE(pdfInfo(first, u"Author"_s), m_form->settings().HospitalName);
    } else if (item == "TBItem2") {
        QImageReader reader(first);
        // TIFF keeps all three pages in one file, unlike BMP and JPEG.
        QCOMPARE(reader.imageCount(), 3);
    } else if (item == "TBItem11") {
        QFile rtf(first);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        QVERIFY(rtf.read(5) == "{\\rtf");
    } else if (item == "TBItem12" || item == "TBItem13") {
        QImageReader reader(first);
        // 210 mm / 25.4 * 96 gives 793.7 and 297 mm gives 1122.5, which round to 794 x 1123
        // pixels.
        QCOMPARE(reader.size(), QSize(794, 1123)); // A4 at 96 dpi
    } else if (item == "TBItem14") {
        QFile html(first);
        QVERIFY(html.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(html.readAll()).contains(u"张伟"_s));
        QVERIFY(!filesOf(m_out + u'/' + exportName() + u"_files"_s).isEmpty()); // its pictures
    }
}

void TestReportCommands::everyExportStartsFromTheSuggestedName()
{
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    // Saves under a name of its own first, so that a path remembered from this export would show
    // up in the next suggestion.
    auto seen = answerExport(m_out, Answer::Accept, Answer::Accept, u"chosen.pdf"_s);
    QVERIFY(trigger("TBItem1"));
    QCOMPARE(filesOf(m_out), QStringList{u"chosen.pdf"_s});
    QCOMPARE(control<report::ExportFilter>("frxPDFExport1")->fileName(), m_out + u"/chosen.pdf"_s);
    // The save dialog is cancelled here and below because only the name it starts with matters.
    seen = answerExport(m_out, Answer::Accept, Answer::Cancel);
    QVERIFY(trigger("TBItem1"));
    QCOMPARE(seen->startName, exportName() + u".pdf"_s);
    // Another patient: the next export suggests the new name.
    QVERIFY(openPatient(u"李娜"_s));
    seen = answerExport(m_out, Answer::Accept, Answer::Cancel);
    QVERIFY(trigger("TBItem1"));
    QCOMPARE(seen->startName, u"2024-3-4 8:31:34李娜.pdf"_s);
}

void TestReportCommands::typedNameGetsTheExtension_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("PDF without one") << QByteArray("TBItem1") << u"mine"_s << u"mine.pdf"_s;
    QTest::newRow("PDF with its own") << QByteArray("TBItem1") << u"mine.PDF"_s << u"mine.PDF"_s;
    // An extension foreign to the format counts as part of the name, so the right one is added
    // after it.
    QTest::newRow("PDF with another") << QByteArray("TBItem1") << u"mine.txt"_s << u"mine.txt.pdf"_s;
    // The text after the dot, " Li", is no extension of the format either, so the name is not cut
    // at the dot.
    QTest::newRow("a dot inside the name") << QByteArray("TBItem1") << u"Dr. Li"_s << u"Dr. Li.pdf"_s;
    // The format's longer extension is accepted as typed and does not become mine.tiff.tif.
    QTest::newRow("TIFF as .tiff") << QByteArray("TBItem2") << u"mine.tiff"_s << u"mine.tiff"_s;
    QTest::newRow("TIFF without one") << QByteArray("TBItem2") << u"mine"_s << u"mine.tif"_s;
    QTest::newRow("WORD without one") << QByteArray("TBItem11") << u"mine"_s << u"mine.rtf"_s;
    QTest::newRow("html as .htm") << QByteArray("TBItem14") << u"mine.htm"_s << u"mine.htm"_s;
}

void TestReportCommands::typedNameGetsTheExtension()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    start(m_demo);
    QVERIFY(openPatient(u"李娜"_s)); // one page
    answerExport(m_out, Answer::Accept, Answer::Accept, typed);
    QVERIFY(trigger(item.constData()));
    QCOMPARE(filesOf(m_out), QStringList{written});
}

void TestReportCommands::existingFileIsReplacedWithoutAsking()
{
    start(m_demo);
    QVERIFY(openPatient(u"李娜"_s));
    const QString target = m_out + u'/' + exportName() + u".pdf"_s;
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Text that cannot pass for a PDF, so the header check at the end proves that the content was
    // replaced.
    old.write("an older file");
    old.close();
    answerExport(m_out, Answer::Accept, Answer::Accept);
    QVERIFY(trigger("TBItem1"));
    QVERIFY(!QApplication::activeModalWidget());
    // Hidden files are listed too, so this also shows that no temporary or backup copy stays
    // beside the new file.
    QCOMPARE(filesOf(m_out), QStringList{exportName() + u".pdf"_s});
    QFile now(target);
    QVERIFY(now.open(QIODevice::ReadOnly));
    QVERIFY(now.read(5) == "%PDF-");
}

void TestReportCommands::exportOptionsReachTheFiles_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("pages"); // "current", or a list
    QTest::addColumn<int>("dpi");       // 0 = as the dialog offers it
    QTest::addColumn<int>("files");
    QTest::addColumn<QSize>("size"); // of the first image
    QTest::newRow("JPEG pages 1,3") << QByteArray("TBItem13") << u"1,3"_s << 0 << 2 << QSize(794, 1123);
    // An open range runs to the last page: 2- of three pages gives pages 2 and 3, hence two files.
    QTest::newRow("JPEG pages 2-") << QByteArray("TBItem13") << u"2-"_s << 0 << 2 << QSize(794, 1123);
    // Half of 96 dpi: 210 / 25.4 * 48 gives 396.9 and 297 gives 561.3, so 397 x 561.
    QTest::newRow("BMP current page at 48 dpi") << QByteArray("TBItem12") << u"current"_s << 48 << 1 << QSize(397, 561);
    // The expected size follows from a default of 200 dpi for TIFF: 210 / 25.4 * 200 gives 1653.5
    // and 297 gives 2338.6.
    QTest::newRow("TIFF page 2 as offered") << QByteArray("TBItem2") << u"2"_s << 0 << 1 << QSize(1654, 2339);
    // A PDF has no pixel size; the invalid QSize sends the test to the page count from pdfinfo.
    QTest::newRow("PDF current page") << QByteArray("TBItem1") << u"current"_s << 0 << 1 << QSize();
}

void TestReportCommands::exportOptionsReachTheFiles()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, pages);
    QFETCH(int, dpi);
    QFETCH(int, files);
    QFETCH(QSize, size);
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    preview()->setCurrentPage(1);
    auto adjust = [=](report::ExportDialog *d) {
        if (pages == u"current"_s) {
            d->findChild<QRadioButton *>(u"currentPageButton"_s)->click();
        } else {
            d->findChild<QRadioButton *>(u"pageListButton"_s)->click();
            d->findChild<QLineEdit *>(u"pageListEdit"_s)->setText(pages);
        }
        // With 0 the spin box is left alone, so the row tests the resolution that the dialog
        // offers by itself.
        if (dpi)
            d->findChild<QSpinBox *>(u"resolutionSpin"_s)->setValue(dpi);
    };
    answerExport(m_out, Answer::Accept, Answer::Accept, {}, adjust);
    QVERIFY(trigger(item.constData()));
    const QStringList written = filesOf(m_out);
    QCOMPARE(written.size(), files);
    const QString first = m_out + u'/' + written.constLast(); // NAME.ext sorts after NAME-2.ext
    if (size.isValid()) {
        QImageReader reader(first);
        QCOMPARE(reader.size(), size);
    } else if (!QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty()) {
        QCOMPARE(pdfInfo(first, u"Pages"_s), u"1"_s);
    }
}

void TestReportCommands::formatOptionsReachTheFiles_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("option"); // the dialog's control
    QTest::addColumn<int>("small");      // its value for the smaller file
    QTest::addColumn<int>("large");
    QTest::newRow("JPEG quality") << QByteArray("TBItem13") << u"qualitySpin"_s << 10 << 95;
    // The control is a check box, so 1 means ticked and compressed, which must give the smaller
    // file.
    QTest::newRow("TIFF compression") << QByteArray("TBItem2") << u"compressBox"_s << 1 << 0;
}

// The same page written with each value: the value for the smaller file gives it.
void TestReportCommands::formatOptionsReachTheFiles()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, option);
    QFETCH(int, small);
    QFETCH(int, large);
    start(m_demo);
    QVERIFY(openPatient(u"李娜"_s));
    QList<qint64> sizes;
    // The order matters: sizes.at(0) belongs to the small value and sizes.at(1) to the large one
    // in the comparison below.
    for (int value : {small, large}) {
        // Both exports suggest the same name and overwrite without asking, so each value gets a
        // folder of its own.
        const QString folder = m_out + u'/' + QString::number(value);
        QVERIFY(QDir().mkpath(folder));
        answerExport(folder, Answer::Accept, Answer::Accept, {}, [=](report::ExportDialog *d) {
            // Looks for a spin box of that name first; compressBox is none, so the search gives
            // null and the value is applied to the check box as on or off.
            if (auto *spin = d->findChild<QSpinBox *>(option))
                spin->setValue(value);
            else
                d->findChild<QCheckBox *>(option)->setChecked(value != 0);
        });
        QVERIFY(trigger(item.constData()));
        const QStringList files = filesOf(folder);
        QCOMPARE(files.size(), 1);
        sizes << QFileInfo(folder + u'/' + files.constFirst()).size();
    }
    QVERIFY2(sizes.at(0) < sizes.at(1), qPrintable(u"%1 against %2 bytes"_s.arg(sizes.at(0)).arg(sizes.at(1))));
}

void TestReportCommands::badPageListIsTold()
{
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    auto box = std::make_shared<BoxSeen>();
    // The list mixes a good page with a bad entry, and the box has to quote the bad one.
    const auto stillOpen = answerPageList(u"1,x"_s, box);
    QVERIFY(trigger("TBItem13"));
    QCOMPARE(box->name, u"PageRangeError"_s);
    QCOMPARE(box->icon, QMessageBox::Warning);
    QVERIFY2(box->text.contains(u"x"_s), qPrintable(box->text));
    QVERIFY(*stillOpen); // the list can be mended
    QCOMPARE(entriesOf(m_out), QStringList());

    // A page the report does not have is named with the page count.
    box->text.clear();
    answerPageList(u"2-5"_s, box);
    QVERIFY(trigger("TBItem13"));
    // The report has three pages. "2-5" contains no 3, so finding a 3 in the text shows that the
    // page count is really named.
    QVERIFY2(box->text.contains(u"3"_s) && box->text.contains(u"2-5"_s), qPrintable(box->text));
    QCOMPARE(entriesOf(m_out), QStringList());
}

void TestReportCommands::cancelWritesNothing_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("step");
    const std::pair<const char *, const char *> items[] = {{"TBItem1", "PDF"},   {"TBItem2", "TIFF"},
                                                           {"TBItem11", "WORD"}, {"TBItem12", "BMP"},
                                                           {"TBItem13", "JPG"},  {"TBItem14", "html"}};
    // Six formats with three steps each make 18 rows, named like "PDF, save dialog".
    for (const auto &[item, caption] : items) {
        for (const char *step : {"options", "save", "progress"})
            QTest::addRow("%s, %s dialog", caption, step) << QByteArray(item) << QString::fromLatin1(step);
    }
}

void TestReportCommands::cancelWritesNothing()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, step);
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    const Answer options = step == u"options"_s ? Answer::Cancel : Answer::Accept;
    const Answer save = step == u"save"_s ? Answer::Cancel : Answer::Accept;
    // When the options dialog is cancelled, the answer for the save dialog is never used, which
    // the check of saveShown confirms.
    auto seen = answerExport(m_out, options, save);
    // The progress window's cancel button, pressed as soon as it shows.
    ShowWatcher progress(u"ExportProgress"_s,
                         [](QWidget *w) { static_cast<QProgressDialog *>(w)->findChild<QPushButton *>()->click(); });
    // For the other two steps the watcher must not press anything. Its destructor removes the
    // filter again, which Qt ignores when it is no longer installed.
    if (step != u"progress"_s)
        qApp->removeEventFilter(&progress);
    QVERIFY(trigger(item.constData()));
    QCOMPARE(seen->saveShown, step != u"options"_s);
    if (step == u"progress"_s)
        QVERIFY(progress.fired());
    QVERIFY(!QApplication::activeModalWidget()); // no error box either
    // Searched at all depths, so a picture folder or a partial file of the cancelled export would
    // be found as well.
    QCOMPARE(entriesOf(m_out), QStringList());
}

void TestReportCommands::unwritableTargetIsTold_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::newRow("PDF") << QByteArray("TBItem1");
    QTest::newRow("TIFF") << QByteArray("TBItem2");
    QTest::newRow("WORD") << QByteArray("TBItem11");
    QTest::newRow("BMP") << QByteArray("TBItem12");
    QTest::newRow("JPG") << QByteArray("TBItem13");
    QTest::newRow("html") << QByteArray("TBItem14");
}

// As root every folder is writable: a "folder" that is a regular file is not.
void TestReportCommands::unwritableTargetIsTold()
{
    QFETCH(QByteArray, item);
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    const QString blocker = m_out + u"/blocker"_s;
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The typed path becomes blocker/report. Since blocker is a file, the system refuses to create
    // anything below it, whatever the user's rights.
    answerExport(blocker, Answer::Accept, Answer::Accept, u"report"_s);
    auto box = expectBox();
    QVERIFY(trigger(item.constData()));
    QCOMPARE(box->name, u"ReportErrorBox"_s);
    QCOMPARE(box->caption, u"错误"_s);
    QCOMPARE(box->icon, QMessageBox::Critical);
    // The box must name the place that failed, so it is enough that its text contains the path of
    // the blocker.
    QVERIFY2(box->text.contains(QDir::toNativeSeparators(blocker)), qPrintable(box->text));
    QCOMPARE(entriesOf(m_out), QStringList{u"blocker"_s});
    // The file that stood in the way must be untouched: still there, still empty.
    QCOMPARE(QFileInfo(blocker).size(), 0);
}

// A disc that fills up while the export writes: the box names the file, no
// file is left, and the viewer goes on to the next patient.
void TestReportCommands::fullDiscIsTold()
{
    const QString disc = m_out + u"/disc"_s;
    QVERIFY(QDir().mkpath(disc));
    QProcess mount;
    // At 16 KiB the disc can be created and opened normally, and the write fails partway, which a
    // read-only folder could not show.
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=16k"_s, u"tmpfs"_s, disc});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("a small tmpfs cannot be mounted here (that needs root)");
    // Unmounts on each way out of the test, failed checks included, so that the temporary folder
    // can be removed at the end.
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {disc}); });
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    answerExport(disc, Answer::Accept, Answer::Accept, u"report"_s);
    auto box = expectBox();
    QVERIFY(trigger("TBItem1"));
    // Waits for the box's text, which is empty until a box has been answered; the checks below
    // read the other fields.
    QTRY_VERIFY_WITH_TIMEOUT(!box->text.isEmpty(), 30000);
    QCOMPARE(box->name, u"ReportErrorBox"_s);
    QVERIFY2(box->text.contains(u"不能写入 "_s + QDir::toNativeSeparators(disc)), qPrintable(box->text));
    // Taken after the error: the part that did fit on the disc must have been removed again.
    QCOMPARE(entriesOf(disc), QStringList());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(openPatient(u"李娜"_s));
}

// The suggestion keeps the report's time 8:31:34, but a FAT stick cannot hold ':': there the
// file is written under the name the batch tool gives it. (A Latin name: FAT through FUSE
// holds no other.)
void TestReportCommands::suggestedNameFitsAFatDisc()
{
    const QString image = m_out + u"/fat.img"_s;
    const QString disc = m_out + u"/fat"_s;
    QVERIFY(QDir().mkpath(disc));
    // -C creates the image file itself, with 4096 blocks of 1 KiB, so 4 MiB. No output and no
    // image together mean that the program did not run.
    if (run(u"mkfs.vfat"_s, {u"-C"_s, image, u"4096"_s}).isEmpty() && !QFile::exists(image))
        QSKIP("mkfs.vfat (dosfstools) is not installed");
    // The kernel's FAT where it has one, else FAT through FUSE (a container's kernel may lack vfat).
    int status = -1;
    QString said = run(u"mount"_s, {u"-o"_s, u"loop"_s, image, disc}, &status);
    // The second attempt overwrites the status, so the test is skipped when both have failed, and
    // the skip message then carries the output of both.
    if (status != 0)
        said += run(u"fusefat"_s, {u"-o"_s, u"rw+"_s, image, disc}, &status);
    if (status != 0)
        QSKIP(qPrintable(u"a FAT image cannot be mounted here: "_s + said.trimmed()));
    // The same umount command ends either kind of mount.
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {disc}); });
    const QString set = m_out + u"/set"_s;
    QVERIFY(testsupport::copyTree(m_demo + u"/reportformat"_s, set + u"/reportformat"_s));
    // A set with a single patient whose name is Latin; the report date gives the time whose colons
    // are at issue.
    testing::writePatientDatabase(set + u"/dir.fy"_s,
                                  {{{u"id"_s, 1},
                                    {u"name"_s, u"Li Na"_s},
                                    {u"rep_format"_s, u"a4p1.fr3"_s},
                                    {u"baogaoriqi"_s, QDateTime(QDate(2024, 3, 4), QTime(8, 31, 34))}}});
    start(set);
    QVERIFY(openPatient(u"Li Na"_s));
    auto seen = answerExport(disc, Answer::Accept, Answer::Accept);
    auto box = expectBox();
    QVERIFY(trigger("TBItem1"));
    // The dialog still suggests the name with colons; the change to dots happens when the file is
    // written.
    QCOMPARE(seen->startName, u"2024-3-4 8:31:34Li Na.pdf"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filesOf(disc), QStringList{u"2024-3-4 8.31.34Li Na.pdf"_s}, 30000);
    // The registered box stayed empty, so the new name was taken without an error being shown.
    QCOMPARE(box->text, QString());
    QVERIFY(!QApplication::activeModalWidget());
}

// While an export's dialogs and progress window let events run, an opening
// and the other report commands are refused quietly.
void TestReportCommands::exportRefusesOpeningAndCommands()
{
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    // Searching with an empty name fills the grid again. Row 1 must then be a patient other than
    // 张伟, because the last check expects that opening it changes the export name.
    control<QLineEdit>("edt_name")->setText(QString());
    QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
    const report::PreparedReport *pages = preview()->report();
    const QString name = exportName();
    // Calls the window's handlers directly and not through trigger(), so the refusal has to come
    // from the handlers and not from a disabled button. Nothing may have changed: the same report
    // object, the same export name. It looks for a QFileDialog because the running export has an
    // ExportDialog of its own.
    auto tryOthers = [this, pages, name] {
        control<ResultGrid>("DBGridX")->selectRow(1);
        m_form->DBGridXDblClick();
        m_form->TBItem2Click();
        m_form->TBItem3Click();
        return preview()->report() == pages && exportName() == name && !m_form->findChild<QFileDialog *>();
    };
    // Both flags start as false, so a callback that never ran fails the test just like a command
    // that was not refused.
    auto inOptions = std::make_shared<bool>(false);
    auto inProgress = std::make_shared<bool>(false);
    // Runs while the options dialog is open. The dialog must also have survived the attempts, or
    // the export under test would be over.
    auto seen = answerExport(m_out, Answer::Accept, Answer::Accept, {},
                             [=](report::ExportDialog *d) { *inOptions = tryOthers() && d->isVisible(); });
    ShowWatcher progress(u"ExportProgress"_s, [=](QWidget *) { *inProgress = tryOthers(); });
    QVERIFY(trigger("TBItem1"));
    QVERIFY(*inOptions);
    QVERIFY(progress.fired());
    QVERIFY(*inProgress);
    QCOMPARE(filesOf(m_out), QStringList{exportName() + u".pdf"_s});
    QVERIFY(!QApplication::activeModalWidget());
    // The same object as at the beginning, so neither the export nor the refused opening replaced
    // the pages.
    QCOMPARE(preview()->report(), pages);
    // Afterwards the opening works again.
    control<ResultGrid>("DBGridX")->selectRow(1);
    m_form->DBGridXDblClick();
    QVERIFY(exportName() != name);
}

// While an opening waits in one of its dialogs, no report command starts.
void TestReportCommands::openingRefusesReportCommands()
{
    const QString set = m_dir.filePath(u"noroot"_s);
    QVERIFY(QDir().mkpath(set + u"/reportformat"_s));
    // Just enough of the demo set for a one-page report; the images stay behind, which is what
    // makes the opening ask for their folder.
    for (const QString &name : {u"dir.fy"_s, u"Autorun.inf"_s, u"cross.bmp"_s, u"reportformat/a4p2.fr3"_s})
        QVERIFY(QFile::copy(m_demo + u'/' + name, set + u'/' + name));
    start(set);
    int choosers = 0;
    int exportDialogs = 0;
    // Before the first opening has finished there are no pages to export, so a refusal then would
    // prove nothing. The commands are tried from the second opening on.
    bool firstOpening = true;
    QTimer answer;
    // Polls for whatever modal window is up. The timer also fires inside the event loops of those
    // dialogs, so it can answer them while DBGridXDblClick has not yet returned.
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<report::ExportDialog *>(modal)) {
            ++exportDialogs;
            d->reject();
        } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            ++choosers;
            if (!firstOpening) {
                // A PDF export, an image export and a print, each called while the opening's
                // chooser is still up.
                for (auto handler : {&TMainForm::TBItem1Click, &TMainForm::TBItem12Click, &TMainForm::TBItem3Click})
                    (m_form->*handler)();
            }
            chooser->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    control<QLineEdit>("edt_name")->setText(u"李娜"_s);
    QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
    m_form->DBGridXDblClick(); // the images root is missing: the opening asks
    QCOMPARE(preview()->pageCount(), 1);
    firstOpening = false;
    m_form->DBGridXDblClick(); // with pages to export, the second opening asks again
    answer.stop();
    // Counts the choosers of both openings. A save dialog started by an export is a QFileDialog
    // too and would raise the number.
    QCOMPARE(choosers, 4);
    QCOMPARE(exportDialogs, 0);
}

// ---- printing ----------------------------------------------------------------

void TestReportCommands::printPlanFollowsTheTemplate_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("pageNumbers");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("printMode");
    QTest::addColumn<int>("onSheet");
    QTest::addColumn<QString>("sheets"); // pages 1-based, sheets by "|"
    QTest::addColumn<bool>("scaled");
    QTest::newRow("all pages") << 3 << QString() << false << u"pmDefault"_s << 0 << u"1|2|3"_s << false;
    // Entries and ranges can be mixed: of five pages, 1,3-4 leaves 1, 3 and 4, each on its own
    // sheet.
    QTest::newRow("the template's range") << 5 << u"1,3-4"_s << false << u"pmDefault"_s << 0 << u"1|3|4"_s << false;
    QTest::newRow("reverse order") << 3 << QString() << true << u"pmDefault"_s << 0 << u"3|2|1"_s << false;
    QTest::newRow("range reversed") << 5 << u"2-"_s << true << u"pmDefault"_s << 0 << u"5|4|3|2"_s << false;
    // Page 7 of a two-page report selects nothing; the plan then falls back to all pages, so the
    // print is not empty.
    QTest::newRow("a range that fits no page prints all")
        << 2 << u"7"_s << false << u"pmDefault"_s << 0 << u"1|2"_s << false;
    QTest::newRow("two pages a sheet") << 3 << QString() << false << u"pmJoin"_s << 2 << u"1,2|3"_s << true;
    // The order is reversed before the pages are grouped: 5,4,3,2,1 is cut after four, which
    // leaves page 1 alone on the second sheet.
    QTest::newRow("four a sheet, reversed") << 5 << QString() << true << u"pmScale"_s << 4 << u"5,4,3,2|1"_s << true;
    // With 0 pages a sheet the mode still scales, but each page gets its own sheet.
    QTest::newRow("scaled, one a sheet") << 2 << QString() << false << u"pmScale"_s << 0 << u"1|2"_s << true;
}

void TestReportCommands::printPlanFollowsTheTemplate()
{
    QFETCH(int, pages);
    QFETCH(QString, pageNumbers);
    QFETCH(bool, reverse);
    QFETCH(QString, printMode);
    QFETCH(int, onSheet);
    QFETCH(QString, sheets);
    QFETCH(bool, scaled);
    report::PreparedReport prepared;
    // Empty pages will do, because the plan depends on their number and the options and not on
    // what they show.
    prepared.pages.resize(pages);
    prepared.options.pageNumbers = pageNumbers;
    prepared.options.reverse = reverse;
    prepared.options.printMode = printMode;
    prepared.options.printOnSheet = onSheet;
    prepared.options.copies = 3; // the command's one copy, whatever the template says
    const report::PrintPlan plan = report::printPlan(prepared);
    QStringList got;
    for (const QList<int> &sheet : plan.sheets) {
        QStringList numbers;
        for (int page : sheet)
            numbers << QString::number(page + 1);
        got << numbers.join(u',');
    }
    QCOMPARE(got.join(u'|'), sheets);
    QCOMPARE(plan.scaled, scaled);
}

void TestReportCommands::noPrinterIsTold()
{
    // With no scheduler of its own the test still runs, relying on the machine to offer no
    // printer, which is checked before printing.
    if (m_cups)
        m_cups->removeAllQueues();
    start(m_demo);
    QVERIFY(openPatient(u"李娜"_s));
    QVERIFY(report::ReportPrinter::printerName().isEmpty());
    // Remembered so that the last check can show that the refused print produced no file.
    const QStringList before = m_cups ? m_cups->outputs() : QStringList();
    auto box = expectBox();
    QVERIFY(trigger("TBItem3"));
    QCOMPARE(box->caption, u"错误"_s);
    QCOMPARE(box->text, u"在你的系统没有安装打印机"_s);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY(!QApplication::activeModalWidget());
    if (m_cups)
        QCOMPARE(m_cups->outputs(), before);
}

// The scheduler's only queues, all cups-pdf; the first is the system's default.
bool TestReportCommands::useQueues(const QStringList &queues)
{
    // Queues of earlier tests are removed first, so the application can choose among the given
    // ones and no others. The list must not be empty, as its first entry becomes the default.
    m_cups->removeAllQueues();
    for (const QString &queue : queues) {
        if (!m_cups->addQueue(queue)) {
            qWarning("the queue %s could not be added", qPrintable(queue));
            return false;
        }
    }
    return m_cups->setDefault(queues.constFirst());
}

// Prints through `print` and waits for the cups-pdf files of the job.
QStringList TestReportCommands::printAndCollect(const std::function<void()> &print, int sheets)
{
    // Reaches back one second, so an output file whose time is cut to whole seconds still counts
    // as new. For the same reason tests delete their files when done.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const int jobs = m_cups->completedJobs().size();
    print();
    QStringList found;
    // On failure the QTRY macros return without a value, which a function returning a list cannot
    // do. Inside a lambda they leave the lambda alone: the failure is recorded and the function
    // goes on to return what it has.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_cups->completedJobs().size() == jobs + 1, 60000); }();
    // The job may be reported as complete before its file can be seen, so the file gets a wait of
    // its own.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!(found = m_cups->outputsSince(started)).isEmpty(), 20000); }();
    for (const QString &pdf : std::as_const(found)) {
        if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
            continue;
        // Asks repeatedly, because a file that is still being written does not have its final page
        // count yet.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(pdfInfo(pdf, u"Pages"_s), QString::number(sheets), 20000); }();
    }
    return found;
}

// How far a printed sheet is from a page as the report renders it, both at
// 40 dpi in blocks of 8 x 8 pixels, so that each rasteriser's antialiasing
// does not count: 0 is the same ink in the same places, 1 the inverse; -1
// when the sheet cannot be rendered or is blank.
double TestReportCommands::printedDifference(const QString &pdf, int sheet, const report::PreparedReport &report,
                                             int page)
{
    const QString prefix = m_dir.filePath(u"sheet"_s);
    int status = 0;
    // Renders just the one sheet; -singlefile makes the output name exactly the prefix with .png,
    // without a page number.
    const QString out = run(u"pdftoppm"_s,
                            {u"-f"_s, QString::number(sheet), u"-l"_s, QString::number(sheet), u"-r"_s, u"40"_s,
                             u"-png"_s, u"-singlefile"_s, pdf, prefix},
                            &status);
    const QImage printed = QImage(prefix + u".png"_s).convertToFormat(QImage::Format_Grayscale8);
    // Removed at once, so that the next call cannot pick up this sheet's picture.
    QFile::remove(prefix + u".png"_s);
    if (status != 0 || printed.isNull()) {
        qWarning("pdftoppm: %s", qPrintable(out));
        return -1;
    }
    // An A4 sheet at 40 dpi is about 331 x 468 pixels, which gives 41 x 58 blocks.
    const QSize blocks(printed.width() / 8, printed.height() / 8);
    const QImage a = printed.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaled to the block count of the printed sheet, so both images can be read at the same
    // coordinates even if the renderers differ by a pixel in size.
    const QImage b = report.renderPage(page, 40)
                         .convertToFormat(QImage::Format_Grayscale8)
                         .scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    int inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            difference += qAbs(a.pixelColor(x, y).value() - b.pixelColor(x, y).value());
            // A block darker than 240 of 255 counts as ink; near-white blocks are taken for paper.
            inked += a.pixelColor(x, y).value() < 240;
        }
    }
    // Fewer than 2% inked blocks, 47 of the 2378 on an A4 sheet, count as blank. Without this a
    // blank sheet would come close to a mostly white page and pass.
    if (inked < a.width() * a.height() / 50) {
        qWarning("sheet %d is blank", sheet);
        return -1;
    }
    // Each block adds at most 255, so the sum divided by 255 and the number of blocks lies between
    // 0 and 1.
    return difference / (255.0 * a.width() * a.height());
}

void TestReportCommands::comparePrintedPage(const QString &pdf, int sheet, const report::PreparedReport &report,
                                            int page)
{
    const double difference = printedDifference(pdf, sheet, report, page);
    // Comes first because the error value -1 would satisfy the limit below.
    QVERIFY(difference >= 0);
    // A limit of 0.03 is a mean difference of about 7.6 grey levels out of 255. The sheet counts
    // from 1 and the page from 0, hence page + 1 in the message.
    QVERIFY2(difference < 0.03,
             qPrintable(u"sheet %1 differs from page %2 by %3"_s.arg(sheet).arg(page + 1).arg(difference)));
}

void TestReportCommands::printsOnTheDefaultQueue()
{
    if (!m_cups)
        QSKIP(qPrintable(u"cupsd cannot run here: "_s + m_cupsProblem));
    // A second queue is present so that the test can tell the choice of the default from the
    // choice of the only printer.
    QVERIFY(useQueues({u"PDF"_s, u"Other"_s}));
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    QCOMPARE(report::ReportPrinter::printerName(), u"PDF"_s);
    const QStringList pdfs = printAndCollect([this] { QVERIFY(trigger("TBItem3")); }, 3);
    QCOMPARE(pdfs.size(), 1);
    QVERIFY(!QApplication::activeModalWidget()); // no dialog, no box
    QCOMPARE(m_cups->completedJobs(u"Other"_s).size(), 0);
    QCOMPARE(m_cups->completedJobs(u"PDF"_s).size(), 1);
    // Compares just the numbers, the first nine characters, and leaves out the unit and paper name
    // that follow.
    QCOMPARE(pdfInfo(pdfs.constFirst(), u"Page size"_s).left(9), u"595 x 842"_s); // A4
    for (int page = 0; page < 3; ++page)
        comparePrintedPage(pdfs.constFirst(), page + 1, *preview()->report(), page);
    // Deleted because the next print looks a second back in time and could otherwise collect this
    // file too.
    QFile::remove(pdfs.constFirst());
}

void TestReportCommands::printKeepsTheTemplatesOptions()
{
    if (!m_cups)
        QSKIP(qPrintable(u"cupsd cannot run here: "_s + m_cupsProblem));
    QVERIFY(useQueues({u"PDF"_s}));
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    // A copy, so the changed options do not reach the report that the preview shows.
    report::PreparedReport prepared = *preview()->report();
    prepared.options.pageNumbers = u"1,3"_s;
    prepared.options.reverse = true;
    prepared.options.copies = 2;
    // Pages 1 and 3 in reverse make two sheets, 3 and then 1. The two copies asked for must not
    // double them.
    const QStringList pdfs = printAndCollect([&] { report::ReportPrinter(prepared).print(m_form); }, 2);
    QCOMPARE(pdfs.size(), 1);
    comparePrintedPage(pdfs.constFirst(), 1, prepared, 2);
    comparePrintedPage(pdfs.constFirst(), 2, prepared, 0);
    // The comparison tells the pages apart: the first sheet is not the first page.
    QVERIFY(printedDifference(pdfs.constFirst(), 1, prepared, 0) > 0.03);
    QFile::remove(pdfs.constFirst());
}

void TestReportCommands::queueNamedDefaultIsChosen()
{
    if (!m_cups)
        QSKIP(qPrintable(u"cupsd cannot run here: "_s + m_cupsProblem));
    // PDF comes first and is therefore the system's default, yet the queue that is called default
    // is expected to win.
    QVERIFY(useQueues({u"PDF"_s, u"default"_s}));
    start(m_demo);
    QVERIFY(openPatient(u"李娜"_s));
    QCOMPARE(report::ReportPrinter::printerName(), u"default"_s);
    const QStringList pdfs = printAndCollect([this] { QVERIFY(trigger("TBItem3")); }, 1);
    QCOMPARE(m_cups->completedJobs(u"default"_s).size(), 1);
    QCOMPARE(m_cups->completedJobs(u"PDF"_s).size(), 0);
    comparePrintedPage(pdfs.constFirst(), 1, *preview()->report(), 0);
    for (const QString &pdf : pdfs)
        QFile::remove(pdf);
}

// While the print's progress window lets events run, nothing else starts.
void TestReportCommands::printRefusesOpeningAndCommands()
{
    if (!m_cups)
        QSKIP(qPrintable(u"cupsd cannot run here: "_s + m_cupsProblem));
    QVERIFY(useQueues({u"PDF"_s}));
    start(m_demo);
    QVERIFY(openPatient(u"张伟"_s));
    // As in the export test, an empty search makes row 1 of the grid a patient to try to open.
    control<QLineEdit>("edt_name")->setText(QString());
    QTest::mouseClick(control<QPushButton>("Butt_Select"), Qt::LeftButton);
    const report::PreparedReport *pages = preview()->report();
    const QString name = exportName();
    auto refused = std::make_shared<bool>(false);
    // Tries an opening, an export and a second print while the first print is running. An
    // ExportDialog is what the export would open, and printing has none, so finding one means that
    // the export was let through.
    ShowWatcher progress(u"PrintProgress"_s, [this, pages, name, refused](QWidget *) {
        control<ResultGrid>("DBGridX")->selectRow(1);
        m_form->DBGridXDblClick();
        m_form->TBItem1Click();
        m_form->TBItem3Click();
        *refused = preview()->report() == pages && exportName() == name && !m_form->findChild<report::ExportDialog *>();
    });
    // Waits for exactly one more completed job than before, so a second print that got through
    // would also be noticed here.
    const QStringList pdfs = printAndCollect([this] { QVERIFY(trigger("TBItem3")); }, 3);
    QVERIFY(progress.fired());
    QVERIFY(*refused);
    QCOMPARE(pdfs.size(), 1); // one job
    for (const QString &pdf : pdfs)
        QFile::remove(pdf);
}

// Creates a full QApplication, as the tests show real windows and dialogs and need a display
// platform.
QTEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
