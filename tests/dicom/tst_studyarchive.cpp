// One examination's files made into objects and written into a File-set:
// stills as they are stored, decoded or left out; clips with their frames as
// coded, or listed as not archived; the report as a PDF document.

#include "avitestfiles.h"
#include "dicomtestfiles.h"
#include "fragmentlayout.h"

#include "common/failure.h"
#include "dicom/dcmtksetup.h"
#include "dicom/dicomuids.h"
#include "dicom/filesetwriter.h"
#include "dicom/jpegstream.h"
#include "dicom/objectfile.h"
#include "dicom/studyarchive.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <dcmtk/dcmdata/dcuid.h>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::dicom;
using namespace zedirezov::testing;

namespace {

// One fixed examination for the whole class. archive() builds the objects from it and written()
// hands the same values to the File-set writer, so a test that alters a value must work on a copy
// and call archiveStudy() itself, as patientModule() does.
StudyAttributes attributes()
{
    StudyAttributes a;
    a.rowId = u"7"_s;
    a.patientName = u"黄磊"_s;
    a.patientId = u"20240007"_s;
    a.sex = u"M"_s;
    a.age = u"041Y"_s;
    a.studyDate = u"20240304"_s;
    a.studyTime = u"081817"_s;
    a.institutionName = u"江宁市第一人民医院"_s;
    return a;
}

// A JPEG with an Exif-like APP1 segment after its start, as cameras and
// workstations write them: it must survive.
QByteArray jpegWithApp1(const QImage &image)
{
    // The segment goes in after the two bytes of the start marker, ahead of whatever the encoder
    // wrote first.
    const QByteArray plain = jpegOf(image);
    const QByteArray payload = "Exif\0\0workstation"_ba;
    // A segment's length counts its own two bytes but not the marker: the 17 bytes of payload give
    // 19. The high byte is fixed at zero, so a payload of more than 253 bytes would need both
    // bytes worked out.
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(0)).append(char(payload.size() + 2)).append(payload);
    return plain.left(2) + segment + plain.mid(2);
}

QList<QByteArray> clipFrames(int count, QSize size = {160, 120})
{
    QList<QByteArray> frames;
    for (int i = 0; i < count; ++i)
        frames.append(jpegOf(testPicture(i, size)));
    return frames;
}

bool writeClip(const QString &path, const QList<QByteArray> &frames, const AviHeader &header = {})
{
    AviWriter writer(path, header);
    for (const QByteArray &frame : frames)
        writer.add(frame);
    // finish() gives the verdict on the file, and callers wrap it in QVERIFY, so that a clip that
    // could not be written fails there and not later as a puzzling archive result.
    return writer.finish();
}

// What dciodvfy says of a file; empty when it is not installed.
QString dciodvfy(const QString &path)
{
    // Empty text contains no "Error", so the checks built on this pass on a machine without the
    // tool.
    if (!haveTool(u"dciodvfy"_s))
        return {};
    QProcess process;
    process.start(u"dciodvfy"_s, {path});
    process.waitForFinished(120000);
    // Both streams are joined, so that a message is found whichever one it was printed on.
    return QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
}

// The fragment as DCMTK stores it: padded to an even length.
QByteArray evenLength(QByteArray bytes)
{
    // DICOM values have even lengths: 301 bytes become 302 with one zero at the end, and 300 stay
    // as they are. The array is taken by value, so the caller's frame keeps its own length for
    // later comparisons.
    if (bytes.size() % 2)
        bytes.append('\0');
    return bytes;
}

} // namespace

// Each test puts source files into m_folder, turns them into objects in memory with archive(),
// writes those with written() and reads the resulting files back. Refusals are checked on the
// ArchivedStudy itself, through its warnings and notArchived. Qt Test calls init() before each
// test function and each data row, so no row sees the files of another.
class TestStudyArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, ahead of init() and the tests, so DCMTK is set up before any object is made.
    void initTestCase() { zedirezov::dicom::initialise(); }
    void init();
    void stills_data();
    void stills();
    void stillsInStripOrder();
    void motionJpegClip_data();
    void motionJpegClip();
    void otherClipsNotArchived_data();
    void otherClipsNotArchived();
    void clipFrameTime_data();
    void clipFrameTime();
    void openDmlClip();
    void clipOffsetTable_data();
    void clipOffsetTable();
    void clipUncompressed_data();
    void clipUncompressed();
    void clipTooLargeUncompressed();
    void clipFrameOverFourGigabytes();
    void standardHuffmanTablesDecode();
    void report();
    void uidsOfTheObjects();
    void patientModule();

private:
    ArchivedStudy archive(const QByteArray &pdf = {});
    QStringList written(const ArchivedStudy &study);
    QString clipPath() const { return QDir(m_folder).filePath(u"clip1.avi"_s); }

    // Held by pointer so that init() can replace it; replacing it deletes the previous folder and
    // what was in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    // Shared by every archive() call. uidsOfTheObjects() compares the UIDs of several calls, which
    // means something only when they come from the same source.
    const UidSource m_uids{u"江宁市第一人民医院"_s};
};

void TestStudyArchive::init()
{
    // The paths below are taken from the new folder, so this assignment has to come first. The
    // sources and the File-set get separate subfolders, which keeps written objects out of the
    // folder that is archived.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(u"20240007"_s);
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"out"_s)));
}

ArchivedStudy TestStudyArchive::archive(const QByteArray &pdf)
{
    // An empty pdf yields no report object, which is why tests of a single still or clip can
    // expect exactly one object. The last text is the report's title, read back in report() as the
    // Document Title.
    return archiveStudy({attributes(), m_folder, pdf, u"2024-03-04 黄磊"_s}, m_uids);
}

QStringList TestStudyArchive::written(const ArchivedStudy &study)
{
    // The paths are kept from write() but returned after finish(), so a test reads the files once
    // the File-set is completed. The folder is the one init() made.
    FileSetWriter writer(m_dir->filePath(u"out"_s));
    const QStringList files = writer.write(study, attributes());
    writer.finish();
    return files;
}

void TestStudyArchive::stills_data()
{
    // Three outcomes are covered: a baseline JPEG keeps its coding, a picture that is readable but
    // of another kind is stored decoded, and one that cannot be read is left out.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("syntax"); // empty: left out
    const QImage picture = testPicture(3, {120, 90});
    QTest::newRow("baseline with APP1") << jpegWithApp1(picture) << QString::fromLatin1(UID_JPEGProcess1TransferSyntax);
    QTest::newRow("progressive") << jpegOf(picture, true)
                                 << QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax);
    QByteArray png;
    {
        // The inner block ends the buffer's life, and so its hold on the array, before the bytes
        // go into a row.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // The name says JPEG and the bytes say PNG: the content must decide how the still is stored.
    QTest::newRow("a PNG named .jpg") << png << QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax);
    QTest::newRow("cut off before its data") << jpegOf(picture).left(300) << QString();
    QTest::newRow("no picture at all") << "not a picture"_ba << QString();
}

void TestStudyArchive::stills()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, syntax);
    const QString still = QDir(m_folder).filePath(u"c1.jpg"_s);
    QVERIFY(writeFile(still, bytes));
    const ArchivedStudy study = archive();
    // A still left out has no file to read back, so this case ends with the warning that names it.
    if (syntax.isEmpty()) {
        QVERIFY(study.objects.isEmpty());
        QCOMPARE(study.warnings.size(), 1);
        QVERIFY2(study.warnings.first().contains(u"c1.jpg 未归档"_s), qPrintable(study.warnings.first()));
        return;
    }
    QCOMPARE(study.objects.size(), 1);
    QVERIFY(study.warnings.isEmpty());
    const QStringList files = written(study);
    QCOMPARE(attributeOf(files.first(), DCM_SOPClassUID), QString::fromLatin1(UID_SecondaryCaptureImageStorage));
    QCOMPARE(attributeOf(files.first(), DCM_ConversionType), u"WSD"_s);
    QCOMPARE(attributeOf(files.first(), DCM_Modality), u"US"_s);
    DcmFileFormat file;
    QVERIFY(file.loadFile(QFile::encodeName(files.first()).constData()).good());
    // The original transfer syntax is the one the file was read in, so this tells how it lies on
    // disc.
    QCOMPARE(QString::fromLatin1(DcmXfer(file.getDataset()->getOriginalXfer()).getXferID()), syntax);
    if (syntax == QLatin1StringView(UID_JPEGProcess1TransferSyntax)) {
        const QList<QByteArray> frames = encapsulatedFrames(files.first());
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first(), evenLength(bytes)); // the file's own bytes, APP1 and all
        QCOMPARE(attributeOf(files.first(), DCM_PhotometricInterpretation), u"YBR_FULL_422"_s);
    } else {
        // The reference is Qt's own decoding of the same source bytes, brought to three bytes a
        // pixel in the order red, green, blue.
        const QImage source = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB888);
        const Uint8 *pixels = nullptr;
        unsigned long count = 0;
        QVERIFY(file.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
        // 120 x 90 pixels of 3 bytes are 32400, an even number, so no padding byte enters the
        // count.
        QCOMPARE(qsizetype(count), qsizetype(source.width()) * source.height() * 3);
        // One row of 360 bytes is compared; a wrong order of colours or a shifted start would
        // already show in it.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(pixels), source.width() * 3),
                 QByteArray(reinterpret_cast<const char *>(source.constScanLine(0)), source.width() * 3));
        QCOMPARE(attributeOf(files.first(), DCM_PhotometricInterpretation), u"RGB"_s);
    }
}

void TestStudyArchive::stillsInStripOrder()
{
    // Written out of order and in mixed case, with d1.jpg as a file that must not be taken for a
    // still. Names of equal length get the same picture, so the check below goes by source name
    // and not by pixels.
    for (const QString &name : {u"c10.jpg"_s, u"C2.JPG"_s, u"c1.jpg"_s, u"d1.jpg"_s})
        QVERIFY(writeFile(QDir(m_folder).filePath(name), jpegOf(testPicture(name.size()))));
    const ArchivedStudy study = archive();
    QStringList sources;
    for (const DicomObject &object : study.objects)
        sources.append(QFileInfo(object.source).fileName());
    // The names compare as text without regard to case: c10 comes before C2, since "1" sorts
    // before "2". Sorting by number would put C2 second, and sorting by case would put it first.
    QCOMPARE(sources, (QStringList{u"c1.jpg"_s, u"c10.jpg"_s, u"C2.JPG"_s}));
    const QStringList files = written(study);
    // Instance numbers follow that order and start at 1, so the object at index 2 has number 3.
    QCOMPARE(attributeOf(files.at(2), DCM_InstanceNumber), u"3"_s);
}

void TestStudyArchive::motionJpegClip_data()
{
    QTest::addColumn<bool>("withTables");
    QTest::newRow("frames with their tables") << true;
    QTest::newRow("frames without Huffman tables") << false;
}

void TestStudyArchive::motionJpegClip()
{
    QFETCH(bool, withTables);
    // "complete" keeps the frames as encoded, for comparing pictures; "stored" is what goes into
    // the AVI, with or without its tables.
    QList<QByteArray> complete;
    QList<QByteArray> stored;
    for (int i = 0; i < 5; ++i) {
        complete.append(jpegOf(testPicture(i)));
        stored.append(withTables ? complete.last() : withoutHuffmanTables(complete.last()));
    }
    // Guards the test data: if the tables were still there, the second row would merely repeat the
    // first.
    QVERIFY(withTables || !inspectJpeg(stored.first()).hasHuffmanTables);
    // 250000 microseconds a frame must come back as a Frame Time of 250, which is in milliseconds.
    QVERIFY(writeFile(QDir(m_folder).filePath(u"clip1.avi"_s), aviOf(stored, 250000, {160, 120})));
    const ArchivedStudy study = archive();
    QVERIFY2(study.warnings.isEmpty(), qPrintable(study.warnings.join(u'\n')));
    QCOMPARE(study.objects.size(), 1);
    const QString file = written(study).first();
    QCOMPARE(attributeOf(file, DCM_SOPClassUID), QString::fromLatin1(UID_UltrasoundMultiframeImageStorage));
    QCOMPARE(attributeOf(file, DCM_NumberOfFrames), u"5"_s);
    QCOMPARE(attributeOf(file, DCM_FrameTime), u"250"_s);
    const QList<QByteArray> frames = encapsulatedFrames(file);
    QCOMPARE(frames.size(), stored.size());
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // Inserted tables stand before the scan and push it further on, so its marker is looked up
        // in each version separately.
        const qsizetype scan = stored.at(i).indexOf("\xFF\xDA");
        // Padding comes before the cut because it is the length of the whole frame, not of the
        // part from the scan on, that decides whether a zero is added.
        const qsizetype archivedScan = frames.at(i).indexOf("\xFF\xDA");
        // The coded data from the scan on is the AVI's, byte for byte.
        QCOMPARE(frames.at(i).mid(archivedScan), evenLength(stored.at(i)).mid(scan));
        if (withTables)
            QCOMPARE(frames.at(i), evenLength(stored.at(i)));
        // Equal pictures show that tables put into a bare frame are the right ones; equal bytes
        // after the scan marker alone would not.
        QCOMPARE(QImage::fromData(frames.at(i)), QImage::fromData(complete.at(i)));
    }
}

void TestStudyArchive::otherClipsNotArchived_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 160 x 120 x 3 = 57600 bytes, a full picture of 24 bits a pixel, so the frame's length agrees
    // with the size given for the clip.
    const QList<QByteArray> raw{QByteArray(160 * 120 * 3, '\x40')};
    QTest::newRow("uncompressed video") << aviOf(raw, 40000, {160, 120}, "DIB ");
    QTest::newRow("cut off") << aviOf({jpegOf(testPicture(1))}, 40000, {160, 120}).left(400);
    // A RIFF file of another form: its size of 4 counts just the word WAVE.
    QTest::newRow("no AVI") << "RIFF\x04\0\0\0WAVE"_ba;
}

void TestStudyArchive::otherClipsNotArchived()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(QDir(m_folder).filePath(u"b.avi"_s), bytes));
    // A good still lies beside the refused clip, to show that one bad file does not cost the
    // examination its other objects.
    QVERIFY(writeFile(QDir(m_folder).filePath(u"c1.jpg"_s), jpegOf(testPicture(2))));
    const ArchivedStudy study = archive();
    QCOMPARE(study.notArchived, QStringList{u"b.avi"_s});
    QCOMPARE(study.warnings.size(), 1);
    QVERIFY2(study.warnings.first().contains(u"b.avi 未归档"_s), qPrintable(study.warnings.first()));
    QCOMPARE(study.objects.size(), 1); // the still all the same
}

void TestStudyArchive::clipFrameTime_data()
{
    QTest::addColumn<quint32>("microseconds");
    QTest::addColumn<quint32>("scale");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<QString>("frameTime"); // empty: left out
    QTest::addColumn<QString>("cineRate");
    // The two headers disagree on purpose: 40000 microseconds make 40 ms and 1000 / 40 = 25 frames
    // a second, where the stream header would give 30.
    QTest::newRow("main header, before the stream's") << 40000u << 1u << 30u << u"40"_s << u"25"_s;
    // 1000 x 1001 / 30000 = 33.3666... ms. The Cine Rate is a whole number, so 29.97 becomes 30.
    QTest::newRow("stream header only, NTSC") << 0u << 1001u << 30000u << u"33.36666667"_s << u"30"_s;
    // 1000 x 2 / 25 = 80 ms; the rate of 12.5 is rounded up to 13.
    QTest::newRow("stream header only, 12.5 per second") << 0u << 2u << 25u << u"80"_s << u"13"_s;
    // The frame time is scale / rate, so a rate of 0 would divide by zero and a scale of 0 would
    // give frames that last no time. Either one counts as no timing at all.
    QTest::newRow("neither: rate 0") << 0u << 1u << 0u << QString() << QString();
    QTest::newRow("neither: scale 0") << 0u << 0u << 25u << QString() << QString();
    QTest::newRow("nothing at all") << 0u << 0u << 0u << QString() << QString();
}

void TestStudyArchive::clipFrameTime()
{
    QFETCH(quint32, microseconds);
    QFETCH(quint32, scale);
    QFETCH(quint32, rate);
    QFETCH(QString, frameTime);
    QFETCH(QString, cineRate);
    AviHeader header;
    header.microsecondsPerFrame = microseconds;
    header.scale = scale;
    header.rate = rate;
    QVERIFY(writeClip(clipPath(), clipFrames(3), header));
    const ArchivedStudy study = archive();
    if (frameTime.isEmpty()) {
        // The Cine module needs a Frame Time: no guess, the clip is left out.
        QVERIFY(study.objects.isEmpty());
        QCOMPARE(study.notArchived, QStringList{u"clip1.avi"_s});
        QCOMPARE(study.warnings.size(), 1);
        QVERIFY2(study.warnings.first().contains(QDir::toNativeSeparators(clipPath()) + u" 未归档"_s)
                     && study.warnings.first().contains(u"帧率"_s),
                 qPrintable(study.warnings.first()));
        return;
    }
    QVERIFY2(study.warnings.isEmpty(), qPrintable(study.warnings.join(u'\n')));
    const QString file = written(study).first();
    QCOMPARE(attributeOf(file, DCM_FrameTime), frameTime);
    QCOMPARE(attributeOf(file, DCM_CineRate), cineRate);
}

void TestStudyArchive::openDmlClip()
{
    // RIFF parts of about 8 KB: the first "AVI ", the others "AVIX", each with its ix00 index.
    const QList<QByteArray> frames = clipFrames(12);
    AviHeader header;
    header.partBytes = 8000;
    QVERIFY(writeClip(clipPath(), frames, header));
    QFile file(clipPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Makes sure that the clip really came out in several parts, at least two of them AVIX. With a
    // single part the test would pass without trying what it is for.
    QVERIFY(bytes.count("RIFF") >= 3 && bytes.count("AVIX") == bytes.count("RIFF") - 1);
    QVERIFY(bytes.contains("ix00") && bytes.contains("indx"));
    const ArchivedStudy study = archive();
    QVERIFY2(study.warnings.isEmpty(), qPrintable(study.warnings.join(u'\n')));
    // The local name hides the method, hence the explicit "this".
    const QString written = this->written(study).first();
    QCOMPARE(attributeOf(written, DCM_NumberOfFrames), u"12"_s);
    const QList<QByteArray> archived = encapsulatedFrames(written);
    QCOMPARE(archived.size(), frames.size());
    for (qsizetype i = 0; i < frames.size(); ++i)
        QCOMPARE(archived.at(i), evenLength(frames.at(i)));
}

void TestStudyArchive::clipOffsetTable_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withTables");
    QTest::addColumn<bool>("oddLengths");
    QTest::newRow("five frames") << 5 << true << false;
    // The Basic Offset Table is expected to be present but empty here: a lone frame starts at the
    // first fragment anyway.
    QTest::newRow("one frame: no offset table") << 1 << true << false;
    QTest::newRow("frames of odd lengths") << 4 << true << true;
    QTest::newRow("frames without Huffman tables, odd lengths") << 4 << false << true;
}

void TestStudyArchive::clipOffsetTable()
{
    QFETCH(int, count);
    QFETCH(bool, withTables);
    QFETCH(bool, oddLengths);
    QList<QByteArray> stored;
    // Each frame is copied, since it may be changed. The tables go first and the length is made
    // odd afterwards, because taking them out changes the length.
    for (QByteArray frame : clipFrames(count)) {
        if (!withTables)
            frame = withoutHuffmanTables(frame);
        if (oddLengths && frame.size() % 2 == 0)
            frame.append('\0'); // a byte after the end of the image, as some recorders leave
        stored.append(frame);
    }
    QVERIFY(writeClip(clipPath(), stored));
    const ArchivedStudy study = archive();
    QCOMPARE(study.objects.size(), 1);
    const QString file = written(study).first();
    const FragmentLayout layout = fragmentLayout(file);
    // One fragment for each frame, which the offsets and the loop below rely on.
    QCOMPARE(layout.items.size(), count);
    QVERIFY(layout.delimited);
    // The four bytes are the tag (7FE0,0001) in little endian. The length is passed explicitly
    // because the last byte is zero and would otherwise be lost.
    QVERIFY(!layout.head.contains(QByteArray("\xE0\x7F\x01\x00", 4))); // no Extended Offset Table below 4 GB
    // The table as stored is held against offsets worked out from where the items really lie. A
    // mistake in counting padding or inserted tables would show from the second frame on.
    if (count > 1)
        QCOMPARE(QList<quint64>(layout.basicOffsets.begin(), layout.basicOffsets.end()), layout.relativeOffsets());
    else
        QVERIFY(layout.basicOffsets.isEmpty());
    for (qsizetype i = 0; i < count; ++i) {
        QCOMPARE(layout.lengths.at(i) % 2, 0u);
        const QByteArray fragment = fragmentAt(file, layout.items.at(i), layout.lengths.at(i));
        // One expectation serves both kinds of row: a frame that has its tables passes through
        // withStandardHuffmanTables() unchanged, as standardHuffmanTablesDecode() checks.
        QCOMPARE(fragment, evenLength(withStandardHuffmanTables(stored.at(i))));
    }
    const QString messages = dciodvfy(file);
    QVERIFY2(!messages.contains(u"Error"_s), qPrintable(messages));
}

void TestStudyArchive::clipUncompressed_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("photometric");
    QTest::newRow("colour") << false << QSize(160, 120) << u"RGB"_s;
    QTest::newRow("grey") << true << QSize(160, 120) << u"MONOCHROME2"_s;
    // 161 x 121 = 19481 bytes a frame, so three frames make 58443, an odd total that needs a
    // padding byte.
    QTest::newRow("grey of an odd length") << true << QSize(161, 121) << u"MONOCHROME2"_s;
}

void TestStudyArchive::clipUncompressed()
{
    // As written for a PACS that takes no JPEG: each frame decoded in its turn.
    QFETCH(bool, grey);
    QFETCH(QSize, size);
    QFETCH(QString, photometric);
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    QList<QByteArray> frames;
    for (int i = 0; i < 3; ++i)
        frames.append(
            jpegOf(testPicture(i, size).convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32)));
    // Confirms that the encoder made one component of the grey pictures; otherwise the MONOCHROME2
    // rows would be testing colour.
    QCOMPARE(inspectJpeg(frames.first()).components, grey ? 1 : 3);
    QVERIFY(writeClip(clipPath(), frames, {40000, 1, 25, size}));
    const ArchivedStudy study = archive();
    QCOMPARE(study.objects.size(), 1);
    const QString path = m_dir->filePath(u"native.dcm"_s);
    // archiveStudy() left the frames coded; asking for an uncompressed syntax here is what makes
    // the writer decode them.
    writeObjectFile(study.objects.first(), path, QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax));
    DcmFileFormat file;
    QVERIFY(file.loadFile(QFile::encodeName(path).constData()).good());
    QCOMPARE(file.getDataset()->getOriginalXfer(), EXS_LittleEndianExplicit);
    QCOMPARE(attributeOf(path, DCM_PhotometricInterpretation), photometric);
    QCOMPARE(attributeOf(path, DCM_NumberOfFrames), u"3"_s);
    const Uint8 *pixels = nullptr;
    unsigned long count = 0;
    QVERIFY(file.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
    const qsizetype rowBytes = qsizetype(size.width()) * (grey ? 1 : 3);
    const qsizetype frameBytes = rowBytes * size.height();
    // Rounds up to an even number: 58443 becomes 58444, and the 172800 bytes of the colour clip
    // stay. The padding belongs to the element as a whole, not to each frame, so the odd grey
    // frames start at 0, 19481 and 38962.
    QCOMPARE(qsizetype(count), (3 * frameBytes + 1) / 2 * 2);
    for (int i = 0; i < 3; ++i) {
        const QImage decoded = QImage::fromData(frames.at(i)).convertToFormat(format);
        // The first, middle and last rows together catch a frame that is shifted or cut short.
        // Rows are compared singly because QImage pads its lines to four bytes: 161 pixels take
        // 164 there and 161 in the object.
        for (int y : {0, size.height() / 2, size.height() - 1})
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(pixels) + i * frameBytes + y * rowBytes, rowBytes),
                     QByteArray(reinterpret_cast<const char *>(decoded.constScanLine(y)), rowBytes));
    }
    const QString messages = dciodvfy(path);
    QVERIFY2(!messages.contains(u"Error"_s), qPrintable(messages));
}

void TestStudyArchive::clipTooLargeUncompressed()
{
    // Frames that say they are 60000 x 60000: 21.6 GB decoded, more than a Pixel Data element holds.
    QByteArray frame = jpegOf(testPicture(1));
    // After the FF C0 marker come two bytes of length and one of precision, so the height lies at
    // +5 and the width at +7, high byte first: EA 60 is 60000.
    const qsizetype sof = frame.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    for (qsizetype at : {sof + 5, sof + 7})
        frame[at] = char(0xEA), frame[at + 1] = char(0x60);
    QCOMPARE(inspectJpeg(frame).width, 60000);
    QVERIFY(writeClip(clipPath(), {frame, frame}));
    const ArchivedStudy study = archive();
    // The clip is archived without complaint; the limit concerns the decoded size and is met when
    // an uncompressed file is asked for.
    QCOMPARE(study.objects.size(), 1);
    const QString path = m_dir->filePath(u"native.dcm"_s);
    try {
        writeObjectFile(study.objects.first(), path, QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax));
        QFAIL("written");
    } catch (const zedirezov::Failure &failure) {
        QVERIFY2(failure.text().contains(u"超过 DICOM 像素数据的上限 4 GB"_s)
                     && failure.text().contains(u"clip1.avi"_s),
                 qPrintable(failure.text()));
    }
    // The refusal must leave no file behind under the target name.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(written(study).size(), 1); // as JPEG it is small
}

void TestStudyArchive::clipFrameOverFourGigabytes()
{
    // The second frame, in an AVIX part of its own, says it is 0xFFFFFFE0 bytes
    // (the file sparse): with the Huffman tables it lacks, more than a fragment holds.
    const QByteArray first = jpegOf(testPicture(1));
    AviHeader header;
    header.partBytes = 1;
    QVERIFY(writeClip(clipPath(), {first, withoutHuffmanTables(first)}, header));
    QFile file(clipPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The last RIFF is the second frame's part. Twelve bytes of RIFF header lead to the movi list
    // and twelve of list header to the frame's chunk; the two checks below confirm that layout
    // before anything is overwritten.
    const qsizetype riff = bytes.lastIndexOf("RIFF");
    const qsizetype movi = riff + 12;
    const qsizetype chunk = movi + 12;
    QCOMPARE(bytes.mid(riff + 8, 4), "AVIX"_ba);
    QCOMPARE(bytes.mid(chunk, 4), "00dc"_ba);
    // Chosen so that the sizes around it still fit in 32 bits: the list adds 12 and the RIFF part
    // 24, giving 0xFFFFFFF8. Just 31 bytes remain below the largest 32-bit value, far fewer than
    // the Huffman tables need.
    const quint32 size = 0xFFFFFFE0u;
    qToLittleEndian<quint32>(size, bytes.data() + chunk + 4);
    qToLittleEndian<quint32>(size + 12, bytes.data() + movi + 4);
    qToLittleEndian<quint32>(size + 24, bytes.data() + riff + 4);
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    // The file is lengthened to match the declared size, so the frame is not refused merely as cut
    // off. The sum is made in 64 bits, since it goes past 4 GB.
    QVERIFY(file.resize(chunk + 8 + qint64(size)));
    file.close();
    const ArchivedStudy study = archive();
    // The first frame is sound, yet the clip is refused as a whole: no object with fewer frames
    // than the recording.
    QVERIFY(study.objects.isEmpty());
    QCOMPARE(study.notArchived, QStringList{u"clip1.avi"_s});
    QVERIFY2(study.warnings.value(0).contains(u"第 2 帧超过 4 GB"_s), qPrintable(study.warnings.value(0)));
}

void TestStudyArchive::standardHuffmanTablesDecode()
{
    // Tables inserted into a stream that never had them decode as the encoder's
    // own standard tables did: libjpeg writes those unless told to optimise.
    const QByteArray original = jpegOf(testPicture(4, {64, 48}), false, 60);
    const QByteArray restored = withStandardHuffmanTables(withoutHuffmanTables(original));
    QVERIFY(inspectJpeg(restored).hasHuffmanTables);
    QCOMPARE(QImage::fromData(restored), QImage::fromData(original));
    // A stream that has its tables must come back byte for byte, without a second set.
    QCOMPARE(withStandardHuffmanTables(original), original);
}

void TestStudyArchive::report()
{
    QByteArray pdf = "%PDF-1.4\n% a report\n%%EOF\n"_ba;
    pdf.append('x'); // an odd length
    const ArchivedStudy study = archive(pdf);
    QCOMPARE(study.objects.size(), 1);
    const QString file = written(study).first();
    QCOMPARE(attributeOf(file, DCM_SOPClassUID), QString::fromLatin1(UID_EncapsulatedPDFStorage));
    QCOMPARE(attributeOf(file, DCM_DocumentTitle), u"2024-03-04 黄磊"_s);
    QCOMPARE(attributeOf(file, DCM_MIMETypeOfEncapsulatedDocument), u"application/pdf"_s);
    // The document has 27 bytes and is padded to 28 in the file. The length element gives the 27,
    // so a reader can drop the padding.
    QCOMPARE(attributeOf(file, DCM_EncapsulatedDocumentLength), QString::number(pdf.size()));
    QCOMPARE(attributeOf(file, DCM_StudyInstanceUID), study.studyUid);
}

void TestStudyArchive::uidsOfTheObjects()
{
    const QString still = QDir(m_folder).filePath(u"c1.jpg"_s);
    const QString clip = QDir(m_folder).filePath(u"clip1.avi"_s);
    // Finds the first object of a kind, or gives an empty text if there is none. Each study here
    // has one still, one clip and one report.
    const auto uidOf = [](const ArchivedStudy &study, DicomObject::Kind kind) {
        for (const DicomObject &object : study.objects) {
            if (object.kind == kind)
                return object.sopInstanceUid;
        }
        return QString();
    };
    QVERIFY(writeFile(still, jpegOf(testPicture(1))));
    QVERIFY(writeFile(clip, aviOf({jpegOf(testPicture(2))}, 40000, {160, 120})));
    const ArchivedStudy first = archive("%PDF-1.4 first"_ba);
    QCOMPARE(first.objects.size(), 3);
    // Another picture under the same name, the clip's frames changed, the report drawn differently.
    QVERIFY(writeFile(still, jpegOf(testPicture(3))));
    QVERIFY(writeFile(clip, aviOf({jpegOf(testPicture(4))}, 40000, {160, 120})));
    const ArchivedStudy second = archive("%PDF-1.4 second"_ba);
    // The Study Instance UID stays although every file changed: it does not depend on the
    // contents.
    QCOMPARE(second.studyUid, first.studyUid);
    // A still's UID changes with its bytes even under the same file name, so a different picture
    // does not pass for the earlier object. The report behaves likewise.
    QVERIFY(uidOf(second, DicomObject::Kind::Still) != uidOf(first, DicomObject::Kind::Still));
    QCOMPARE(uidOf(second, DicomObject::Kind::Clip), uidOf(first, DicomObject::Kind::Clip)); // named by its file
    QVERIFY(uidOf(second, DicomObject::Kind::Report) != uidOf(first, DicomObject::Kind::Report));
    // The same files again: the same objects.
    const ArchivedStudy again = archive("%PDF-1.4 second"_ba);
    // Compared by position, so the objects must also come in the same order each time.
    for (qsizetype i = 0; i < again.objects.size(); ++i)
        QCOMPARE(again.objects.at(i).sopInstanceUid, second.objects.at(i).sopInstanceUid);
}

void TestStudyArchive::patientModule()
{
    StudyAttributes a = attributes();
    a.sex.clear();
    a.issuerOfPatientId = u"江宁一院"_s;
    a.otherPatientIds = {{u"20240007"_s, u"档案号"_s}, {u"MZ100207"_s, u"门诊号"_s}};
    // Six characters more than the 64 that a Patient ID may have; the value is expected to be cut,
    // not refused.
    a.patientId = QString(70, u'9');
    a.deviceModel = u"GE LOGIQ E9"_s;
    // One backslash in the text. In DICOM it separates values, so left alone it would turn the
    // description into two; a space takes its place.
    a.studyDescription = u"腹部\\盆腔"_s;
    // Called directly because archive() always uses the unchanged attributes. The folder is empty,
    // so the report is the one object.
    const ArchivedStudy study = archiveStudy({a, m_folder, "%PDF-1.4"_ba, u"2024-03-04 黄磊"_s}, m_uids);
    QCOMPARE(study.objects.size(), 1);
    DcmDataset &ds = *study.objects.first().file->getDataset();
    const auto text = [](DcmItem &item, const DcmTagKey &tag) {
        // Fetches the value with all its parts, so a backslash that remained would be seen. An
        // absent attribute gives a marker text, which keeps it apart from one that is present and
        // empty.
        OFString value;
        return item.findAndGetOFStringArray(tag, value).good() ? QString::fromUtf8(value.c_str()) : u"<absent>"_s;
    };
    QCOMPARE(text(ds, DCM_PatientSex), QString()); // present and empty: unknown
    QCOMPARE(text(ds, DCM_PatientID), QString(64, u'9'));
    QCOMPARE(text(ds, DCM_IssuerOfPatientID), u"江宁一院"_s);
    QCOMPARE(text(ds, DCM_ManufacturerModelName), u"GE LOGIQ E9"_s);
    QCOMPARE(text(ds, DCM_StudyDescription), u"腹部 盆腔"_s);
    QCOMPARE(text(ds, DCM_PatientName), u"黄磊"_s);
    QStringList items;
    // Asks for one item more than was given, so a surplus third one would show in the list.
    for (int i = 0; i < 3; ++i) {
        DcmItem *item = nullptr;
        if (ds.findAndGetSequenceItem(DCM_OtherPatientIDsSequence, item, i).bad())
            break;
        items.append(text(*item, DCM_PatientID) + u' ' + text(*item, DCM_IssuerOfPatientID) + u' '
                     + text(*item, DCM_TypeOfPatientID));
    }
    QCOMPARE(items, (QStringList{u"20240007 档案号 TEXT"_s, u"MZ100207 门诊号 TEXT"_s}));
    // Without an issuer or numbers the attributes are left out, not written empty.
    a.issuerOfPatientId.clear();
    a.otherPatientIds.clear();
    a.deviceModel.clear();
    const ArchivedStudy plain = archiveStudy({a, m_folder, "%PDF-1.4"_ba, u"2024-03-04 黄磊"_s}, m_uids);
    // A reference into "plain", which has to outlive it.
    DcmDataset &bare = *plain.objects.first().file->getDataset();
    for (const DcmTagKey &tag : {DCM_IssuerOfPatientID, DCM_OtherPatientIDsSequence, DCM_ManufacturerModelName})
        QVERIFY(!bare.tagExists(tag));
}

QTEST_MAIN(TestStudyArchive)
#include "tst_studyarchive.moc"
