// zedirezov-batch dicom --send against the peers a hospital meets, each a real
// server the test starts on a free port: Orthanc, dcmtk's dcmqrscp allowing
// one association, storescp taking Implicit VR Little Endian only (and
// answering no query), storescp stalling in each store, and a link that
// passes one byte every two seconds. Every object is stored where the peer
// takes one association; a stalled peer ends the run in about three timeouts.

#include "dcmtkpeer.h"
#include "orthancserver.h"
#include "throttlingproxy.h"

#include "../batch/batchrun.h"

#include "dicom/dcmtksetup.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

// The peers are installed by scripts/install-deps.sh; only a build run by hand without them skips.
#if ZEDIREZOV_REQUIRE_FIXTURES
#define PEER_ABSENT(reason) QFAIL(reason)
#else
#define PEER_ABSENT(reason) QSKIP(reason)
#endif

namespace {

enum class Peer { Orthanc, Dcmqrscp, Storescp };
// slow: 32 KB/s; crawling: the association, then a byte every 2 s; counted: as fast as it goes, the
// connections counted.
enum class Link { Direct, Crawling, Slow, Counted };

// Files the peer wrote into `folder` (and below), its own index left out.
int objectFilesIn(const QString &folder)
{
    int count = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString name = QFileInfo(it.next()).fileName();
        count += name != u"index.dat"_s && !name.endsWith(u".json"_s) && !name.endsWith(u".log"_s) ? 1 : 0;
    }
    return count;
}

} // namespace

class TestDicomPeers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void peers_data();
    void peers();
    void usage_data();
    void usage();
    void signalWhileSending();

private:
    QString m_demo;
};

void TestDicomPeers::initTestCase()
{
    zedirezov::dicom::initialise();
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
}

void TestDicomPeers::peers_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QStringList>("peerOptions"); // storescp's; dcmqrscp's associations and bytes per study
    QTest::addColumn<Link>("link");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("texts"); // on standard error
    QTest::addColumn<bool>("everyObject");  // the peer holds every object the run counts as stored

    const QStringList all{u"--all"_s};
    const QStringList one{u"--id"_s, u"1"_s};
    const QStringList stalled{u"不再应答"_s, u"the peer stopped answering"_s, u"0 objects stored"_s};
    // The demo set's damaged still and rows without a report: exit status 3 for the whole set.
    QTest::newRow("Orthanc, one association, verified")
        << Peer::Orthanc << QStringList() << Link::Direct
        << all + QStringList{u"--associations"_s, u"1"_s, u"--verify"_s} << 3
        << QStringList{u"0 not completely archived; 117 objects stored over 1 association; verified\n"_s} << true;
    QTest::newRow("dcmqrscp at MaxAssociations 1, verified")
        << Peer::Dcmqrscp << QStringList{u"1"_s, u"1024mb"_s} << Link::Direct << all + QStringList{u"--verify"_s} << 3
        << QStringList{u"local limit exceeded"_s, u"rejected-transient"_s,
                       u"0 not completely archived; 117 objects stored over 1 association (the PACS took no more "
                       "than 1 at once); verified\n"_s}
        << true;
    // dcmqrscp takes no JPEG and refuses an object over its study quota as out of resources (0xA700):
    // 300 kB hold the report but no still decoded.
    QTest::newRow("dcmqrscp short of room: fewer associations, the refusal named")
        << Peer::Dcmqrscp << QStringList{u"4"_s, u"300kb"_s} << Link::Direct << one << 1
        << QStringList{u"对方资源不足，拒收（状态 0xa700）；改用 3 个关联继续"_s,
                       u"not stored: 对方资源不足，拒收（状态 0xa700）"_s,
                       u"stored over 1 association (the PACS took no more than 1 at once)\n"_s}
        << true;
    QTest::newRow("Orthanc, never more than two associations at once")
        << Peer::Orthanc << QStringList() << Link::Counted << all + QStringList{u"--associations"_s, u"2"_s} << 3
        << QStringList{u"0 not completely archived; 117 objects stored over "_s} << true;
    QTest::newRow("storescp, Implicit VR Little Endian only: not verified")
        << Peer::Storescp << QStringList{u"+xi"_s} << Link::Direct << one + QStringList{u"--verify"_s} << 3
        << QStringList{u"warning: not verified: 对方不接受查询（C-FIND）"_s,
                       u"8 objects stored over 1 association; not verified\n"_s}
        << true;
    QTest::newRow("storescp sleeping in each store, four associations")
        << Peer::Storescp << QStringList{u"--fork"_s, u"--sleep-during"_s, u"60"_s} << Link::Direct
        << all + QStringList{u"--timeout"_s, u"3"_s} << 1 << stalled + QStringList{u"3 秒内毫无数据往来"_s} << false;
    QTest::newRow("storescp sleeping in each store, one association at a time")
        << Peer::Storescp << QStringList{u"--sleep-during"_s, u"60"_s} << Link::Direct
        << all + QStringList{u"--timeout"_s, u"3"_s} << 1 << stalled << false;
    QTest::newRow("a link passing one byte every two seconds")
        << Peer::Storescp << QStringList{u"--fork"_s} << Link::Crawling << all + QStringList{u"--timeout"_s, u"3"_s}
        << 1 << stalled + QStringList{u"对方不再应答：3 秒内"_s} << false; // too little moved, or nothing at all
    QTest::newRow("a slow link that moves: not cut off")
        << Peer::Storescp << QStringList{u"+xa"_s} << Link::Slow
        << QStringList{u"--id"_s, u"4"_s, u"--timeout"_s, u"1"_s} << 0
        << QStringList{u"patient 4 刘洋: 1 still, the report stored\n"_s} << true;
}

void TestDicomPeers::peers()
{
    QFETCH(Peer, peer);
    QFETCH(QStringList, peerOptions);
    QFETCH(Link, link);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, texts);
    QFETCH(bool, everyObject);

    QTemporaryDir folder;
    std::unique_ptr<OrthancServer> orthanc;
    DcmtkPeer dcmtk;
    QString problem;
    quint16 port = 0;
    QString aeTitle = u"ANY-SCP"_s;
    if (peer == Peer::Orthanc) {
        if (OrthancServer::program().isEmpty())
            PEER_ABSENT("Orthanc is not installed");
        // Orthanc answers C-FIND only from the modalities it knows, unless told to answer any.
        orthanc = std::make_unique<OrthancServer>(folder.path(), QJsonObject{{u"DicomAlwaysAllowFind"_s, true}});
        if (!orthanc->start(&problem))
            PEER_ABSENT(qPrintable(problem));
        port = orthanc->dicomPort();
        aeTitle = orthanc->aeTitle();
    } else {
        const bool started = peer == Peer::Dcmqrscp
            ? dcmtk.startDcmqrscp(folder.path(), peerOptions.at(0).toInt(), &problem, {}, peerOptions.at(1))
            : dcmtk.startStorescp(folder.path(), peerOptions, &problem);
        if (!started)
            PEER_ABSENT(qPrintable(problem));
        port = dcmtk.port();
        aeTitle = peer == Peer::Dcmqrscp ? u"DCMQRSCP"_s : aeTitle;
    }
    // Crawling, the association and the C-ECHO pass; what follows crawls.
    const std::unique_ptr<ThrottlingProxy> proxy = link == Link::Crawling
        ? std::make_unique<ThrottlingProxy>(port, 4096, 1, 2000)
        : link == Link::Slow    ? std::make_unique<ThrottlingProxy>(port, 0, 3200, 100)
        : link == Link::Counted ? std::make_unique<ThrottlingProxy>(port, std::numeric_limits<qint64>::max(), 0, 0)
                                : nullptr;
    if (proxy) {
        QVERIFY(proxy->port() != 0);
        port = proxy->port();
    }

    const int timeout = args.contains(u"--timeout"_s) ? args.at(args.indexOf(u"--timeout"_s) + 1).toInt() : 30;
    QElapsedTimer clock;
    clock.start();
    const BatchRun run = runBatchCommand(
        QStringList{u"--backup-set"_s, m_demo, u"dicom"_s} + args
        + QStringList{u"--send"_s, u"127.0.0.1:%1"_s.arg(port), u"--called-aet"_s, aeTitle});
    const qint64 elapsed = clock.elapsed();
    const QString context = run.err.right(1500) + u"\npeer:\n"_s + dcmtk.log().right(1500);
    QVERIFY2(run.status == status, qPrintable(u"status %1\n"_s.arg(run.status) + context));
    for (const QString &text : texts)
        QVERIFY2(run.err.contains(text), qPrintable(text + u" not in:\n"_s + context));
    if (link == Link::Counted) {
        const int most = args.at(args.indexOf(u"--associations"_s) + 1).toInt();
        QVERIFY2(proxy->mostConnections() <= most, qPrintable(QString::number(proxy->mostConnections())));
    }
    // Each still takes 2.5 s at 32 KB/s, more than the timeout, and moves all the while.
    if (link == Link::Slow)
        QVERIFY2(elapsed > 2 * timeout * 1000, qPrintable(QString::number(elapsed)));
    if (texts.contains(u"the peer stopped answering"_s)) {
        // Stalled: about three timeouts at most, beside preparing the demo set's reports.
        QVERIFY2(elapsed < 3 * timeout * 1000 + 4000, qPrintable(QString::number(elapsed)));
        QVERIFY(run.out.isEmpty());
    }
    if (everyObject) {
        const int stored = int(run.out.count(u'\n'));
        QVERIFY(stored > 0);
        const int held = peer == Peer::Orthanc
            ? orthanc->get(u"/statistics"_s).object().value(u"CountInstances"_s).toInt()
            : objectFilesIn(peer == Peer::Dcmqrscp ? folder.filePath(u"storage"_s) : folder.path());
        QCOMPARE(held, stored);
    }
}

void TestDicomPeers::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("text");
    QTest::newRow("no associations") << QStringList{u"--send"_s, u"127.0.0.1:1"_s, u"--associations"_s, u"0"_s}
                                     << u"--associations needs a whole number from 1 to 64, not 0"_s;
    QTest::newRow("timeout not a number") << QStringList{u"--send"_s, u"127.0.0.1:1"_s, u"--timeout"_s, u"soon"_s}
                                          << u"--timeout needs a whole number from 1 to 86400, not soon"_s;
    QTest::newRow("verify without --send") << QStringList{u"--out"_s, u"/tmp"_s, u"--verify"_s}
                                           << u"--associations, --timeout and --verify go with --send"_s;
}

void TestDicomPeers::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    const BatchRun run = runBatchCommand(QStringList{u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s} + args);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(text), qPrintable(run.err));
}

// SIGTERM while an object is on its way (the peer sleeps in each store): the
// run's temporary folder, with the object's file in it, goes with the run.
void TestDicomPeers::signalWhileSending()
{
    QTemporaryDir folder;
    DcmtkPeer storescp;
    QString problem;
    if (!storescp.startStorescp(folder.path(), {u"--sleep-during"_s, u"30"_s}, &problem))
        PEER_ABSENT(qPrintable(problem));
    const QString temporary = folder.filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(temporary));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, temporary);
    // Qt's runtime folder, made under the temporary folder where none is set, is none of the run's.
    const QString runtime = folder.filePath(u"runtime"_s);
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(ZEDIREZOV_BATCH_PROGRAM),
              {u"--backup-set"_s, m_demo, u"dicom"_s, u"--id"_s, u"1"_s, u"--send"_s,
               u"127.0.0.1:%1"_s.arg(storescp.port()), u"--called-aet"_s, u"ANY-SCP"_s});
    QVERIFY(run.waitForStarted());
    // The first object's file is written and on its way once the peer holds it.
    const auto objectOnItsWay = [&] {
        for (QDirIterator it(temporary, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            if (it.next().endsWith(u".dcm"_s))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(objectOnItsWay(), 20000);
    ::kill(pid_t(run.processId()), SIGTERM);
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QCOMPARE(run.exitCode(), int(SIGTERM));
    QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestDicomPeers)
#include "tst_dicompeers.moc"
