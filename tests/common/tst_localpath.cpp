// File names as their bytes: a name that is not UTF-8 is listed, opened again by the same
// bytes, and shown with those bytes escaped.
#include "common/localpath.h"
#include "common/regularfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

// Checks that a file name's bytes survive the way into a QString and back, whether or not they are
// UTF-8, and that names from a folder listing open the files they stand for. The table behind
// names() tests the conversions alone, without touching the disc. The other two tests make entries
// through POSIX calls, which take the bytes as they are, and then look at them through
// files::regularFileNames. Both empty their folder themselves before QTemporaryDir goes out of
// scope.
bool writeAt(const QByteArray &path, QByteArrayView bytes)
{
    // O_EXCL refuses a name that is already there, so two test names that fell together would fail
    // here instead of overwriting each other.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A short write counts as a failure too, since the count must match exactly.
    const bool written = fd >= 0 && ::write(fd, bytes.data(), size_t(bytes.size())) == bytes.size();
    // The descriptor is closed before the write's result is looked at, so a failed write does not
    // leave it open.
    return fd >= 0 && ::close(fd) == 0 && written;
}

} // namespace

class TestLocalPath : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void listedAndOpened();
    void onlyRegularFiles();
};

void TestLocalPath::names_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ASCII") << QByteArray("c1.jpg") << u"c1.jpg"_s << true;
    QTest::newRow("Chinese in UTF-8") << QByteArray("c王芳.jpg") << u"c王芳.jpg"_s << true;
    // U+10080 is the surrogate pair D800 DC80 in UTF-16. The name is valid, so its low half must
    // not be shown as an escaped byte.
    QTest::newRow("outside the BMP, low half U+DC80")
        << QByteArray("c\xF0\x90\x82\x80.jpg") << u"c\U00010080.jpg"_s << true;
    QTest::newRow("two bytes that are no UTF-8") << QByteArray("c8\xFF\xFE.jpg") << u"c8\\xFF\\xFE.jpg"_s << false;
    QTest::newRow("the same bytes the other way") << QByteArray("c8\xFE\xFF.jpg") << u"c8\\xFE\\xFF.jpg"_s << false;
    QTest::newRow("GBK 王芳") << QByteArray("c\xCD\xF5\xB7\xBC.jpg") << u"c\\xCD\\xF5\\xB7\\xBC.jpg"_s << false;
    QTest::newRow("a sequence cut short") << QByteArray("c\xE7\x8E.jpg") << u"c\\xE7\\x8E.jpg"_s << false;
    QTest::newRow("cut short at the end") << QByteArray("c1.jpg\xE7") << u"c1.jpg\\xE7"_s << false;
    // C0 AF would decode to 2F, the slash, in a longer form than UTF-8 allows. Both bytes stay
    // escaped, so no path separator appears inside a name.
    QTest::newRow("an overlong slash") << QByteArray("c\xC0\xAF.jpg") << u"c\\xC0\\xAF.jpg"_s << false;
    // ED B3 BF would decode to U+DCFF, a lone surrogate, which UTF-8 forbids.
    QTest::newRow("an encoded surrogate") << QByteArray("c\xED\xB3\xBF.jpg") << u"c\\xED\\xB3\\xBF.jpg"_s << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("c\xF4\x90\x80\x80") << u"c\\xF4\\x90\\x80\\x80"_s << false;
    // Only the FF is escaped; the three bytes before it and the three after it still decode to
    // their characters.
    QTest::newRow("valid beside invalid") << QByteArray("\xE7\x8E\x8B\xFF\xE8\x8A\xB3") << u"王\\xFF芳"_s << false;
}

void TestLocalPath::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, valid);
    const QString name = files::decodeLocalName(bytes);
    QCOMPARE(files::encodeLocalPath(name), bytes);
    QCOMPARE(files::escapedName(name), shown);
    QCOMPARE(files::displayPath(u"/a/"_s + name), u"/a/"_s + shown);
    // fromUtf8 puts U+FFFD in place of bad bytes, so the two texts agree only in the rows marked
    // valid.
    QCOMPARE(name == QString::fromUtf8(bytes), valid);
    QVERIFY2(!name.contains(QChar::ReplacementCharacter), "no byte is lost to U+FFFD");
}

void TestLocalPath::listedAndOpened()
{
    QTemporaryDir temp;
    const QByteArray folder = QFile::encodeName(temp.path());
    // The first two names hold the same bytes in another order; a decoder that replaced bad bytes
    // would make them one name. Each file's content is its own name.
    const QList<QByteArray> names{"c8\xFF\xFE.jpg", "c8\xFE\xFF.jpg", "c\xCD\xF5.jpg", "c1.jpg"};
    for (const QByteArray &name : names)
        QVERIFY(writeAt(folder + '/' + name, name));
    QStringList listed = files::regularFileNames(temp.path());
    QCOMPARE(listed.size(), names.size());
    for (const QString &name : std::as_const(listed)) {
        // Every listed name opens, and reads the file of those very bytes.
        QFile file;
        QString reason;
        QVERIFY2(files::openRegularFile(file, temp.path() + u'/' + name, &reason), qPrintable(reason));
        // Because a file holds its own name, this shows that the right file was opened, not merely
        // some file.
        QCOMPARE(file.readAll(), files::encodeLocalPath(name));
        QVERIFY(files::isRegularFile(temp.path() + u'/' + name));
    }
    QVERIFY(files::regularFileNames(temp.filePath(u"absent"_s)).isEmpty());
    std::filesystem::remove_all(folder.toStdString()); // Qt cannot remove such names
}

void TestLocalPath::onlyRegularFiles()
{
    QTemporaryDir temp;
    const QByteArray folder = QFile::encodeName(temp.path());
    // One entry of each kind follows, with a byte that is no UTF-8 in each entry's name. The link
    // targets are relative, so they are looked up in the same folder.
    QVERIFY(writeAt(folder + "/file\xFF", "x"));
    QVERIFY(::mkdir(folder + "/folder\xFF", 0700) == 0);
    QVERIFY(::mkfifo(folder + "/fifo\xFF", 0600) == 0);
    QVERIFY(::symlink("file\xFF", folder + "/link\xFF") == 0);
    QVERIFY(::symlink("nothing", folder + "/dangling\xFF") == 0);
    QVERIFY(::symlink("folder\xFF", folder + "/folderlink\xFF") == 0);
    QStringList listed = files::regularFileNames(temp.path());
    listed.sort();
    // A link counts by what it leads to: the one to the file is listed, the ones to the folder and
    // to nothing are not. The list is sorted first, so the folder's own order does not matter.
    QCOMPARE(listed, (QStringList{files::decodeLocalName("file\xFF"), files::decodeLocalName("link\xFF")}));
    std::filesystem::remove_all(folder.toStdString());
}

QTEST_GUILESS_MAIN(TestLocalPath)
#include "tst_localpath.moc"
