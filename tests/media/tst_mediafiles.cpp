/*
 * Checks how stills and clips are picked from a patient's folder and how stills are decoded, with
 * real files in temporary folders. The listing tests mix wanted names with near misses, folders
 * and pipes, then compare the exact order. The decoding tests cover full and thumbnail size and
 * the errors that come back as text beside a null image. File names that are not UTF-8 are
 * followed all the way from the listing to the message shown.
 */
#include "media/mediafiles.h"
#include "media/stilldecoder.h"

#include "common/localpath.h"

#include "mediatestfiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::media;
using namespace zedirezov::testing;

class TestMediaFiles : public QObject
{
    Q_OBJECT

private slots:
    void stills();
    void stillsNotUtf8();
    void stillsOfMissingFolder();
    void clips();
    void zoomPictureArea_data();
    void zoomPictureArea();
    void decodeScaled();
    void decodeFailures_data();
    void decodeFailures();
};

void TestMediaFiles::stills()
{
    QTemporaryDir temp;
    const QString dir = temp.path();
    // Only names that begin with c in either case and end in .jpg are wanted. Among the rest are
    // reports, a .jpeg, a backup copy and a hidden file.
    for (const char *name : {"c002.jpg", "C003.JPG", "c001.jpg", "cB.Jpg", "ca.jpg", "rpt1.jpg", "rpt6.jpg", "001.jpg",
                             "d1.jpg", "c1.jpeg", "c1.jpg.bak", ".c5.jpg"})
        QVERIFY(writeJpeg(dir + u'/' + QString::fromLatin1(name), Qt::blue));
    QVERIFY(QDir(dir).mkdir(u"c2.jpg"_s));                                           // a folder is never a still
    QVERIFY(::mkfifo(QFile::encodeName(dir + u"/c4.jpg"_s).constData(), 0600) == 0); // would block a reader

    QStringList want;
    // The order ignores case: C003 follows c002 and cB follows ca, where plain byte order would
    // put C003 first.
    for (const char *name : {"c001.jpg", "c002.jpg", "C003.JPG", "ca.jpg", "cB.Jpg"})
        want << dir + u'/' + QString::fromLatin1(name);
    QCOMPARE(listStills(dir), want);
}

// Stills copied from a disc written in another code page: their names are no UTF-8, yet
// each is listed, read by its own bytes and named with those bytes escaped.
void TestMediaFiles::stillsNotUtf8()
{
    QTemporaryDir temp;
    const QString dir = temp.path();
    const QList<QByteArray> names{"c8\xFF\xFE.jpg", "C8\xFE\xFF.JPG", "c\xCD\xF5\xB7\xBC.jpg", "c1.jpg"};
    // Goes with names by index, so each decoded picture tells which file it was really read from.
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::black};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QVERIFY(writeJpeg(dir + u"/new.jpg"_s, colours.at(i)));
        // The picture is written under a plain name and then renamed with raw bytes, since these
        // names are not valid in the encoding Qt writes file names in.
        QVERIFY(::rename(QFile::encodeName(dir + u"/new.jpg"_s), QFile::encodeName(dir) + '/' + names.at(i)) == 0);
    }
    QVERIFY(::mkfifo(QFile::encodeName(dir) + "/c9\xFF.jpg", 0600) == 0); // never a still, whatever its name
    const QStringList stills = listStills(dir);
    QCOMPARE(stills.size(), names.size());
    QStringList shown;
    for (const QString &still : stills) {
        // Turns the listed path back into its bytes and cuts off the folder and the slash, which
        // gives the index into names.
        const qsizetype i = names.indexOf(files::encodeLocalPath(still).mid(QFile::encodeName(dir).size() + 1));
        QVERIFY2(i >= 0, qPrintable(files::displayPath(still)));
        const DecodedStill full = decodeStill(still);
        QVERIFY2(full.error.isEmpty(), qPrintable(full.error));
        // Only the first file is red. Its near twin, with the two bytes swapped and a capital C,
        // is green, so mixing them up fails here. JPEG changes colours slightly, hence a threshold
        // instead of an exact value.
        QCOMPARE(full.image.pixelColor(300, 200).red() > 200, colours.at(i) == Qt::red);
        QCOMPARE(decodeStillScaled(still, {106, 80}).image.size(), QSize(106, 80));
        shown << files::displayPath(still).mid(dir.size() + 1);
    }
    // In name order without regard to case, each escaped byte after the text.
    QCOMPARE(shown,
             (QStringList{u"c1.jpg"_s, u"C8\\xFE\\xFF.JPG"_s, u"c8\\xFF\\xFE.jpg"_s, u"c\\xCD\\xF5\\xB7\\xBC.jpg"_s}));
    // Index 2 in the sorted list is the red picture's file.
    const QString text = unreadableStillText(stills.at(2), u"Unsupported image format"_s);
    QVERIFY2(text.contains(u"c8\\xFF\\xFE.jpg"_s), qPrintable(text));
    std::filesystem::remove_all(QFile::encodeName(dir).toStdString()); // Qt cannot remove such names
}

void TestMediaFiles::stillsOfMissingFolder()
{
    QTemporaryDir temp;
    QVERIFY(listStills(temp.filePath(u"absent"_s)).isEmpty());
    // An empty QDir path means the current folder, so an empty name has to be caught and not list
    // whatever lies there.
    QVERIFY(listStills(QString()).isEmpty());
    QVERIFY(listClips(temp.filePath(u"absent"_s)).isEmpty());
}

void TestMediaFiles::clips()
{
    QTemporaryDir temp;
    const QString dir = temp.path();
    // Unlike stills, clips may have any visible name that ends in .avi, also with spaces and shell
    // characters.
    for (const char *name : {"c.avi", "B.AVI", "a.avi", "可 疑;$(x).avi", ".hidden.avi", "c1.jpg", "x.avi.txt"})
        QVERIFY(writeBytes(dir + u'/' + QString::fromUtf8(name), aviBytes()));
    QVERIFY(QDir(dir).mkdir(u"folder.avi"_s));
    // Clips come back as bare names, stills as full paths.
    QCOMPARE(listClips(dir), (QStringList{u"a.avi"_s, u"B.AVI"_s, u"c.avi"_s, u"可 疑;$(x).avi"_s}));
}

// The expected areas follow one rule. Up to 4:3 the width is the outer width less 20 and the
// height three quarters of it; wider than that, the height is the outer height less 20 and the
// width four thirds of it. Half the space left over, less 5 across and 10 down, gives the corner.
// For 502 x 407: 482 wide, 361 high, x = 20 / 2 - 5 = 5, y = 46 / 2 - 10 = 13.
void TestMediaFiles::zoomPictureArea_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("area");
    QTest::newRow("initial 502 x 407") << QSize(502, 407) << QRect(5, 13, 482, 361);
    // The height rule would give 393 x 295 here. The top edge is negative because 15 / 2 is cut to
    // 7 before 10 is taken off.
    QTest::newRow("exactly 4:3 takes the width rule") << QSize(420, 315) << QRect(5, -3, 400, 300);
    QTest::newRow("taller than 4:3") << QSize(300, 400) << QRect(5, 85, 280, 210);
    QTest::newRow("wider than 4:3") << QSize(800, 400) << QRect(142, 0, 506, 380);
    QTest::newRow("1280 x 720") << QSize(1280, 720) << QRect(168, 0, 933, 700);
    // A side of 20 or less leaves an empty area and not a negative size.
    QTest::newRow("narrower than 20") << QSize(10, 400) << QRect(0, 190, 0, 0);
    QTest::newRow("lower than 20") << QSize(400, 12) << QRect(195, -4, 0, 0);
    QTest::newRow("remainders dropped") << QSize(421, 316) << QRect(5, -2, 401, 300);
}

void TestMediaFiles::zoomPictureArea()
{
    QFETCH(QSize, outer);
    QFETCH(QRect, area);
    // Qualified because the test method of the same name hides the function.
    QCOMPARE(media::zoomPictureArea(outer.width(), outer.height()), area);
}

void TestMediaFiles::decodeScaled()
{
    QTemporaryDir temp;
    const QString path = temp.filePath(u"c1.jpg"_s);
    QVERIFY(writeJpeg(path, Qt::blue, {1024, 768}));
    const DecodedStill small = decodeStillScaled(path, {106, 80});
    QVERIFY(small.error.isEmpty());
    QCOMPARE(small.image.size(), QSize(106, 80));
    const DecodedStill full = decodeStill(path);
    QCOMPARE(full.image.size(), QSize(1024, 768));
    // Stretched, whatever the proportions: a 2:1 still fills the thumbnail.
    QVERIFY(writeJpeg(path, Qt::blue, {400, 200}));
    QCOMPARE(decodeStillScaled(path, {106, 80}).image.size(), QSize(106, 80));
}

void TestMediaFiles::decodeFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // in the words the report's pictures are told in too; empty: any
    QTest::newRow("not a picture") << QByteArray("this is no JPEG picture\n") << u"不是能识别的图片格式"_s;
    QTest::newRow("cut after the header") << damagedJpegBytes() << QString();
    QTest::newRow("empty file") << QByteArray() << u"文件是空的"_s;
    // The size has to be refused from the header: at 4 bytes a pixel this picture would need 14.4
    // GB.
    QTest::newRow("header claims 60000 x 60000")
        << hugeJpegBytes() << u"图片尺寸过大（60000 × 60000 像素），超过 256 MB 的解码上限"_s;
    QTest::newRow("a fifo") << QByteArray("<fifo>") << QString();
    // The link leads to a device and not to a regular file, so looking at the name alone would not
    // be enough.
    QTest::newRow("a link to /dev/zero") << QByteArray("<device>") << QString();
}

void TestMediaFiles::decodeFailures()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir temp;
    const QString path = temp.filePath(u"c9.jpg"_s);
    if (bytes == "<fifo>") // no writer ever comes: reading it would wait for ever
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (bytes == "<device>") // reading it would never end
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    else
        QVERIFY(writeBytes(path, bytes));
    QElapsedTimer timer;
    timer.start();
    // Both ways of decoding have to fail alike, with no image and a reason.
    for (const DecodedStill &still : {decodeStillScaled(path, {106, 80}), decodeStill(path)}) {
        QVERIFY(still.image.isNull());
        QVERIFY2(!still.error.isEmpty(), "the reader's reason is kept for the error box");
    }
    // Covers both calls together, so a refusal that first reads or allocates a great deal fails as
    // well.
    QVERIFY(timer.elapsed() < 2000);
    QFETCH(QString, reason);
    if (!reason.isEmpty())
        QCOMPARE(decodeStill(path).error, reason);
    const QString text = unreadableStillText(path, u"Unsupported image format"_s);
    QVERIFY(text.contains(QDir::toNativeSeparators(path)));
    // The reason passed in is shown beside the path, whatever the decoder itself said about this
    // file.
    QVERIFY(text.contains(u"Unsupported image format"_s));
}

QTEST_GUILESS_MAIN(TestMediaFiles)
#include "tst_mediafiles.moc"
