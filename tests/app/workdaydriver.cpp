// workdaydriver BACKUPSET EXPORTFOLDER: a working day with the viewer, as a user
// has it, run by tst_workday as an unprivileged user: start on the backup set,
// search every patient, open each one, zoom its report and its first still,
// export its report in each of the six formats into EXPORTFOLDER, print one
// report on the system's default printer, quit. Exit status 0 when each step did
// what it should; otherwise what failed is on standard error. Message boxes are
// answered at once, and their texts listed after the summary ("message: ...").
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "media/widgets/thumbnailimage.h"
#include "media/widgets/thumbnailstrip.h"
#include "media/widgets/zoomwindow.h"
#include "report/widgets/exportdialog.h"
#include "report/widgets/reportpreview.h"
#include "support/modaldialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::app;
using namespace modaldialogs;

namespace {

// The toolbar's six exports.
constexpr const char *kExports[] = {"TBItem1", "TBItem2", "TBItem11", "TBItem12", "TBItem13", "TBItem14"};

class Day
{
public:
    Day(const QString &backupSet, const QString &exportFolder) : m_backupSet(backupSet), m_exportFolder(exportFolder) {}

    int run();

private:
    bool check(bool ok, const QString &what)
    {
        if (!ok) {
            std::fprintf(stderr, "FAILED: %s\n", qPrintable(what));
            ++m_failures;
        }
        return ok;
    }
    bool trigger(const char *item);
    void search();
    bool openRow(int row);
    bool zoomStill();
    void exportAll();
    void print();

    void answerMessages();

    QString m_backupSet;
    QString m_exportFolder;
    QStringList m_messages; // what the message boxes said, in order
    std::unique_ptr<Application> m_app;
    TMainForm *m_form = nullptr;
    int m_failures = 0;
};

bool Day::trigger(const char *item)
{
    auto *action = m_form->findChild<QAction *>(QLatin1StringView(item));
    if (!check(action && action->isEnabled(),
               u"the toolbar item %1 is there and enabled"_s.arg(QLatin1StringView(item))))
        return false;
    action->trigger();
    return true;
}

void Day::search()
{
    m_form->findChild<QLineEdit *>(u"edt_name"_s)->clear();
    QTest::mouseClick(m_form->findChild<QPushButton *>(u"Butt_Select"_s), Qt::LeftButton);
}

bool Day::openRow(int row)
{
    auto *grid = m_form->findChild<QTableView *>(u"DBGridX"_s);
    const QModelIndex cell = grid->model()->index(row, 1);
    grid->scrollTo(cell);
    const QPoint at = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    return check(!QApplication::activeModalWidget(), u"patient %1 opens without a message"_s.arg(row + 1));
}

// A double-click on the first still shows it enlarged until its full picture is in.
bool Day::zoomStill()
{
    auto *strip = m_form->findChild<mediawidgets::ThumbnailStrip *>(u"BottomBar"_s);
    if (!strip || strip->thumbnails().isEmpty())
        return false;
    QTest::mouseDClick(strip->thumbnails().constFirst(), Qt::LeftButton);
    auto *zoom = qobject_cast<mediawidgets::ZoomWindow *>([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"fd_imageform")
                return w;
        return static_cast<QWidget *>(nullptr);
    }());
    if (!check(zoom && zoom->isVisible(), u"the zoom window shows the still"_s))
        return false;
    const bool full = check(
        QTest::qWaitFor([&] { return !strip->isDecodingZoomPicture() && !zoom->isShowingPreview(); }, 20000),
        u"the still's full picture arrives"_s);
    zoom->close();
    return full;
}

// Answers the options dialog and the save dialog with the suggested name in the export folder.
void answerExport(const QString &folder, bool *saved)
{
    onModal<report::ExportDialog>([=](report::ExportDialog *d) {
        auto guard = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        onModal<QFileDialog>([=](QFileDialog *f) {
            auto fileGuard = qScopeGuard([f] {
                if (f->isVisible())
                    f->reject();
            });
            auto *name = f->findChild<QLineEdit *>(u"fileNameEdit"_s);
            name->setText(folder + u'/' + name->text());
            *saved = true;
            static_cast<QDialog *>(f)->accept();
        });
        d->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Ok)->click();
    });
}

void Day::exportAll()
{
    for (const char *item : kExports) {
        const int before = int(QDir(m_exportFolder).entryList(QDir::Files).size());
        bool saved = false;
        answerExport(m_exportFolder, &saved);
        if (!trigger(item))
            continue;
        check(saved && QDir(m_exportFolder).entryList(QDir::Files).size() > before,
              u"the export %1 wrote into the export folder"_s.arg(QLatin1StringView(item)));
        check(!QApplication::activeModalWidget(),
              u"no dialog is left after the export %1"_s.arg(QLatin1StringView(item)));
    }
}

void Day::print()
{
    trigger("TBItem3");
    check(!QApplication::activeModalWidget(), u"printing shows no message"_s);
}

// A message box is answered at once and its text kept: the day's summary lists them.
void Day::answerMessages()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [this] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            m_messages << box->windowTitle() + u": "_s + box->text();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        }
    });
    timer->start(50);
}

int Day::run()
{
    closeUnansweredDialogs(qApp);
    answerMessages();
    m_app = std::make_unique<Application>(QStringList{m_backupSet});
    m_app->start();
    m_form = m_app->mainForm();
    check(QTest::qWaitForWindowExposed(m_form), u"the main window shows"_s);
    search();
    auto *grid = m_form->findChild<QTableView *>(u"DBGridX"_s);
    const int rows = grid->model()->rowCount();
    check(rows > 0, u"the search finds the patients"_s);
    bool exported = false;
    int reports = 0, zoomed = 0;
    for (int row = 0; row < rows; ++row) {
        if (!openRow(row))
            continue;
        auto *preview = m_form->findChild<report::ReportPreview *>(u"frxPrv"_s);
        if (preview->pageCount() == 0)
            continue;       // a patient without a report
        trigger("TBItem9"); // 放大
        trigger("TBItem9");
        trigger("TBItem7"); // 整页显示
        ++reports;
        zoomed += zoomStill() ? 1 : 0;
        if (!std::exchange(exported, true)) {
            exportAll();
            print();
        }
    }
    check(exported, u"a patient's report was exported and printed"_s);
    m_form->close();
    QApplication::processEvents();
    m_app.reset();
    std::printf("%d patients opened, %d reports zoomed, %d stills zoomed, exports: %s; %d failures\n", rows, reports,
                zoomed, qPrintable(QDir(m_exportFolder).entryList(QDir::Files).join(u", "_s)), m_failures);
    for (const QString &message : std::as_const(m_messages))
        std::printf("message: %s\n", qPrintable(QString(message).replace(u'\n', u' ')));
    return m_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    initialiseApplication();
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: workdaydriver BACKUPSET EXPORTFOLDER\n");
        return 2;
    }
    return Day(args[1], args[2]).run();
}
