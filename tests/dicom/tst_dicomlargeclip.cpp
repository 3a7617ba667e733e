// Clips of gigabytes archived by zedirezov-batch dicom --out as a child
// process: its peak memory as /usr/bin/time measures it stays under 300 MB,
// the patient's other objects are written, the frames are the AVI's byte for
// byte; past 4 GB of frames the Extended Offset Table, as DCMTK reads it back.

#include "avitestfiles.h"
#include "dicomtestfiles.h"
#include "fragmentlayout.h"

#include "dicom/dcmtksetup.h"
#include "dicom/jpegstream.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::testing;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// In KiB because `time` reports resident size in kbytes; 300 * 1024 gives 307200. The smaller clip
// holds 1100 MiB of frames, so a run that kept the whole clip in memory would go far past it.
constexpr qint64 kMemoryLimitKiB = 300 * 1024;

// A frame of a full-HD recording at high quality: noise over a gradient, a few megabytes as JPEG.
QByteArray bigFrame(int seed)
{
    // The generator is seeded from the frame's number, so the same seed gives the same picture on
    // every run. The noise keeps JPEG from shrinking it much, and seed * 40 shifts the green
    // channel so that the four frames differ. Red and green can pass 255 (x / 8 reaches 239, noise
    // 95) and wrap through the mask.
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(96));
            line[x] = qRgb((x / 8 + noise) & 0xFF, (y / 5 + noise + seed * 40) & 0xFF, (noise * 2) & 0xFF);
        }
    }
    return jpegOf(image, false, 95);
}

// What one run gave. Both numbers stay at -1 when the process did not start or did not end in
// time, so the checks for status 0 and for a positive peak fail then.
struct Run
{
    int status = -1;
    qint64 maxResidentKiB = -1;
    QStringList written; // the files the run listed, DICOMDIR left out
    QString err;
};

// zedirezov-batch dicom --id 1 --out `out` under /usr/bin/time -v.
Run archiveMeasured(const QString &set, const QString &out)
{
    QProcess process;
    process.start(u"/usr/bin/time"_s,
                  {u"-v"_s, QStringLiteral(ZEDIREZOV_BATCH_PROGRAM), u"--backup-set"_s, set, u"dicom"_s, u"--id"_s,
                   u"1"_s, u"--out"_s, out});
    Run run;
    // Half an hour, as gigabytes are read and written. On failure the defaults are returned, and
    // QProcess kills a child still running when it goes out of scope.
    if (!process.waitForFinished(30 * 60 * 1000))
        return run;
    run.status = process.exitCode();
    // Standard error carries the program's own messages and, after them, the report of `time`;
    // standard output has the list of files alone. The exit code is the program's, which `time`
    // passes on.
    run.err = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpression rss(u"Maximum resident set size \\(kbytes\\): (\\d+)"_s);
    // Without a match the captured text is empty and converts to 0. The tests therefore ask for a
    // peak above 0 as well as below the limit, or a missing report would pass as a very small one.
    run.maxResidentKiB = rss.match(run.err).captured(1).toLongLong();
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.endsWith(u"DICOMDIR"_s))
            run.written.append(line);
    }
    return run;
}

// Picks out the object of the big clip, which outweighs the rest by far. An empty list gives an
// empty string; of files of equal size the first is kept.
QString largest(const QStringList &files)
{
    QString found;
    for (const QString &file : files) {
        if (found.isEmpty() || QFileInfo(file).size() > QFileInfo(found).size())
            found = file;
    }
    return found;
}

QString dcmdumpHeader(const QString &path)
{
    // -M: long values, the Pixel Data's fragments among them, are not loaded.
    return toolOutput(u"dcmdump"_s, {u"-M"_s, path});
}

} // namespace

class TestDicomLargeClip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clipOfAGigabyteInBoundedMemory();
    void extendedOffsetTablePastFourGigabytes();

private:
    // A copy of the demo set whose first patient has a clip of `bytes` more, of the big frames repeated.
    QString setWithClip(qint64 bytes, qint64 partBytes);
    QByteArray expectedFragment(qsizetype frame) const;

    QString m_demo;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made once in initTestCase and repeated in turn to fill a clip, so the test itself never
    // holds gigabytes.
    QList<QByteArray> m_frames; // as stored: the odd ones without Huffman tables
    // Set by setWithClip for the clip written last; the tests compare the object's frame count
    // with it.
    qsizetype m_frameCount = 0;
};

void TestDicomLargeClip::initTestCase()
{
    // Comes before the checks that may skip, and before DCMTK is used to read an object back.
    zedirezov::dicom::initialise();
    m_demo = QStringLiteral(ZEDIREZOV_BINARY_DIR "/demo");
    if (!QFile::exists(m_demo + u"/dir.fy"_s))
        QSKIP("the demo backup set has not been built");
    if (!QFile::exists(u"/usr/bin/time"_s) || !haveTool(u"dcmdump"_s) || !haveTool(u"dciodvfy"_s))
        QSKIP("/usr/bin/time, dcmdump and dciodvfy are installed by scripts/install-deps.sh");
    for (int i = 0; i < 4; ++i) {
        const QByteArray frame = bigFrame(i);
        // Frames 1 and 3 lose their tables, so a clip alternates between frames that are complete
        // and frames whose tables must be put back. expectedFragment does the same completion for
        // the comparison.
        m_frames.append(i % 2 ? withoutHuffmanTables(frame) : frame);
    }
    // Guards the premise of the tests: with frames much smaller than this a clip would need far
    // more of them, and the fragment and offset lists would grow instead.
    QVERIFY(m_frames.first().size() > kMiB);
}

QString TestDicomLargeClip::setWithClip(qint64 bytes, qint64 partBytes)
{
    // Replacing the pointer deletes the directory of the test before, with its clip and objects,
    // so the two tests' gigabytes do not add up. Paths taken from the old directory are dead after
    // this.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString set = m_dir->filePath(u"set"_s);
    // `set` does not exist yet, so cp makes the copy under that very name and not inside it. A
    // null output counts as failure only if dir.fy is missing too.
    if (toolOutput(u"cp"_s, {u"-r"_s, m_demo, set}).isNull() && !QFile::exists(set + u"/dir.fy"_s))
        return {};
    AviHeader header;
    header.size = {1920, 1080};
    header.partBytes = partBytes;
    AviWriter writer(set + u"/病人图像/20240001/clip2.avi"_s, header);
    qint64 written = 0;
    // Only the frames' own bytes are counted, not the AVI's headers and index, so the frames alone
    // reach `bytes`. The last one may carry the sum over by less than its size.
    for (m_frameCount = 0; written < bytes; ++m_frameCount) {
        const QByteArray &frame = m_frames.at(m_frameCount % m_frames.size());
        writer.add(frame);
        written += frame.size();
    }
    return writer.finish() ? set : QString();
}

QByteArray TestDicomLargeClip::expectedFragment(qsizetype frame) const
{
    QByteArray bytes = zedirezov::dicom::withStandardHuffmanTables(m_frames.at(frame % m_frames.size()));
    // A DICOM fragment has an even length: a frame of 1001 bytes is stored as 1002, the last one
    // zero.
    if (bytes.size() % 2)
        bytes.append('\0');
    return bytes;
}

void TestDicomLargeClip::clipOfAGigabyteInBoundedMemory()
{
    // 1100 MiB in parts of 400 MiB: two full ones and a third with about 300 MiB.
    const QString set = setWithClip(1100 * kMiB, 400 * kMiB); // OpenDML: three RIFF parts
    QVERIFY(!set.isEmpty());
    const QString out = m_dir->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    const Run run = archiveMeasured(set, out);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    qInfo("clip of %lld frames, %.0f MiB: peak resident %lld KiB", qint64(m_frameCount),
          QFileInfo(set + u"/病人图像/20240001/clip2.avi"_s).size() / double(kMiB), run.maxResidentKiB);
    QVERIFY2(run.maxResidentKiB > 0 && run.maxResidentKiB < kMemoryLimitKiB, qPrintable(run.err));
    QCOMPARE(run.written.size(), 6 + 2 + 1); // the stills, both clips and the report
    const QString clip = largest(run.written);
    QVERIFY(QFileInfo(clip).size() > 1100 * kMiB);
    const FragmentLayout layout = fragmentLayout(clip);
    QCOMPARE(layout.items.size(), m_frameCount);
    QVERIFY(layout.delimited);
    // All offsets of this clip fit into 32 bits, so the Basic Offset Table is filled. They are
    // widened to 64 bits here only to compare with the offsets worked out from the items'
    // positions.
    QCOMPARE(QList<quint64>(layout.basicOffsets.begin(), layout.basicOffsets.end()), layout.relativeOffsets());
    // The first four cover each distinct frame once, with and without its tables; the last shows
    // that the order still holds at the end, across the RIFF parts.
    for (qsizetype i : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), m_frameCount - 1})
        QVERIFY(fragmentAt(clip, layout.items.at(i), layout.lengths.at(i)) == expectedFragment(i));
    const QString header = dcmdumpHeader(clip);
    QVERIFY2(header.contains(u"(0028,0008) IS [%1]"_s.arg(m_frameCount)), qPrintable(header));
    QVERIFY(header.contains(u"(7fe0,0010)"_s));
    for (const QString &file : run.written) {
        QProcess process;
        process.start(u"dciodvfy"_s, {file});
        QVERIFY(process.waitForFinished(10 * 60 * 1000));
        // The verdict is taken from the text and not from the exit code, so both streams are
        // searched for "Error".
        const QString said = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        QVERIFY2(!said.contains(u"Error"_s), qPrintable(file + u'\n' + said));
    }
}

void TestDicomLargeClip::extendedOffsetTablePastFourGigabytes()
{
    // 4264 MiB, or 4471128064 bytes, which is 168 MiB past the 4294967296 that 32 bits can count.
    // The margin is many frames wide, so even the last frame starts beyond the limit.
    const qint64 frames = 4200 * kMiB + kMiB * 64;
    const qint64 needed = 2 * frames + 1024 * kMiB; // the AVI, the object and some room
    // Measured where QTemporaryDir puts its directory. If the test before has run, its files still
    // take up room here, as setWithClip removes them only later. `needed` comes to 9552 MiB.
    const qint64 available = QStorageInfo(QDir::tempPath()).bytesAvailable();
    if (available < needed)
        QSKIP(qPrintable(u"%1 MiB free in %2, %3 MiB needed for a clip past 4 GB"_s.arg(available / kMiB)
                             .arg(QDir::tempPath())
                             .arg(needed / kMiB)));
    const QString set = setWithClip(frames, 1024 * kMiB); // OpenDML: five RIFF parts, the file past 4 GB
    QVERIFY(!set.isEmpty());
    QVERIFY(QFileInfo(set + u"/病人图像/20240001/clip2.avi"_s).size() > 0x100000000LL);
    const QString out = m_dir->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(out));
    const Run run = archiveMeasured(set, out);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    qInfo("clip of %lld frames past 4 GB: peak resident %lld KiB", qint64(m_frameCount), run.maxResidentKiB);
    QVERIFY2(run.maxResidentKiB > 0 && run.maxResidentKiB < kMemoryLimitKiB, qPrintable(run.err));
    QCOMPARE(run.written.size(), 6 + 2 + 1);
    const QString clip = largest(run.written);
    const QString header = dcmdumpHeader(clip);
    QVERIFY2(header.contains(u"(7fe0,0001) OV"_s) && header.contains(u"(7fe0,0002) OV"_s), qPrintable(header));
    // The offsets as DCMTK reads them, against the fragments in the file.
    DcmFileFormat file;
    QVERIFY(file.loadFile(QFile::encodeName(clip).constData()).good());
    // Both pointers lead into the dataset's own values: `file` must outlive them, and they are not
    // to be freed.
    const Uint64 *offsets = nullptr;
    const Uint64 *lengths = nullptr;
    unsigned long count = 0;
    unsigned long lengthCount = 0;
    QVERIFY(file.getDataset()->findAndGetUint64Array(DCM_ExtendedOffsetTable, offsets, &count).good());
    QVERIFY(file.getDataset()->findAndGetUint64Array(DCM_ExtendedOffsetTableLengths, lengths, &lengthCount).good());
    // These comparisons leave the test on a mismatch, which makes the indexing by count - 1 and by
    // frame further down valid.
    QCOMPARE(qsizetype(count), m_frameCount);
    QCOMPARE(qsizetype(lengthCount), m_frameCount);
    const FragmentLayout layout = fragmentLayout(clip);
    QVERIFY(layout.basicOffsets.isEmpty()); // empty beside the extended table
    QCOMPARE(layout.items.size(), m_frameCount);
    // Shows that the clip really needs the 64-bit table: this offset could not be written in a
    // Basic Offset Table entry.
    QVERIFY(offsets[count - 1] > 0xFFFFFFFFu);
    QCOMPARE(QList<quint64>(offsets, offsets + count), layout.relativeOffsets());
    // Frame 1 was stored without tables, and the last one lies past 4 GB. Offsets count from the
    // first frame's item, so firstItem is added to get a position in the file; an item's length is
    // a 32-bit field, so the narrowing loses nothing.
    for (qsizetype i : {qsizetype(1), m_frameCount - 1}) {
        QCOMPARE(quint32(lengths[i]), layout.lengths.at(i));
        QVERIFY(fragmentAt(clip, layout.firstItem + qint64(offsets[i]), quint32(lengths[i])) == expectedFragment(i));
    }
    QProcess process;
    process.start(u"dciodvfy"_s, {clip});
    QVERIFY(process.waitForFinished(10 * 60 * 1000));
    const QString said = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    QVERIFY2(!said.contains(u"Error"_s), qPrintable(said));
}

QTEST_MAIN(TestDicomLargeClip)
#include "tst_dicomlargeclip.moc"
