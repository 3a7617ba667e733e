// What outside input cannot do: clip names, patient names, stored image paths
// and template names with quotes, blanks, ";", "$(...)", "..", "/" and control
// characters never run a shell, never reach a file outside the backup set and
// never make an export write outside its folder; the database password is in
// no output, message or log; a template's picture links read nothing.
#include "app/core/patientreport.h"
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"
#include "batch/batchrunner.h"
#include "common/backupset.h"
#include "media/imagefolder.h"
#include "media/widgets/cliplist.h"
#include "report/export/filenames.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"
#include "report/widgets/reportpreview.h"
#include "support/damagedset.h"
#include "support/exportdialogs.h"
#include "support/formcontrols.h"
#include "support/modaldialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using testsupport::control;

namespace {

// The names a hostile or careless disc may hold; {canary} is the file that any
// shell running them would create in the working folder.
QStringList hostileNames()
{
    return {u"it's \"x\" ; touch {canary}"_s,
            u"$(touch {canary})"_s,
            u"`touch {canary}`"_s,
            u"a && touch {canary} #"_s,
            u"| touch {canary}"_s,
            u".."_s,
            u"."_s,
            u"../../outside"_s,
            u"..\\..\\outside"_s,
            u"/etc/passwd"_s,
            u"a/../../outside"_s,
            u"  blanks  "_s,
            u"tab\tnew\nline\r\x01\x1b[31m"_s,
            u"-rf"_s,
            u"%s%n%x"_s};
}

QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Catches what would go to the desktop's default program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

QStringList g_log;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}

} // namespace

class TestSecurity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void names_data();
    void storedPathStaysInTheImagesRoot();
    void storedPathStaysInTheImagesRoot_data() { names_data(); }
    void templateNameStaysInTheTemplateFolder();
    void templateNameStaysInTheTemplateFolder_data() { names_data(); }
    void clipIsOpenedAsAFileNeverACommand();
    void clipIsOpenedAsAFileNeverACommand_data();
    void patientNamesExportOnlyIntoTheFolder();
    void patientNamesExportOnlyIntoTheChosenFolderThroughTheWindow();
    void passwordIsNeverShown();
    void templatePictureLinksReadNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_set;
    QString m_canary;
    QString hostile(QString name) const { return name.replace(u"{canary}"_s, u"canary"_s); }
    void writeHostilePatients(int *count);
};

void TestSecurity::initTestCase()
{
    modaldialogs::closeUnansweredDialogs(this);
}

void TestSecurity::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_set = m_dir->filePath(u"set"_s);
    // A shell running a name would create "canary" in the working folder.
    m_canary = m_dir->filePath(u"canary"_s);
    QDir::setCurrent(m_dir->path());
    testing::damagedset::writeSet(m_set);
    // What an escape would find beside the set.
    QVERIFY(testing::damagedset::writeBytes(m_dir->filePath(u"outside"_s), "outside"));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"outside.d"_s)));
    qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
}

void TestSecurity::cleanup()
{
    QDir::setCurrent(QDir::tempPath());
}

void TestSecurity::names_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : hostileNames())
        QTest::newRow(qPrintable(QString(name).replace(u'\n', u"\\n"_s).replace(u'\t', u"\\t"_s))) << name;
}

void TestSecurity::storedPathStaysInTheImagesRoot()
{
    QFETCH(QString, name);
    const BackupSet set(m_set);
    const QString root = QDir::cleanPath(m_set + u"/病人图像"_s);
    const media::ImageRootDialogs never{
        [](const QString &, const QString &) -> QString { qFatal("no question for a root that exists"); }, [] {}};
    for (const QString &stored :
         {hostile(name), u"D:\\ploxdata\\病人图像\\"_s + hostile(name), hostile(name) + u"\\P1"_s}) {
        const QString folder = media::resolveImageFolder(stored, set, never);
        if (folder.isEmpty())
            continue; // names no folder
        const QString clean = QDir::cleanPath(folder);
        QVERIFY2(clean == root || QFileInfo(clean).absolutePath() == root, qPrintable(folder));
    }
}

void TestSecurity::templateNameStaysInTheTemplateFolder()
{
    QFETCH(QString, name);
    const BackupSet set(m_set);
    const QString folder = QDir::cleanPath(m_set + u"/reportformat"_s);
    for (const QString &repFormat :
         {hostile(name), u"D:\\ploxdata\\reportformat\\"_s + hostile(name), hostile(name) + u".fr3"_s}) {
        const QString path = app::templatePathFor(set, repFormat);
        if (!path.isEmpty())
            QVERIFY2(QFileInfo(QDir::cleanPath(path)).absolutePath() == folder, qPrintable(path));
    }
    // "../outside" beside the set is a real file: it is still never taken.
    QVERIFY(app::templatePathFor(set, u"..\\..\\outside"_s).isEmpty());
    QVERIFY(app::templatePathFor(set, u"../../outside"_s).isEmpty());
}

// Every hostile name that a file can have and the list shows: no slash, and
// not hidden (a name beginning with a dot is listed as no clip).
void TestSecurity::clipIsOpenedAsAFileNeverACommand_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : hostileNames()) {
        if (!name.contains(u'/') && !name.startsWith(u'.'))
            QTest::newRow(qPrintable(QString(name).replace(u'\n', u"\\n"_s).replace(u'\t', u"\\t"_s))) << name;
    }
}

void TestSecurity::clipIsOpenedAsAFileNeverACommand()
{
    QFETCH(QString, name);
    const QString file = hostile(name) + u".avi"_s;
    const QString folder = m_set + u"/病人图像/P1"_s;
    QVERIFY(testing::damagedset::writeBytes(folder + u'/' + file, "RIFF\x24\0\0\0AVI LIST"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });
    mediawidgets::ClipList list;
    list.setFolder(folder);
    const QList<QListWidgetItem *> items = list.findItems(file, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    items.first()->setSelected(true);
    list.playSelected();
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), QFileInfo(folder + u'/' + file).absoluteFilePath());
    QVERIFY(!QFile::exists(m_canary));
}

// Patients named with every hostile name: the export writes each report into
// its folder and nowhere else, and no shell runs.
// One patient for each hostile name, all on one template and folder.
void TestSecurity::writeHostilePatients(int *count)
{
    QList<QHash<QString, QVariant>> rows;
    int id = 0;
    for (const QString &name : hostileNames())
        rows << testing::damagedset::patient(++id, hostile(name), u"b5p1.fr3"_s, u"P2"_s);
    QFile::remove(m_set + u"/dir.fy"_s);
    testing::writePatientDatabase(m_set + u"/dir.fy"_s, rows);
    *count = int(rows.size());
}

void TestSecurity::patientNamesExportOnlyIntoTheFolder()
{
    int patients = 0;
    writeHostilePatients(&patients);
    const QString out = m_dir->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    const QStringList before = filesBelow(m_dir->path());
    QString o, e;
    QTextStream outStream(&o), errStream(&e);
    const int status = batch::runBatch({u"--backup-set"_s, m_set, u"export"_s, u"--all"_s, u"--out"_s, out}, outStream,
                                       errStream);
    outStream.flush();
    errStream.flush();
    QVERIFY2(status == 0, qPrintable(e));
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(written.size(), patients);
    QStringList after = filesBelow(m_dir->path());
    for (const QString &name : written)
        after.removeOne(out + u'/' + name);
    QCOMPARE(after, before); // nothing anywhere else, the set untouched
    QVERIFY(!QFile::exists(m_canary));
}

// The same patients exported from the window, each as PDF with the name the
// save dialog suggests: every file lands in the chosen folder, named after
// its patient, nothing appears anywhere else and no shell runs.
void TestSecurity::patientNamesExportOnlyIntoTheChosenFolderThroughTheWindow()
{
    int patients = 0;
    writeHostilePatients(&patients);
    const QString out = m_dir->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    const QStringList before = filesBelow(m_dir->path());
    app::Application application({m_set});
    application.start();
    app::TMainForm *form = application.mainForm();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTest::mouseClick(control<QPushButton>(form, "Butt_Select"), Qt::LeftButton);
    QTableView *grid = control<app::ResultGrid>(form, "DBGridX");
    QTRY_COMPARE(grid->model()->rowCount(), patients);
    QStringList suggestedNames;
    QString previous;
    for (int row = 0; row < patients; ++row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_VERIFY_WITH_TIMEOUT(control<report::ReportPreview>(form, "frxPrv")->report()->pageCount() > 0
                                     && form->settings().ExportFileName != previous,
                                 30000);
        previous = form->settings().ExportFileName;
        auto suggested = exportdialogs::answerExport(out);
        auto *pdf = form->findChild<QAction *>(u"TBItem1"_s);
        QVERIFY(pdf && pdf->isEnabled());
        pdf->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!suggested->isEmpty(), 30000);
        // Named after the patient; a quote would make the dialog read a list of names.
        QCOMPARE(*suggested, report::safeFileBaseName(previous).replace(u'"', u'_') + u".pdf"_s);
        QTRY_VERIFY2_WITH_TIMEOUT(
            QFileInfo::exists(out + u'/' + *suggested),
            qPrintable(u"%1 not in %2"_s.arg(*suggested, filesBelow(m_dir->path()).join(u"\n"_s))), 30000);
        QVERIFY(!QApplication::activeModalWidget());
        suggestedNames << *suggested;
    }
    QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
    written.sort();
    suggestedNames.sort();
    QCOMPARE(written, suggestedNames); // one file for each patient, nothing more
    QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QStringList after = filesBelow(m_dir->path());
    for (const QString &name : std::as_const(written))
        after.removeOne(out + u'/' + name);
    QCOMPARE(after, before); // nothing anywhere else, the set untouched
    QVERIFY(!QFile::exists(m_canary));
}

// The password, right or wrong, is in no output, no box text and no log line.
void TestSecurity::passwordIsNeverShown()
{
    const QString right = u"Ri9ht-pw"_s;
    const QString wrong = u"Wr0ng-pw"_s;
    QFile::remove(m_set + u"/dir.fy"_s);
    testing::damagedset::writeDatabase(m_set + u"/dir.fy"_s, right);
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QString everything;
    for (const QString &password : {wrong, right}) {
        qputenv("ZEDIREZOV_DATABASE_PASSWORD", password.toUtf8());
        for (const QStringList &args :
             {QStringList{u"list"_s}, QStringList{u"details"_s, u"--id"_s, u"1"_s},
              QStringList{u"export"_s, u"--id"_s, u"1"_s, u"--out"_s, m_dir->path()}, QStringList{u"--backup-set"_s}}) {
            QString o, e;
            QTextStream outStream(&o), errStream(&e);
            batch::runBatch(QStringList{u"--backup-set"_s, m_set} + args, outStream, errStream);
            outStream.flush();
            errStream.flush();
            everything += o + e;
        }
    }
    qunsetenv("ZEDIREZOV_DATABASE_PASSWORD");
    QVERIFY(everything.contains(u"数据库密码不正确。"_s)); // the wrong one was refused
    everything += g_log.join(u'\n');
    QVERIFY(!everything.contains(right));
    QVERIFY(!everything.contains(wrong));
}

// A picture object may name a file instead of holding its picture: the
// viewer reads pictures only from the template itself and the patient's
// folder, so a link outside the set reads nothing (a fifo there would block
// any reader that opened it).
void TestSecurity::templatePictureLinksReadNothing()
{
    const QString png = m_dir->filePath(u"outside.png"_s);
    QImage outside(77, 55, QImage::Format_RGB32);
    outside.fill(Qt::magenta);
    QVERIFY(outside.save(png, "PNG"));
    const QString fifo = m_dir->filePath(u"outside.fifo"_s);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QByteArray fr3 = testing::damagedset::readBytes(m_set + u"/reportformat/b5p1.fr3"_s);
    QString links;
    int n = 0;
    for (const QString &link : {png, u"..\\..\\outside.png"_s, u"../outside.png"_s, fifo, u"file://"_s + png}) {
        links += u"<TfrxPictureView Name=\"Link%1\" Left=\"1\" Top=\"1\" Width=\"77\" Height=\"55\" FileLink=\"%2\" "
                 "ImageFile=\"%2\" FileName=\"%2\"/>"_s.arg(++n)
                     .arg(link.toHtmlEscaped());
    }
    fr3 = testing::damagedset::withObjects(fr3, 1, links.replace(u"%"_s, u"%%"_s).replace(u"%%1"_s, u"%1"_s));
    QString error;
    QElapsedTimer clock;
    clock.start();
    auto report = report::TemplateReader::read(fr3, &error);
    QVERIFY2(report, qPrintable(error));
    report::MapDataProvider data;
    data.setValue(u"db"_s, u"name"_s, u"王芳"_s);
    report::Preparer preparer(*report, &data);
    const report::PreparedReport prepared = preparer.prepare();
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(prepared.pageCount() > 0);
    for (int k = 1; k <= n; ++k) {
        const report::ReportObject *object = report->findObject(u"Link%1"_s.arg(k));
        QVERIFY(object);
        QVERIFY(object->picture.isNull());
    }
    for (const report::PreparedPage &page : prepared.pages)
        for (const report::PreparedItem &item : page.items)
            QVERIFY(item.picture.isNull() || item.picture.size() != QSize(77, 55));
}

QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
