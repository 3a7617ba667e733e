/*
 * Tests the list widget that shows a folder's clips and opens the selected one through the
 * desktop. Each test fills folders under a fresh temporary directory, gives one to the list and
 * checks what is shown or selected. While a test runs, file URLs go to a recording object instead
 * of a player, so playing is judged by the URLs recorded there. The recorder is emptied and
 * registered before each test and unregistered after it.
 */
#include "media/widgets/cliplist.h"

#include "mediatestfiles.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov::mediawidgets;
using namespace zedirezov::testing;

// Catches what would go to the desktop's default program.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices finds this slot by the name "open" given in init() and passes it the URL,
    // so a rename has to be made in both places.
    void open(const QUrl &url) { urls << url; }
};

class TestClipList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsOnWorkingFolder();
    void listsClipsInOrder();
    void twoColumnsDownThenAcross();
    void sameFolderKeepsSelection();
    void playWithNothingSelected();
    void playOpensTheSelectedFile_data();
    void playOpensTheSelectedFile();
    void playRemovedFileDoesNothing();
    void doubleClickStartsNothing();

private:
    QString folderWith(const QString &name, const QStringList &files);
    void select(ClipList &list, const QString &name);

    // Replacing the pointer in init() deletes the previous test's directory, so the tests can
    // reuse a folder name such as "A" without finding old files.
    std::unique_ptr<QTemporaryDir> m_temp;
    UrlCatcher m_catcher;
};

// Runs before each test function, and for a data-driven one before each row, so the count of URLs
// starts from zero there too.
void TestClipList::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    m_catcher.urls.clear();
    QDesktopServices::setUrlHandler(u"file"_s, &m_catcher, "open");
}

void TestClipList::cleanup()
{
    QDesktopServices::unsetUrlHandler(u"file"_s);
}

QString TestClipList::folderWith(const QString &name, const QStringList &files)
{
    const QString folder = m_temp->filePath(name);
    QDir().mkpath(folder);
    for (const QString &file : files)
        writeBytes(folder + u'/' + file, aviBytes());
    return folder;
}

// Matches the whole name literally, so the characters * or $ in a name have no special meaning.
// QCOMPARE returns unless exactly one item matches, which keeps first() from being called on an
// empty list.
void TestClipList::select(ClipList &list, const QString &name)
{
    const QList<QListWidgetItem *> items = list.findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    items.first()->setSelected(true);
}

void TestClipList::startsOnWorkingFolder()
{
    const QString folder = folderWith(u"cwd"_s, {u"start.avi"_s});
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    ClipList list;
    // The old working folder is restored before the first check, because a failing check returns
    // at once and would leave the later tests in the wrong folder.
    QDir::setCurrent(previous);
    QCOMPARE(list.objectName(), u"FilmLIst"_s);
    QCOMPARE(list.folder(), folder);
    QCOMPARE(list.count(), 1);
}

void TestClipList::listsClipsInOrder()
{
    ClipList list;
    // Every file gets the same AVI bytes, so c1.jpg can only be left out by its name. B.AVI
    // between a.avi and c.avi shows that the order ignores case; by character code it would come
    // first.
    list.setFolder(folderWith(u"A"_s, {u"c.avi"_s, u"B.AVI"_s, u"a.avi"_s, u".hidden.avi"_s, u"c1.jpg"_s}));
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.item(i)->text();
    QCOMPARE(shown, (QStringList{u"a.avi"_s, u"B.AVI"_s, u"c.avi"_s}));
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(list.selectedItems().isEmpty());
    QVERIFY(!list.item(0)->icon().isNull() || QIcon::themeName().isEmpty());
}

void TestClipList::twoColumnsDownThenAcross()
{
    ClipList list;
    list.resize(466, 80);
    QStringList files;
    // Two digits, clip00 to clip11, keep name order equal to number order; unpadded, clip10 could
    // sort before clip2.
    for (int i = 0; i < 12; ++i)
        files << u"clip%1.avi"_s.arg(i, 2, 10, QChar(u'0'));
    list.setFolder(folderWith(u"many"_s, files));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.flow(), QListView::TopToBottom);
    QVERIFY(list.isWrapping());
    QCOMPARE(list.viewMode(), QListView::ListMode);
    const QRect first = list.visualItemRect(list.item(0));
    const QRect second = list.visualItemRect(list.item(1));
    QCOMPARE(first.height(), 18);
    QCOMPARE(second.left(), first.left()); // down the first column
    QCOMPARE(second.top(), first.top() + 18);
    // Taken from the viewport, since a frame or scroll bar lessens the 80 pixels. A viewport 78
    // high gives 78 / 18 = 4 rows, so item 4 would head the second column.
    const int perColumn = list.viewport()->height() / 18;
    const QRect across = list.visualItemRect(list.item(perColumn));
    QCOMPARE(across.top(), first.top()); // then the second column
    QCOMPARE(across.left() - first.left(), list.viewport()->width() / 2);
}

void TestClipList::sameFolderKeepsSelection()
{
    ClipList list;
    const QString a = folderWith(u"A"_s, {u"a.avi"_s, u"b.avi"_s});
    const QString b = folderWith(u"B"_s, {u"x.avi"_s});
    list.setFolder(a);
    select(list, u"b.avi"_s);
    list.setFolder(a + u'/'); // the same folder, written another way
    QCOMPARE(list.selectedClip(), a + u"/b.avi"_s);
    // A different folder replaces the items: one clip is left, not three, and the selection is
    // gone.
    list.setFolder(b);
    QVERIFY(list.selectedItems().isEmpty());
    QCOMPARE(list.count(), 1);
}

void TestClipList::playWithNothingSelected()
{
    ClipList list;
    list.setFolder(folderWith(u"A"_s, {u"a.avi"_s}));
    list.playSelected();
    QVERIFY(m_catcher.urls.isEmpty());
}

void TestClipList::playOpensTheSelectedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"a.avi"_s;
    // A shell would act on these characters; the name must arrive unchanged as one local file.
    QTest::newRow("quotes, spaces, ; and $(...)") << u"it's \"x\" ; $(touch pwned) `id`.avi"_s;
    // A bare % starts an escape in a URL, so the name survives only if it is encoded on the way
    // in.
    QTest::newRow("Chinese and percent") << u"动态 100%.AVI"_s;
}

void TestClipList::playOpensTheSelectedFile()
{
    QFETCH(QString, name);
    ClipList list;
    const QString folder = folderWith(u"A"_s, {name});
    list.setFolder(folder);
    select(list, name);
    list.playSelected();
    QCOMPARE(m_catcher.urls.size(), 1);
    QVERIFY(m_catcher.urls.first().isLocalFile());
    QCOMPARE(m_catcher.urls.first().toLocalFile(), folder + u'/' + name);
}

void TestClipList::playRemovedFileDoesNothing()
{
    ClipList list;
    const QString folder = folderWith(u"A"_s, {u"a.avi"_s});
    list.setFolder(folder);
    select(list, u"a.avi"_s);
    // Removed after it was selected, so that playSelected() is called for a clip whose file has
    // gone.
    QVERIFY(QFile::remove(folder + u"/a.avi"_s));
    list.playSelected();
    QVERIFY(m_catcher.urls.isEmpty());
}

void TestClipList::doubleClickStartsNothing()
{
    ClipList list;
    list.resize(466, 80);
    list.setFolder(folderWith(u"A"_s, {u"a.avi"_s}));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QPoint at = list.visualItemRect(list.item(0)).center();
    // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    // The selected item proves that the clicks landed on the clip; otherwise clicks that missed
    // would also leave the URLs empty.
    QCOMPARE(list.selectedItems().size(), 1);
    QVERIFY(m_catcher.urls.isEmpty());
}

QTEST_MAIN(TestClipList)
#include "tst_cliplist.moc"
