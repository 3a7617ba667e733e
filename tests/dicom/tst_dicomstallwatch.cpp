// The stall watch on a real loopback TCP connection: a peer that sends
// nothing, one that passes a byte now and then, a steady slow flow, a watch
// at rest between exchanges, and a run that stops.

#include "dicom/stallwatch.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using zedirezov::dicom::StallWatch;

namespace {

// A connected pair of loopback sockets: ours and the peer's.
struct SocketPair
{
    int ours = -1;
    int theirs = -1;

    SocketPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        ours = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(ours, reinterpret_cast<sockaddr *>(&address), sizeof address);
        theirs = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~SocketPair()
    {
        ::close(ours);
        ::close(theirs);
    }
};

} // namespace

class TestStallWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void watch_data();
    void watch();
};

void TestStallWatch::watch_data()
{
    QTest::addColumn<int>("bytesPerStep"); // written every 100 ms, and read by the peer
    QTest::addColumn<int>("stepsPerByte"); // for a trickle: a byte every so many steps
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("trip"); // the text, or empty when it must not trip

    QTest::newRow("nothing moves") << 0 << 0 << true << false << u"1 秒内毫无数据往来"_s;
    QTest::newRow("a byte every 300 ms") << 1 << 3 << true << false << u"1 秒内传输不足 1024 字节/秒"_s;
    QTest::newRow("20 KB/s, slow but moving") << 2048 << 1 << true << false << QString();
    QTest::newRow("at rest between exchanges") << 0 << 0 << false << false << QString();
    QTest::newRow("the run stopped") << 2048 << 1 << true << true << u"已停止发送"_s;
}

void TestStallWatch::watch()
{
    QFETCH(int, bytesPerStep);
    QFETCH(int, stepsPerByte);
    QFETCH(bool, armed);
    QFETCH(bool, cancelled);
    QFETCH(QString, trip);

    SocketPair pair;
    const auto stop = std::make_shared<std::atomic<bool>>(cancelled);
    StallWatch watch(stop);
    watch.setSocket(pair.ours);
    std::atomic<bool> done = false;
    std::thread peer([&] { // reads all it gets, so that what we write is acknowledged
        char buffer[4096];
        while (::recv(pair.theirs, buffer, sizeof buffer, 0) > 0)
            ;
        done = true;
    });
    if (armed)
        watch.arm(1);
    QElapsedTimer clock;
    clock.start();
    const QByteArray data(bytesPerStep, 'x');
    for (int step = 0; clock.elapsed() < 2500 && !watch.tripped(); ++step) {
        if (bytesPerStep > 0 && step % stepsPerByte == 0)
            watch.wrote(::send(pair.ours, data.constData(), size_t(data.size()), MSG_NOSIGNAL));
        QThread::msleep(100);
    }
    const qint64 elapsed = clock.elapsed();
    ::shutdown(pair.theirs, SHUT_RDWR);
    peer.join();
    if (trip.isEmpty()) {
        QVERIFY(!watch.tripped());
        return;
    }
    QVERIFY(watch.tripped());
    QVERIFY2(watch.trippedText().contains(trip), qPrintable(watch.trippedText()));
    QVERIFY2(elapsed < (cancelled ? 500 : 1600), qPrintable(QString::number(elapsed)));
    // The socket was shut down: a blocked read or write on it would have ended.
    QVERIFY(::send(pair.ours, "x", 1, MSG_NOSIGNAL) < 0);
}

QTEST_GUILESS_MAIN(TestStallWatch)
#include "tst_dicomstallwatch.moc"
