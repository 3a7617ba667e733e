// The export's progress window on a real X server, under a window manager, while a report of many pages
// is written: it is painted, its value moves and other window messages run
// before the export ends, and its cancel button stops the export at once,
// leaving neither the file nor its temporary file beside it.
#include "largetemplate.h"
#include "preparetools.h"
#include "support/exportdialogs.h"
#include "support/windowmanager.h"

#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/widgets/exportfilter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zedirezov::report;
using namespace zedirezov::report::testing;

Q_DECLARE_METATYPE(zedirezov::report::ExportFormat)

namespace {

// Forty pages or so of the large-template grid.
const PreparedReport &manyPages()
{
    static const PreparedReport prepared = [] {
        auto tpl = readTemplate(largeTemplate(20000, LargeLayout::ManyBands));
        if (!tpl)
            qFatal("the large template does not read");
        MapDataProvider data;
        data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
        return Preparer(*tpl, &data).prepare();
    }();
    return prepared;
}

// What happened to the progress window while the export ran.
class ProgressWatch : public QObject
{
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    QPointer<QProgressDialog> dialog;
    bool shown = false;
    int lastValue = -1;         ///< the window's last value, set after it is gone too
    QList<int> paintedValues;   ///< the window's value at each paint of it
    bool cancelPainted = false; ///< its cancel button was drawn

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget->objectName() == u"ExportProgress"_s) {
            dialog = static_cast<QProgressDialog *>(widget);
            shown = true;
            connect(dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this,
                    [this](int value) { lastValue = value; });
        }
        if (event->type() == QEvent::Paint && dialog) {
            if (widget == dialog)
                paintedValues.append(dialog->value());
            else if (widget->objectName() == u"cancelButton"_s && widget->parentWidget() == dialog)
                cancelPainted = true;
        }
        return false;
    }
};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestExportProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paintedWhileWriting_data();
    void paintedWhileWriting();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void cancelAfterTheLastPage_data();
    void cancelAfterTheLastPage();
    void cancelWhilePicturesArePutIn();

private:
    QTemporaryDir m_dir;
    windowmanager::OpenBox m_openbox;
};

void TestExportProgress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    // Framed and mapped by a window manager, a new window is drawn later than on a bare server.
    const QString why = m_openbox.start();
    if (!why.isEmpty())
        qWarning("without a window manager: %s", qPrintable(why));
    QVERIFY2(manyPages().pageCount() >= 30, qPrintable(QString::number(manyPages().pageCount())));
}

void TestExportProgress::paintedWhileWriting_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("PDF") << ExportFormat::Pdf;
    QTest::newRow("TIFF") << ExportFormat::Tiff;
    QTest::newRow("RTF") << ExportFormat::Rtf;
    QTest::newRow("JPEG") << ExportFormat::Jpeg;
    QTest::newRow("HTML") << ExportFormat::Html;
}

// While the pages are written the window is drawn with a value short of its
// end, drawn again as the value moves, and a timer of the window's runs.
void TestExportProgress::paintedWhileWriting()
{
    QFETCH(ExportFormat, format);
    const QString folder = m_dir.filePath(QLatin1StringView(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    ExportFilter filter(format, u"frxExport"_s);
    filter.setFileName(u"报告"_s);
    exportdialogs::answerExport(folder);
    ProgressWatch watch;
    int ticks = 0;
    bool shot = false;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        // A picture of the screen half-way: build/tests/report/export-progress-xcb.png.
        if (!shot && watch.dialog && watch.dialog->value() >= manyPages().pageCount() / 2
            && format == ExportFormat::Pdf) {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).save(u"export-progress-xcb.png"_s);
        }
    });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    const QStringList files = filter.run(manyPages(), 0, nullptr);
    const qint64 took = clock.elapsed();
    QVERIFY(!files.isEmpty());
    QVERIFY(watch.shown);
    const int pages = manyPages().pageCount();
    QList<int> before;
    for (int v : std::as_const(watch.paintedValues)) {
        if (v < pages && !before.contains(v))
            before.append(v);
    }
    qInfo("%lld ms, %d ticks, painted at %s", took, ticks,
          qPrintable(QStringList([&] {
                         QStringList s;
                         for (int v : before)
                             s << QString::number(v);
                         return s;
                     }())
                         .join(u',')));
    QVERIFY2(!watch.paintedValues.isEmpty() && watch.paintedValues.first() == 0,
             "the progress window was first drawn after the first page was written");
    QVERIFY2(before.size() >= 2, "the progress window was not drawn again while the pages were written");
    QVERIFY(watch.cancelPainted);
    // Window messages run between pages: the timer fires as often as it can, or
    // once a page where a page takes longer than its interval (a slow build).
    QVERIFY2(ticks >= qMin<qint64>(took / 20 / 4, pages / 2),
             qPrintable(u"%1 timer ticks in %2 ms"_s.arg(ticks).arg(took)));
    if (format == ExportFormat::Pdf)
        QVERIFY(shot);
}

void TestExportProgress::cancelLeavesNothing_data()
{
    paintedWhileWriting_data();
}

// The cancel button pressed at the third page: the export ends before the
// fourth, and nothing of it is left in the folder.
void TestExportProgress::cancelLeavesNothing()
{
    QFETCH(ExportFormat, format);
    const QString folder = m_dir.filePath(u"cancel-"_s + QLatin1StringView(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    ExportFilter filter(format, u"frxExport"_s);
    filter.setFileName(u"报告"_s);
    exportdialogs::answerExport(folder);
    ProgressWatch watch;
    int valueAtCancel = -1;
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        if (valueAtCancel < 0 && watch.dialog && watch.dialog->value() >= 2) {
            valueAtCancel = watch.dialog->value();
            QTest::mouseClick(watch.dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        }
    });
    presser.start(5);
    const QStringList files = filter.run(manyPages(), 0, nullptr);
    QVERIFY(files.isEmpty());
    QVERIFY(valueAtCancel >= 2);
    QVERIFY(watch.shown);
    QVERIFY2(watch.lastValue <= valueAtCancel + 1,
             qPrintable(u"cancelled at %1, went on to %2"_s.arg(valueAtCancel).arg(watch.lastValue)));
    QCOMPARE(entriesOf(folder), QStringList());
}

void TestExportProgress::cancelAfterTheLastPage_data()
{
    paintedWhileWriting_data();
}

// A cancel that comes while the last page is finished, after its progress was
// told: no file, no temporary file, and a file of that name keeps its bytes.
void TestExportProgress::cancelAfterTheLastPage()
{
    QFETCH(ExportFormat, format);
    const QString folder = m_dir.filePath(u"late-"_s + QLatin1StringView(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + u"/报告."_s + formatExtension(format);
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    int lastDone = 0;
    bool asked = false;
    const ExportResult result = exportReport(
        manyPages(), format, target, {}, [&](int done, int) { return ++lastDone == done; },
        [&] {
            asked = true;
            return false;
        });
    QVERIFY(asked);
    QCOMPARE(lastDone, manyPages().pageCount());
    QVERIFY(result.cancelled);
    QVERIFY(result.error.isEmpty());
    QVERIFY(result.files.isEmpty());
    QCOMPARE(entriesOf(folder), QStringList{QFileInfo(target).fileName()});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

// A PDF's pictures go in after its last page: a cancel then stops it after the
// picture at hand, and nothing is left.
void TestExportProgress::cancelWhilePicturesArePutIn()
{
    PreparedReport report;
    for (int i = 0; i < 3; ++i) {
        QImage noise(320, 240, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7 + i * 50) % 256, (y * 13) % 256, (x * y) % 256));
        }
        PreparedItem picture;
        picture.type = PreparedItem::Type::Picture;
        picture.rect = QRectF(40, 40, 320, 240);
        picture.picture = ReportPicture(noise);
        PreparedPage page;
        page.items = {picture};
        report.pages.append(page);
    }
    const QString folder = m_dir.filePath(u"pictures"_s);
    QVERIFY(QDir().mkpath(folder));
    int asked = 0;
    const ExportResult result = exportReport(report, ExportFormat::Pdf, folder + u"/报告.pdf"_s, {}, {},
                                             [&] { return ++asked < 3; });
    QVERIFY(result.cancelled);
    QCOMPARE(asked, 3); // once after the pages, then after each picture until the cancel
    QCOMPARE(entriesOf(folder), QStringList());
    // Not cancelled, the same report is written whole.
    asked = 0;
    const ExportResult written = exportReport(report, ExportFormat::Pdf, folder + u"/报告.pdf"_s, {}, {},
                                              [&] { return ++asked > 0; });
    QVERIFY(written.ok());
    QCOMPARE(asked, 1 + 3 + 1);
    QCOMPARE(entriesOf(folder), QStringList{u"报告.pdf"_s});
}

QTEST_MAIN(TestExportProgress)
#include "tst_exportprogress.moc"
