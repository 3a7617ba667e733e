// Which file system a folder lies on, from the mount table: the longest mount point that
// holds it, the last mounted there, its escapes read.
#include "common/mounttable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

// Looks up paths in a made-up mount table and compares the file system type found, then asks about
// a temporary folder on the running machine. The table has the layout of /proc/self/mounts:
// device, mount point, type, options and two numbers. Its order matters, as /mnt/share stands in
// it twice.
const QByteArray kMounts = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                           "proc /proc proc rw,nosuid 0 0\n"
                           "/dev/sdb1 /media/usb vfat rw,uid=1000,utf8 0 0\n"
                           "/dev/sdb2 /media/usb/inner ext4 rw 0 0\n"
                           "/dev/sdc1 /media/usb2 exfat rw 0 0\n"
                           "/dev/sdd1 /media/my\\040disc ntfs3 rw 0 0\n"
                           "/dev/sde1 /media/win fuseblk rw,user_id=0,allow_other 0 0\n"
                           "//server/share /mnt/share cifs rw,vers=3.0 0 0\n"
                           "tmpfs /mnt/share tmpfs rw 0 0\n"
                           "/dev/sdf1 /media/王芳 msdos rw 0 0\n"
                           "fusefat /tmp/fat fuse.fusefat rw,nosuid,nodev 0 0\n";

} // namespace

class TestMountTable : public QObject
{
    Q_OBJECT

private slots:
    void typeOf_data();
    void typeOf();
    void thisMachine();
};

void TestMountTable::typeOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::newRow("the root") << u"/"_s << u"ext4"_s;
    QTest::newRow("below the root") << u"/home/user"_s << u"ext4"_s;
    QTest::newRow("a stick") << u"/media/usb"_s << u"vfat"_s;
    QTest::newRow("a folder on the stick") << u"/media/usb/报告"_s << u"vfat"_s;
    // Three mount points hold this path: /, /media/usb and /media/usb/inner. The longest gives
    // ext4, not the stick's vfat.
    QTest::newRow("a disc mounted on the stick") << u"/media/usb/inner/x"_s << u"ext4"_s;
    // /media/usb is a prefix of this path as text but not one of its parent folders, so a match
    // has to end at a slash.
    QTest::newRow("a name that begins alike") << u"/media/usb2/x"_s << u"exfat"_s;
    // The table writes a blank as \040, its octal code, and the path asked for has the plain
    // blank.
    QTest::newRow("a blank in the mount point") << u"/media/my disc/x"_s << u"ntfs3"_s;
    QTest::newRow("NTFS through FUSE") << u"/media/win"_s << u"fuseblk"_s;
    QTest::newRow("the last mount at a point") << u"/mnt/share/a"_s << u"tmpfs"_s;
    QTest::newRow("a Chinese mount point") << u"/media/王芳/a"_s << u"msdos"_s;
    QTest::newRow("FAT through FUSE") << u"/tmp/fat/x"_s << u"fuse.fusefat"_s;
    // No mount point can hold a path that does not begin at the root, so the type is empty.
    QTest::newRow("a relative path") << u"media/usb"_s << QString();
}

void TestMountTable::typeOf()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QCOMPARE(files::fileSystemTypeIn(path, kMounts), type);
}

// This machine's own table: the test's folder is no FAT stick (where it is, the test says so).
void TestMountTable::thisMachine()
{
    QTemporaryDir dir;
    // Without this table there is nothing to look the folder up in, so the test is skipped.
    if (!QFile::exists(u"/proc/self/mounts"_s))
        QSKIP("no mount table here");
    QVERIFY(!files::holdsOnlyPortableNames(dir.path()));
    // A folder that has not been made yet must get an answer too, as for a target still to be
    // created.
    QVERIFY(!files::holdsOnlyPortableNames(dir.filePath(u"not/yet/made"_s)));
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"
