/*
 * Checks how a patient's image folder is found from the path a workstation stored. The path is
 * first reduced to its last folder name, which is then joined to the backup set's images root, or
 * to a root asked for when that one is missing. Each test gets a fresh set without an images root
 * and a fake pair of dialogs; it calls makeRoot() when the root should exist and then reads from
 * the fake how often the user was asked or warned.
 */
#include "media/imagefolder.h"

#include "common/failure.h"
#include "common/textcodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::media;

namespace {

// Stands in for the folder chooser and the warning box, recording each use.
struct FakeDialogs
{
    // What the chooser returns at each call; left empty, it acts as a cancelled dialog.
    QString answer;
    QStringList prompts;
    QStringList initialFolders;
    int warnings = 0;

    // The callbacks hold this object's address, so it must outlive them. init() assigns a new
    // value to m_fake and leaves the object where it is.
    ImageRootDialogs dialogs()
    {
        return {[this](const QString &prompt, const QString &initial) {
                    prompts << prompt;
                    initialFolders << initial;
                    return answer;
                },
                [this] { ++warnings; }};
    }
};

} // namespace

class TestImageFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reduction_data();
    void reduction();
    void doubleByteNameNotSplit();
    void chooserStartsAtTheSetsParent();
    void emptyStoredPath();
    void rootPresent();
    void rootPresentFolderNamedInOtherCase();
    void rootMissingFolderChosen();
    void rootMissingCancelled();
    void withoutDialog();
    void chosenRootEndingInSeparator();
    void trailingBackslashNamesThePatient();
    void nameThatIsNotOneFolder_data();
    void nameThatIsNotOneFolder();

private:
    // Held by pointer so that init() can replace it, which also removes the folder of the test
    // before.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_setFolder;
    BackupSet m_set;
    FakeDialogs m_fake;

    // Joined without a separator because init() ends m_setFolder with one.
    QString root() const { return m_setFolder + u"病人图像"_s; }
    void makeRoot() { QVERIFY(QDir().mkpath(root())); }
};

// Runs before every test and every data row, so recorded prompts and created roots do not carry
// over.
void TestImageFolder::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_setFolder = m_temp->filePath(u"set"_s) + u'/';
    QVERIFY(QDir().mkpath(m_setFolder));
    m_set = BackupSet(m_setFolder);
    m_fake = FakeDialogs();
}

void TestImageFolder::reduction_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::newRow("workstation path") << u"D:\\data\\病人图像\\P1203"_s << u"P1203"_s;
    QTest::newRow("no backslash") << u"P1203"_s << u"P1203"_s;
    QTest::newRow("trailing backslash") << u"D:\\data\\病人图像\\P1203\\"_s << u"P1203"_s;
    QTest::newRow("trailing backslashes") << u"D:\\data\\P1203\\\\\\"_s << u"P1203"_s;
    // In this row and others below, a folder name occurs twice or inside another one. Looking for
    // a segment by its text instead of its position would cut at the wrong place: in D:\1\21\P1203
    // the "1" is found again within "21".
    QTest::newRow("segment twice") << u"D:\\img\\a\\img\\P1203"_s << u"P1203"_s;
    QTest::newRow("segment inside a later one") << u"D:\\1\\21\\P1203"_s << u"P1203"_s;
    QTest::newRow("data inside patientdata") << u"D:\\data\\x\\patientdata\\P1203"_s << u"P1203"_s;
    QTest::newRow("mydata after data") << u"D:\\data\\mydata\\X"_s << u"X"_s;
    QTest::newRow("double backslash separates") << u"D:\\data\\\\P1203"_s << u"P1203"_s;
    QTest::newRow("network path") << u"\\\\server\\share\\P7"_s << u"P7"_s;
    QTest::newRow("three backslashes") << u"a\\\\\\b"_s << u"b"_s;
    QTest::newRow("four backslashes") << u"a\\\\\\\\b"_s << u"b"_s;
    QTest::newRow("segment at the end of a later one") << u"D:\\img\\aimg\\P"_s << u"P"_s;
    QTest::newRow("case kept") << u"D:\\img\\aIMG\\p"_s << u"p"_s;
    QTest::newRow("spaces kept") << u"D:\\data\\ P 1 "_s << u" P 1 "_s;
    // With nothing but backslashes there is no last folder, and the result is empty, the same as
    // for an empty path.
    QTest::newRow("one backslash") << u"\\"_s << QString();
    QTest::newRow("only backslashes") << u"\\\\\\"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestImageFolder::reduction()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QCOMPARE(reduceStoredImagePath(stored), name);
}

// The path must be decoded before it is split, or the trail byte would count as a separator and
// leave only "1". The literal is in two parts because a digit right after \x5c would be read as
// part of the escape.
void TestImageFolder::doubleByteNameNotSplit()
{
    // 乗 is 0x81 0x5C in the workstation's code page: its trail byte is a backslash.
    const QString stored = decodeGbk("D:\\data\\\x81\x5c"
                                     "1");
    QCOMPARE(stored, u"D:\\data\\乗1"_s);
    QCOMPARE(reduceStoredImagePath(stored), u"乗1"_s);
    // Two such characters around a P: split as bytes, this would fall into pieces, while the
    // decoded text holds no backslash and stays whole.
    QCOMPARE(reduceStoredImagePath(decodeGbk("\x81\x5cP\x82\x5c")), u"乗P俓"_s);
}

void TestImageFolder::chooserStartsAtTheSetsParent()
{
    QString root;
    askImagesRoot(root, m_set, m_fake.dialogs());
    // The file-system root has no parent, so the chooser starts at the root itself.
    askImagesRoot(root, BackupSet(u"/"_s), m_fake.dialogs());
    QCOMPARE(m_fake.initialFolders,
             (QStringList{QDir::toNativeSeparators(m_temp->path() + u'/'), QDir::toNativeSeparators(u"/"_s)}));
    QCOMPARE(root, QString()); // nothing chosen: the root stays, and the warning came each time
    QCOMPARE(m_fake.warnings, 2);
}

void TestImageFolder::emptyStoredPath()
{
    QCOMPARE(resolveImageFolder(QString(), m_set, m_fake.dialogs()), QString());
    // No stored path gives nullopt here, while a stored path with an unusable name gives an empty
    // string; nameThatIsNotOneFolder() checks the other case.
    QCOMPARE(imageFolderToShow(QString(), m_set, m_fake.dialogs()), std::nullopt);
    QVERIFY(m_fake.prompts.isEmpty());
    QCOMPARE(m_fake.warnings, 0);
}

void TestImageFolder::rootPresent()
{
    makeRoot();
    const QString want = root() + u"/P1203"_s; // the patient's own folder need not exist
    QCOMPARE(resolveImageFolder(u"D:\\data\\病人图像\\P1203"_s, m_set, m_fake.dialogs()), want);
    QCOMPARE(imageFolderToShow(u"D:\\data\\病人图像\\P1203"_s, m_set, m_fake.dialogs()), want);
    // The stored path's other folders do not matter; only its last name is joined to the root.
    QCOMPARE(resolveImageFolder(u"D:\\1\\21\\P1203"_s, m_set, m_fake.dialogs()), root() + u"/P1203"_s);
    QVERIFY(m_fake.prompts.isEmpty());
}

// The stored name differs from the folder on disk only in case. The result has to carry the name
// as it is on disk, since p1203 would not be found on a case-sensitive file system.
void TestImageFolder::rootPresentFolderNamedInOtherCase()
{
    makeRoot();
    QVERIFY(QDir().mkpath(root() + u"/P1203"_s));
    QCOMPARE(resolveImageFolder(u"D:\\data\\病人图像\\p1203"_s, m_set, m_fake.dialogs()), root() + u"/P1203"_s);
}

void TestImageFolder::rootMissingFolderChosen()
{
    // Never created by the test: the chosen folder is joined with the name as it is given.
    const QString chosen = m_temp->filePath(u"elsewhere"_s);
    m_fake.answer = chosen;
    QCOMPARE(resolveImageFolder(u"D:\\data\\病人图像\\P1"_s, m_set, m_fake.dialogs()), chosen + u"/P1"_s);
    QCOMPARE(imageFolderToShow(u"D:\\data\\病人图像\\P1"_s, m_set, m_fake.dialogs()), chosen + u"/P1"_s);
    // Asked at every call, starting at the backup set's parent folder.
    const QString parent = QDir::toNativeSeparators(m_temp->path() + u'/');
    QCOMPARE(m_fake.prompts, QStringList(2, u"请选择离线图像文件夹[病人图像]路径"_s));
    QCOMPARE(m_fake.initialFolders, QStringList(2, parent));
    QCOMPARE(m_fake.warnings, 0);
}

void TestImageFolder::rootMissingCancelled()
{
    // Both operations keep the missing default root: never a path from the file-system root.
    const QString want = root() + u"/P1"_s;
    QCOMPARE(resolveImageFolder(u"D:\\data\\病人图像\\P1"_s, m_set, m_fake.dialogs()), want);
    // One warning for each cancelled call, so the count reaches 2 after the second operation.
    QCOMPARE(m_fake.warnings, 1);
    QCOMPARE(imageFolderToShow(u"D:\\data\\病人图像\\P1"_s, m_set, m_fake.dialogs()), want);
    QCOMPARE(m_fake.warnings, 2);
    QCOMPARE(m_fake.prompts.size(), 2);
}

void TestImageFolder::withoutDialog()
{
    // An empty path returns before the images root is looked at, which does not exist yet at this
    // point.
    QCOMPARE(resolveImageFolderWithoutDialog(QString(), m_set), QString());
    try {
        resolveImageFolderWithoutDialog(u"D:\\x\\P1"_s, m_set);
        QFAIL("a missing images root must fail");
    } catch (const Failure &failure) {
        // With no user to ask, the failure's text has to say which folder was expected.
        QVERIFY(failure.text().contains(QDir::toNativeSeparators(root())));
    }
    makeRoot();
    QCOMPARE(resolveImageFolderWithoutDialog(u"D:\\x\\P1"_s, m_set), root() + u"/P1"_s);
}

void TestImageFolder::chosenRootEndingInSeparator()
{
    m_fake.answer = m_temp->path() + u'/';
    // The separator is added whatever the root ends with, so a root ending in one gives a doubled
    // slash, which the file system reads as a single one.
    QCOMPARE(resolveImageFolder(u"D:\\x\\P1"_s, m_set, m_fake.dialogs()), m_temp->path() + u"//P1"_s);
}

void TestImageFolder::trailingBackslashNamesThePatient()
{
    makeRoot();
    QCOMPARE(resolveImageFolder(u"D:\\data\\病人图像\\P1203\\"_s, m_set, m_fake.dialogs()), root() + u"/P1203"_s);
    // Only a path of backslashes alone leaves the empty name, joined as before.
    QCOMPARE(resolveImageFolder(u"\\\\"_s, m_set, m_fake.dialogs()), root() + u'/');
}

// Names that would lead out of the images root or deeper than one folder. A slash does not
// separate stored paths, so "../../etc" is reduced to itself and has to be refused as a name.
void TestImageFolder::nameThatIsNotOneFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("parent") << u"D:\\data\\.."_s;
    QTest::newRow("parent twice") << u"D:\\x\\..\\.."_s;
    QTest::newRow("dot") << u"D:\\data\\."_s;
    QTest::newRow("slash path") << u"../../etc"_s;
    QTest::newRow("absolute slash path") << u"/etc"_s;
    QTest::newRow("slash inside the name") << u"D:\\data\\a/b"_s;
}

void TestImageFolder::nameThatIsNotOneFolder()
{
    QFETCH(QString, stored);
    QVERIFY(!isSingleFolderName(reduceStoredImagePath(stored)));
    QCOMPARE(resolveImageFolder(stored, m_set, m_fake.dialogs()), QString());
    QCOMPARE(imageFolderToShow(stored, m_set, m_fake.dialogs()), QString());
    // The name is judged before the root: the images root is missing here, yet nobody is asked for
    // another.
    QVERIFY(m_fake.prompts.isEmpty());
    makeRoot();
    // Checked again with the root in place, where ".." would otherwise name the backup set's
    // folder itself.
    QCOMPARE(resolveImageFolder(stored, m_set, m_fake.dialogs()), QString());
}

QTEST_GUILESS_MAIN(TestImageFolder)
#include "tst_imagefolder.moc"
