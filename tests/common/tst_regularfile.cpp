// Only regular files of the backup set are read: a fifo, a device or a socket
// named like one of its files is refused at once, never opened for reading.
#include "common/regularfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

// Makes `kind` at `path`: a regular file, a folder, a fifo, a socket, links.
bool make(const QString &kind, const QString &path, const QString &folder)
{
    // The POSIX calls below need the path as bytes in the encoding of the file system.
    const QByteArray p = QFile::encodeName(path);
    if (kind == u"file" || kind == u"empty file") {
        QFile file(path);
        // Writing "" returns 0 and an error -1, so >= 0 accepts the empty file. The bytes reach
        // the disc when `file` is destroyed on return.
        return file.open(QIODevice::WriteOnly) && file.write(kind == u"file" ? "bytes" : "") >= 0;
    }
    if (kind == u"folder")
        return ::mkdir(p.constData(), 0700) == 0;
    if (kind == u"fifo")
        return ::mkfifo(p.constData(), 0600) == 0;
    if (kind == u"socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The structure starts zeroed, so the path copied in without its end mark is still
        // terminated. The length check keeps at least one byte free for that.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || p.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        // Closing the descriptor leaves the socket's file in the folder, and that file is what the
        // test needs.
        return bound;
    }
    if (kind == u"link to device")
        return QFile::link(u"/dev/zero"_s, path);
    // Nothing makes "nothing", so the link leads nowhere.
    if (kind == u"dangling link")
        return QFile::link(folder + u"/nothing"_s, path);
    // The target is made in the same temporary folder and so goes away with it.
    if (kind == u"link to fifo")
        return make(u"fifo"_s, folder + u"/target"_s, folder) && QFile::link(folder + u"/target"_s, path);
    if (kind == u"link to file")
        return make(u"file"_s, folder + u"/target"_s, folder) && QFile::link(folder + u"/target"_s, path);
    // "missing" succeeds by making nothing. An unknown kind gives false, so a mistyped row fails
    // at once instead of passing as a missing file.
    return kind == u"missing";
}

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void readWithLimit();
};

void TestRegularFile::kinds_data()
{
    // `regular` is expected from both the check and the opening. `reason` is empty exactly in the
    // rows where it is true.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("regular");
    QTest::addColumn<QString>("reason");
    QTest::newRow("regular file") << u"file"_s << true << QString();
    QTest::newRow("empty file") << u"empty file"_s << true << QString();
    QTest::newRow("link to a file") << u"link to file"_s << true << QString();
    QTest::newRow("missing") << u"missing"_s << false << u"不存在"_s;
    QTest::newRow("folder") << u"folder"_s << false << u"是文件夹，不是文件"_s;
    QTest::newRow("fifo") << u"fifo"_s << false << u"是管道，不是普通文件"_s;
    // Links are followed: the reason speaks of the target, and a dangling link counts as missing.
    QTest::newRow("link to a fifo") << u"link to fifo"_s << false << u"是管道，不是普通文件"_s;
    QTest::newRow("socket") << u"socket"_s << false << u"是套接字，不是普通文件"_s;
    QTest::newRow("link to /dev/zero") << u"link to device"_s << false << u"是设备，不是普通文件"_s;
    QTest::newRow("dangling link") << u"dangling link"_s << false << u"不存在"_s;
}

void TestRegularFile::kinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, regular);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dir.fy"_s);
    QVERIFY(make(kind, path, dir.path()));
    QCOMPARE(files::isRegularFile(path), regular);
    // The check and the opening must give the same reason, so this text is compared with both.
    QCOMPARE(files::notRegularReason(path), reason);
    // No writer ever comes to the fifo: opening it for reading must not wait.
    QElapsedTimer clock;
    clock.start();
    QFile file;
    // It starts empty and has to stay so for a regular file, whose expected reason is empty.
    QString why;
    QCOMPARE(files::openRegularFile(file, path, &why), regular);
    QCOMPARE(why, reason);
    QCOMPARE(file.isOpen(), regular);
    // An open that blocks for good does not come this far; this line catches one that gives up
    // after a wait.
    QVERIFY(clock.elapsed() < 2000);
    if (regular)
        QCOMPARE(file.readAll(), kind == u"empty file" ? QByteArray() : QByteArray("bytes"));
}

void TestRegularFile::readWithLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a4p1.fr3"_s);
    QVERIFY(make(u"file"_s, path, dir.path()));
    QByteArray bytes;
    QString reason;
    // The limit is inclusive: the file holds the five bytes of "bytes", so 5 is enough. With 4 it
    // is refused, and the reason gives the real size.
    QVERIFY(files::readRegularFile(path, 5, &bytes, &reason));
    QCOMPARE(bytes, QByteArray("bytes"));
    QVERIFY(!files::readRegularFile(path, 4, &bytes, &reason));
    QCOMPARE(reason, u"太大（5 字节）"_s);
    // /dev/zero has no end and could fill the megabyte allowed. It has to be refused for its kind,
    // not for its size.
    QVERIFY(!files::readRegularFile(u"/dev/zero"_s, 1 << 20, &bytes, &reason));
    QCOMPARE(reason, u"是设备，不是普通文件"_s);
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
