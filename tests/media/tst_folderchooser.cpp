/*
 * Drives the folder chooser and its warning box as a user would and checks what the callers get
 * back. Both block until they are closed, so each test first hands onModal() a handler and only
 * then makes the call that opens the dialog. A failed check inside a handler leaves only that
 * handler, which is why the tests carry results out in local variables and close the dialog
 * through a scope guard.
 */
#include "media/widgets/folderchooser.h"

#include "media/imagefolder.h"
#include "support/modaldialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::mediawidgets;
using namespace modaldialogs;

class TestFolderChooser : public QObject
{
    Q_OBJECT

private slots:
    void chosenFolder();
    void cancelled();
    void warning();
    void askImagesRootCancelledWarns();
};

void TestFolderChooser::chosenFolder()
{
    QTemporaryDir temp;
    QVERIFY(QDir(temp.path()).mkdir(u"病人图像"_s));
    bool seen = false;
    onModal<QFileDialog>([&](QFileDialog *d) {
        // A failed QCOMPARE returns from the lambda with the dialog still open, and chooseFolder()
        // would then wait for ever. After a normal accept the dialog is hidden and the guard does
        // nothing.
        auto guard = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        QCOMPARE(d->windowTitle(), u"请选择"_s);
        QCOMPARE(d->fileMode(), QFileDialog::Directory);
        QVERIFY(d->testOption(QFileDialog::ShowDirsOnly));
        QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(QDir(d->directory()).absolutePath(), QDir(temp.path()).absolutePath());
        QCOMPARE(d->parentWidget(), nullptr);
        d->selectFile(u"病人图像"_s);
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
        // QFileDialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
        seen = true;
    });
    const QString got = chooseFolder(u"请选择"_s, temp.path());
    // Fails when the handler never ran or stopped at one of its checks.
    QVERIFY(seen);
    QCOMPARE(got, QDir::toNativeSeparators(temp.path() + u"/病人图像"_s));
}

void TestFolderChooser::cancelled()
{
    QTemporaryDir temp;
    onModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    QCOMPARE(BrowseForFolder(u"请选择"_s, temp.path()), QString());
}

void TestFolderChooser::warning()
{
    bool seen = false;
    onModal<QMessageBox>([&](QMessageBox *m) {
        auto guard = qScopeGuard([m] {
            if (m->isVisible())
                m->reject();
        });
        QCOMPARE(m->windowTitle(), u"WARNING"_s);
        QCOMPARE(m->text(), u"你没有选取任何目录！"_s);
        QCOMPARE(m->icon(), QMessageBox::NoIcon);
        QCOMPARE(m->buttons().size(), 1);
        QCOMPARE(m->standardButton(m->buttons().first()), QMessageBox::Ok);
        // Set before the click, which closes the box and lets warnNoFolderChosen() return.
        seen = true;
        m->button(QMessageBox::Ok)->click();
    });
    warnNoFolderChosen();
    QVERIFY(seen);
}

void TestFolderChooser::askImagesRootCancelledWarns()
{
    QTemporaryDir temp;
    QVERIFY(QDir(temp.path()).mkdir(u"set"_s));
    const BackupSet set(temp.filePath(u"set"_s));
    QString title;
    QString start;
    bool warned = false;
    onModal<QFileDialog>([&](QFileDialog *d) {
        title = d->windowTitle();
        start = QDir(d->directory()).absolutePath();
        // The warning comes only after the folder dialog is cancelled, so its handler is set up
        // from inside the first one, before reject().
        onModal<QMessageBox>([&](QMessageBox *m) {
            warned = m->text() == u"你没有选取任何目录！"_s;
            m->button(QMessageBox::Ok)->click();
        });
        d->reject();
    });
    QString root = set.imagesRoot();
    const QString before = root;
    media::askImagesRoot(root, set, imageRootDialogs());
    QCOMPARE(title, u"请选择离线图像文件夹[病人图像]路径"_s);
    QCOMPARE(start, QDir(temp.path()).absolutePath()); // the backup set's parent
    QVERIFY(warned);
    // Cancelling must leave the caller's root as it was, not empty it.
    QCOMPARE(root, before);
}

QTEST_MAIN(TestFolderChooser)
#include "tst_folderchooser.moc"
