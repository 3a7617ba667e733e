// Clips transcoded to MP4 for a browser, checked by ffprobe, by the MP4's own box layout and by
// Chromium and Firefox playing them from file://.

#include "../support/sanitizer.h"
#include "cliptestfiles.h"
#include "../discimage/stoppedrun.h"
#include "media/cliptranscoder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace zedirezov;

namespace {

// playsInBrowser() looks for package.json in this folder to decide whether to skip, then hands the
// same path to the script as an argument.
const QString kPuppeteer = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tests/report/print/node_modules/puppeteer-core");
const QString kPlayScript = QStringLiteral(ZEDIREZOV_SOURCE_DIR "/tests/media/playclip.mjs");

// With -count_frames ffprobe decodes the whole stream, so nb_read_frames is what really decodes
// and not what the header claims. Output that is no JSON comes back as an empty object, so a
// failed run shows up in the caller as a codec name that does not match.
QJsonObject probe(const QString &file)
{
    QProcess ffprobe;
    ffprobe.start(
        u"ffprobe"_s,
        {u"-v"_s, u"error"_s, u"-count_frames"_s, u"-show_streams"_s, u"-show_format"_s, u"-of"_s, u"json"_s, file});
    ffprobe.waitForFinished(60000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The MP4's top-level boxes in file order ("ftyp", "moov", "free", "mdat").
QStringList topLevelBoxes(const QString &file)
{
    QFile mp4(file);
    QStringList boxes;
    if (!mp4.open(QIODevice::ReadOnly))
        return boxes;
    while (!mp4.atEnd()) {
        // Eight bytes hold the 32-bit size and the type; the next eight matter only when that size
        // is 1, which means a 64-bit size follows. A small last box may leave fewer than 16 bytes
        // to read, so 8 are enough to go on.
        const QByteArray header = mp4.read(16);
        if (header.size() < 8)
            break;
        quint64 size = qFromBigEndian<quint32>(header.constData());
        if (size == 1 && header.size() == 16)
            size = qFromBigEndian<quint64>(header.constData() + 8);
        boxes.append(QString::fromLatin1(header.mid(4, 4)));
        // A box's size counts its own header, so the step starts from where the header began:
        // after reading 16 bytes at offset 0, a 32-byte box leads to 16 - 16 + 32 = 32. A size
        // below 8 cannot be stepped over, among them 0 for a box that runs to the end of the file;
        // its name is already in the list when the walk ends.
        if (size < 8 || !mp4.seek(mp4.pos() - header.size() + qint64(size)))
            break;
    }
    return boxes;
}

// The high-water mark of the whole process, in kilobytes on Linux. It never falls, so the
// difference of two calls shows only growth beyond the earlier peak, not memory that was taken and
// given back below it.
qint64 peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// The tests share one folder and one transcoded realistic clip. Qt Test runs the slots in the
// order declared here, and the first row of transcoded() measures memory while that clip is made.
// If playsInBrowser() ran earlier, the clip would already exist and the measurement would see no
// work at all.
class TestClipTranscoder : public QObject
{
    Q_OBJECT

private slots:
    // A skip here skips every test of the class, the refusals and the signal test included.
    void initTestCase();
    void transcoded_data();
    void transcoded();
    void playsInBrowser_data();
    void playsInBrowser();
    void refused_data();
    void refused();
    void stoppedBySignal();

private:
    // Gives back the reason of a failure as text for QVERIFY2, and an empty string otherwise, as
    // writeSpeckleClip() and transcodeClipToMp4() do.
    QString realisticClip();

    QTemporaryDir m_dir;
    // Empty until realisticClip() first runs; the file's name is also written into the page of
    // playsInBrowser().
    QString m_realisticMp4;
};

void TestClipTranscoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty())
        QSKIP("ffprobe (Debian's ffmpeg) is not installed");
}

// 640x480 Motion-JPEG 4:2:2 at 25 frames a second for 20 s, transcoded once for the tests that need it.
QString TestClipTranscoder::realisticClip()
{
    // The AVI and the MP4 stay in m_dir until the test object goes, so later callers find the file
    // in place.
    if (m_realisticMp4.isEmpty()) {
        const QString avi = m_dir.filePath(u"realistic.avi"_s);
        const QString written = testing::writeSpeckleClip(avi, {});
        if (!written.isEmpty())
            return written;
        m_realisticMp4 = m_dir.filePath(u"realistic.mp4"_s);
        if (const QString why = media::transcodeClipToMp4(avi, m_realisticMp4); !why.isEmpty())
            return why;
    }
    return {};
}

void TestClipTranscoder::transcoded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<quint32>("scale");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QString>("expectedRate");
    // Every how many frames one is spoilt, 0 for none. With 50 frames and 10 here, 5 are lost and
    // expectedFrames is 45.
    QTest::addColumn<int>("damagedEvery");
    QTest::addColumn<bool>("damagedEmpty");
    QTest::addColumn<int>("expectedFrames");

    // The frame time the AVI's main header gives, in microseconds, beside the rate of the stream
    // header: 40000 is 40 ms or 25 frames a second. frameTimeMs is the caller's own value, and 0
    // leaves the choice to the stream's rate.
    QTest::addColumn<quint32>("mainHeaderUs");
    QTest::addColumn<double>("frameTimeMs");

    // transcoded() knows this row by its size and its 500 frames and takes the shared clip for it,
    // so both must stay in step with the defaults of writeSpeckleClip().
    QTest::newRow("640x480 at 25, 20 s") << QSize(640, 480) << 1u << 25u << 500 << QSize(640, 480) << u"25/1"_s << 0
                                         << false << 500 << 0u << 0.0;
    // yuv420p keeps one colour sample for each 2 x 2 pixels, so both sides must be even: 321 x 241
    // loses one column and one row.
    QTest::newRow("odd size cut to even")
        << QSize(321, 241) << 1u << 15u << 30 << QSize(320, 240) << u"15/1"_s << 0 << false << 30 << 0u << 0.0;
    // The rate is 30000/1001, about 29.97, and must not be rounded to 30: 60 frames last 60 * 1001
    // / 30000 = 2.002 s, and the check allows less than 1 ms of error.
    QTest::newRow("NTSC rate kept") << QSize(320, 240) << 1001u << 30000u << 60 << QSize(320, 240) << u"30000/1001"_s
                                    << 0 << false << 60 << 0u << 0.0;
    QTest::newRow("one frame") << QSize(160, 120) << 1u << 25u << 1 << QSize(160, 120) << u"25/1"_s << 0 << false << 1
                               << 0u << 0.0;
    // A frame that does not decode is left out and the ones after it keep their times.
    QTest::newRow("damaged frames left out")
        << QSize(160, 120) << 1u << 25u << 50 << QSize(160, 120) << u"25/1"_s << 10 << false << 45 << 0u << 0.0;
    QTest::newRow("dropped frames left out")
        << QSize(160, 120) << 1u << 25u << 50 << QSize(160, 120) << u"25/1"_s << 10 << true << 45 << 0u << 0.0;
    // The headers disagree (40 ms a frame against 30 a second): the stream's rate, or the frame time given.
    QTest::newRow("stream header's rate")
        << QSize(160, 120) << 1u << 30u << 60 << QSize(160, 120) << u"30/1"_s << 0 << false << 60 << 40000u << 0.0;
    // The caller's 40 ms wins over the stream's 30 a second, so the same 60 frames last 2.4 s
    // instead of 2 s.
    QTest::newRow("frame time given") << QSize(160, 120) << 1u << 30u << 60 << QSize(160, 120) << u"25/1"_s << 0
                                      << false << 60 << 40000u << 40.0;
}

void TestClipTranscoder::transcoded()
{
    QFETCH(QSize, size);
    QFETCH(quint32, scale);
    QFETCH(quint32, rate);
    QFETCH(int, frames);
    QFETCH(QSize, expectedSize);
    QFETCH(QString, expectedRate);
    QFETCH(int, damagedEvery);
    QFETCH(bool, damagedEmpty);
    QFETCH(int, expectedFrames);
    QFETCH(quint32, mainHeaderUs);
    QFETCH(double, frameTimeMs);

    QString mp4 = m_dir.filePath(u"clip.mp4"_s);
    if (size == QSize(640, 480) && frames == 500) {
        // Read before the AVI is written, so the memory used for writing it counts towards the
        // limit too.
        const qint64 before = peakResidentKb();
        const QString why = realisticClip();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Frame by frame: 500 decoded frames held would be 230 MB. The address
        // sanitizer keeps freed memory aside, so there the peak says nothing.
#ifndef ZEDIREZOV_ADDRESS_SANITIZER
        QVERIFY2(peakResidentKb() - before < 80 * 1024,
                 qPrintable(u"peak grew by %1 kB"_s.arg(peakResidentKb() - before)));
#else
        Q_UNUSED(before);
#endif
        mp4 = m_realisticMp4;
    } else {
        const QString avi = m_dir.filePath(u"clip.avi"_s);
        const QString written = testing::writeSpeckleClip(
            avi, {size, scale, rate, frames, mainHeaderUs, damagedEvery, damagedEmpty});
        QVERIFY2(written.isEmpty(), qPrintable(written));
        const QString why = media::transcodeClipToMp4(avi, mp4, frameTimeMs);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    const QJsonObject probed = probe(mp4);
    const QJsonObject stream = probed[u"streams"_s].toArray().first().toObject();
    QCOMPARE(stream[u"codec_name"_s].toString(), u"h264"_s);
    QCOMPARE(stream[u"pix_fmt"_s].toString(), u"yuv420p"_s);
    QCOMPARE(QSize(stream[u"width"_s].toInt(), stream[u"height"_s].toInt()), expectedSize);
    // The average rate is worked out from the frames present. With 45 frames spread over the time
    // of 50 it falls below 25/1, so only undamaged clips are held to it; r_frame_rate below is
    // checked for all rows.
    if (damagedEvery == 0)
        QCOMPARE(stream[u"avg_frame_rate"_s].toString(), expectedRate);
    QCOMPARE(stream[u"r_frame_rate"_s].toString(), expectedRate);
    QCOMPARE(stream[u"nb_read_frames"_s].toString().toInt(), expectedFrames);
    const double duration = probed[u"format"_s].toObject()[u"duration"_s].toString().toDouble();
    const double frameTime = frameTimeMs > 0 ? frameTimeMs / 1000 : double(scale) / rate;
    // Measured against all frames written, not those decoded: 50 frames at 25 a second must still
    // last 2 s when 5 of them are left out.
    QVERIFY2(qAbs(duration - frames * frameTime) < 0.001, qPrintable(QString::number(duration)));
    QCOMPARE(probed[u"format"_s].toObject()[u"format_name"_s].toString(), u"mov,mp4,m4a,3gp,3g2,mj2"_s);

    const QStringList boxes = topLevelBoxes(mp4);
    // With moov in front, a browser knows the frames before it has read the picture data. The
    // contains() check is needed because indexOf() gives -1 for a missing box, which would pass as
    // being before mdat.
    QVERIFY2(boxes.contains(u"moov"_s) && boxes.indexOf(u"moov"_s) < boxes.indexOf(u"mdat"_s),
             qPrintable(boxes.join(u' ')));
    // Nothing left beside it but what the test wrote.
    const QStringList hidden =
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(u"^\\."_s));
    // The folder is shared by the rows, so a hidden temporary file left by an earlier row fails
    // the later ones as well.
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
}

void TestClipTranscoder::playsInBrowser_data()
{
    QTest::addColumn<QString>("browser");
    // Tried in this order, and the first one found on the PATH is used.
    QTest::addColumn<QStringList>("executables");
    QTest::newRow("chromium") << u"chrome"_s << QStringList{u"chromium"_s};
    QTest::newRow("firefox") << u"firefox"_s << QStringList{u"firefox-esr"_s, u"firefox"_s};
}

void TestClipTranscoder::playsInBrowser()
{
    QFETCH(QString, browser);
    QFETCH(QStringList, executables);
    QString executable;
    for (const QString &name : executables)
        if (executable.isEmpty())
            executable = QStandardPaths::findExecutable(name);
    if (executable.isEmpty() || QStandardPaths::findExecutable(u"node"_s).isEmpty())
        QSKIP("the browser or node is not installed");
    if (!QFile::exists(kPuppeteer + u"/package.json"_s))
        QSKIP("puppeteer-core is not installed (npm ci in tests/report/print)");
    const QString why = realisticClip();
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // The page has to lie in m_dir beside realistic.mp4, because its video element names the clip
    // by a relative path.
    const QString page = m_dir.filePath(u"play-%1.html"_s.arg(browser));
    QFile html(page);
    QVERIFY(html.open(QIODevice::WriteOnly));
    // Muted, since browsers may refuse to start a video with sound when no user has clicked.
    html.write("<!DOCTYPE html><html><body><video controls muted src=\"realistic.mp4\"></video></body></html>");
    // Closing writes out the buffered bytes; the browser would otherwise find an empty page.
    html.close();
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_dir.filePath(u"home-"_s + browser)); // the browser's profile stays here
    node.setProcessEnvironment(environment);
    node.start(u"node"_s, {kPlayScript, browser, executable, kPuppeteer, QUrl::fromLocalFile(page).toString()});
    QVERIFY(node.waitForFinished(120000));
    const QByteArray out = node.readAllStandardOutput();
    // Only the last line of the output is taken as the JSON answer, so other lines may come before
    // it.
    const QJsonObject seen = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    qInfo("%s saw %s", qPrintable(browser), out.trimmed().split('\n').last().constData());
    QVERIFY2(!seen.contains(u"error"_s) && seen.contains(u"duration"_s),
             qPrintable(QString::fromUtf8(out + node.readAllStandardError())));
    // 500 frames at 25 a second are 20 s.
    QVERIFY2(qAbs(seen[u"duration"_s].toDouble() - 20.0) < 0.1, qPrintable(QString::fromUtf8(out)));
    QCOMPARE(seen[u"width"_s].toInt(), 640);
    // A clip that loads but stands still has the right duration and width too, so the second
    // reading must also lie more than 0.3 above the first.
    QVERIFY2(seen[u"after"_s].toDouble() > seen[u"start"_s].toDouble() + 0.3, qPrintable(QString::fromUtf8(out)));
}

void TestClipTranscoder::refused_data()
{
    // Says what refused() puts at the AVI's path: "good" and "broken" stand for clips it builds,
    // an empty value for no file at all, and anything else is written as it is.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not an AVI") << QByteArray("GIF89a and nothing else") << u"out.mp4"_s << u"不是可读的 AVI 文件"_s;
    QTest::newRow("no such file") << QByteArray() << u"out.mp4"_s << u"不是可读的 AVI 文件"_s;
    QTest::newRow("frames that do not decode") << QByteArray("broken") << u"out.mp4"_s << u"视频中没有可解码的帧"_s;
    // The clip itself is sound here, so the only thing left to fail is the target, whose folder
    // does not exist.
    QTest::newRow("folder missing") << QByteArray("good") << u"missing/out.mp4"_s << u"无法写入"_s;
}

void TestClipTranscoder::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, target);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString avi = dir.filePath(u"clip.avi"_s);
    if (bytes == "good" || bytes == "broken") {
        // Five frames in a well-formed AVI. The broken ones begin like a JPEG and go on with text,
        // so the file opens and the failure comes only at decoding.
        testing::AviWriter writer(avi, {});
        for (int n = 0; n < 5; ++n)
            writer.add(bytes == "good" ? QByteArray() : QByteArray("\xFF\xD8\xFF\xE0 not a picture"));
        QVERIFY(writer.finish());
        // Replaces the file just written with a clip of real pictures.
        if (bytes == "good")
            QVERIFY(testing::writeSpeckleClip(avi, {QSize(64, 48), 1, 25, 5}).isEmpty());
    } else if (!bytes.isEmpty()) {
        QFile file(avi);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString mp4 = dir.filePath(target);
    const QString why = media::transcodeClipToMp4(avi, mp4);
    // The message must begin with the source clip's path, whatever the reason, even when the
    // target is at fault.
    QVERIFY2(why.startsWith(u"视频 %1 无法转换为 MP4："_s.arg(QDir::toNativeSeparators(avi))), qPrintable(why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY(!QFile::exists(mp4));
    // Hidden files are listed too, so a temporary file left after a refusal is caught. The
    // expected list is just the source clip, or nothing in the row that wrote none.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"clip.avi"_s}.mid(0, bytes.isEmpty() ? 0 : 1));
}

// SIGTERM while it writes: the batch tool's run leaves no half MP4.
void TestClipTranscoder::stoppedBySignal()
{
    // The output gets a folder of its own while the source lies in m_dir, so nothing but the run
    // itself puts files there.
    QTemporaryDir dir;
    const QString avi = m_dir.filePath(u"stopped.avi"_s);
    const QString written = testing::writeSpeckleClip(avi, {});
    QVERIFY2(written.isEmpty(), qPrintable(written));
    testing::checkStoppedRun(u"clip"_s, avi, dir.filePath(u"STOPPED.MP4"_s));
}

QTEST_GUILESS_MAIN(TestClipTranscoder)
#include "tst_cliptranscoder.moc"
