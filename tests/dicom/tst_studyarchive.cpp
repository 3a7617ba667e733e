// One examination's files made into objects and written into a File-set:
// stills as they are stored, decoded or left out; clips with their frames as
// coded, or listed as not archived; the report as a PDF document.

#include "dicomtestfiles.h"

#include "dicom/dicomuids.h"
#include "dicom/filesetwriter.h"
#include "dicom/jpegstream.h"
#include "dicom/studyarchive.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <dcmtk/dcmdata/dcuid.h>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov::dicom;
using namespace zedirezov::testing;

namespace {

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
    const QByteArray plain = jpegOf(image);
    const QByteArray payload = "Exif\0\0workstation"_ba;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(0)).append(char(payload.size() + 2)).append(payload);
    return plain.left(2) + segment + plain.mid(2);
}

// The fragment as DCMTK stores it: padded to an even length.
QByteArray evenLength(QByteArray bytes)
{
    if (bytes.size() % 2)
        bytes.append('\0');
    return bytes;
}

} // namespace

class TestStudyArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stills_data();
    void stills();
    void stillsInStripOrder();
    void motionJpegClip_data();
    void motionJpegClip();
    void otherClipsNotArchived_data();
    void otherClipsNotArchived();
    void standardHuffmanTablesDecode();
    void report();
    void uidsOfTheObjects();
    void patientModule();

private:
    ArchivedStudy archive(const QByteArray &pdf = {});
    QStringList written(const ArchivedStudy &study);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    const UidSource m_uids{u"江宁市第一人民医院"_s};
};

void TestStudyArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(u"20240007"_s);
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"out"_s)));
}

ArchivedStudy TestStudyArchive::archive(const QByteArray &pdf)
{
    return archiveStudy({attributes(), m_folder, pdf, u"2024-03-04 黄磊"_s}, m_uids);
}

QStringList TestStudyArchive::written(const ArchivedStudy &study)
{
    FileSetWriter writer(m_dir->filePath(u"out"_s));
    const QStringList files = writer.write(study, attributes());
    writer.finish();
    return files;
}

void TestStudyArchive::stills_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("syntax"); // empty: left out
    const QImage picture = testPicture(3, {120, 90});
    QTest::newRow("baseline with APP1") << jpegWithApp1(picture) << QString::fromLatin1(UID_JPEGProcess1TransferSyntax);
    QTest::newRow("progressive") << jpegOf(picture, true) << QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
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
    QCOMPARE(QString::fromLatin1(DcmXfer(file.getDataset()->getOriginalXfer()).getXferID()), syntax);
    if (syntax == QLatin1StringView(UID_JPEGProcess1TransferSyntax)) {
        const QList<QByteArray> frames = encapsulatedFrames(files.first());
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first(), evenLength(bytes)); // the file's own bytes, APP1 and all
        QCOMPARE(attributeOf(files.first(), DCM_PhotometricInterpretation), u"YBR_FULL_422"_s);
    } else {
        const QImage source = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB888);
        const Uint8 *pixels = nullptr;
        unsigned long count = 0;
        QVERIFY(file.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
        QCOMPARE(qsizetype(count), qsizetype(source.width()) * source.height() * 3);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(pixels), source.width() * 3),
                 QByteArray(reinterpret_cast<const char *>(source.constScanLine(0)), source.width() * 3));
        QCOMPARE(attributeOf(files.first(), DCM_PhotometricInterpretation), u"RGB"_s);
    }
}

void TestStudyArchive::stillsInStripOrder()
{
    for (const QString &name : {u"c10.jpg"_s, u"C2.JPG"_s, u"c1.jpg"_s, u"d1.jpg"_s})
        QVERIFY(writeFile(QDir(m_folder).filePath(name), jpegOf(testPicture(name.size()))));
    const ArchivedStudy study = archive();
    QStringList sources;
    for (const DicomObject &object : study.objects)
        sources.append(QFileInfo(object.source).fileName());
    QCOMPARE(sources, (QStringList{u"c1.jpg"_s, u"c10.jpg"_s, u"C2.JPG"_s}));
    const QStringList files = written(study);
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
    QList<QByteArray> complete;
    QList<QByteArray> stored;
    for (int i = 0; i < 5; ++i) {
        complete.append(jpegOf(testPicture(i)));
        stored.append(withTables ? complete.last() : withoutHuffmanTables(complete.last()));
    }
    QVERIFY(withTables || !inspectJpeg(stored.first()).hasHuffmanTables);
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
        const qsizetype scan = stored.at(i).indexOf("\xFF\xDA");
        const qsizetype archivedScan = frames.at(i).indexOf("\xFF\xDA");
        // The coded data from the scan on is the AVI's, byte for byte.
        QCOMPARE(frames.at(i).mid(archivedScan), evenLength(stored.at(i)).mid(scan));
        if (withTables)
            QCOMPARE(frames.at(i), evenLength(stored.at(i)));
        QCOMPARE(QImage::fromData(frames.at(i)), QImage::fromData(complete.at(i)));
    }
}

void TestStudyArchive::otherClipsNotArchived_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QList<QByteArray> raw{QByteArray(160 * 120 * 3, '\x40')};
    QTest::newRow("uncompressed video") << aviOf(raw, 40000, {160, 120}, "DIB ");
    QTest::newRow("cut off") << aviOf({jpegOf(testPicture(1))}, 40000, {160, 120}).left(400);
    QTest::newRow("no AVI") << "RIFF\x04\0\0\0WAVE"_ba;
}

void TestStudyArchive::otherClipsNotArchived()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(QDir(m_folder).filePath(u"b.avi"_s), bytes));
    QVERIFY(writeFile(QDir(m_folder).filePath(u"c1.jpg"_s), jpegOf(testPicture(2))));
    const ArchivedStudy study = archive();
    QCOMPARE(study.notArchived, QStringList{u"b.avi"_s});
    QCOMPARE(study.warnings.size(), 1);
    QVERIFY2(study.warnings.first().contains(u"b.avi 未归档"_s), qPrintable(study.warnings.first()));
    QCOMPARE(study.objects.size(), 1); // the still all the same
}

void TestStudyArchive::standardHuffmanTablesDecode()
{
    // Tables inserted into a stream that never had them decode as the encoder's
    // own standard tables did: libjpeg writes those unless told to optimise.
    const QByteArray original = jpegOf(testPicture(4, {64, 48}), false, 60);
    const QByteArray restored = withStandardHuffmanTables(withoutHuffmanTables(original));
    QVERIFY(inspectJpeg(restored).hasHuffmanTables);
    QCOMPARE(QImage::fromData(restored), QImage::fromData(original));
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
    QCOMPARE(attributeOf(file, DCM_EncapsulatedDocumentLength), QString::number(pdf.size()));
    QCOMPARE(attributeOf(file, DCM_StudyInstanceUID), study.studyUid);
}

void TestStudyArchive::uidsOfTheObjects()
{
    const QString still = QDir(m_folder).filePath(u"c1.jpg"_s);
    const QString clip = QDir(m_folder).filePath(u"clip1.avi"_s);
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
    QCOMPARE(second.studyUid, first.studyUid);
    QVERIFY(uidOf(second, DicomObject::Kind::Still) != uidOf(first, DicomObject::Kind::Still));
    QCOMPARE(uidOf(second, DicomObject::Kind::Clip), uidOf(first, DicomObject::Kind::Clip)); // named by its file
    QVERIFY(uidOf(second, DicomObject::Kind::Report) != uidOf(first, DicomObject::Kind::Report));
    // The same files again: the same objects.
    const ArchivedStudy again = archive("%PDF-1.4 second"_ba);
    for (qsizetype i = 0; i < again.objects.size(); ++i)
        QCOMPARE(again.objects.at(i).sopInstanceUid, second.objects.at(i).sopInstanceUid);
}

void TestStudyArchive::patientModule()
{
    StudyAttributes a = attributes();
    a.sex.clear();
    a.issuerOfPatientId = u"江宁一院"_s;
    a.otherPatientIds = {{u"20240007"_s, u"档案号"_s}, {u"MZ100207"_s, u"门诊号"_s}};
    a.patientId = QString(70, u'9');
    a.deviceModel = u"GE LOGIQ E9"_s;
    a.studyDescription = u"腹部\\盆腔"_s;
    const ArchivedStudy study = archiveStudy({a, m_folder, "%PDF-1.4"_ba, u"2024-03-04 黄磊"_s}, m_uids);
    QCOMPARE(study.objects.size(), 1);
    DcmDataset &ds = *study.objects.first().file->getDataset();
    const auto text = [](DcmItem &item, const DcmTagKey &tag) {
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
    DcmDataset &bare = *plain.objects.first().file->getDataset();
    for (const DcmTagKey &tag : {DCM_IssuerOfPatientID, DCM_OtherPatientIDsSequence, DCM_ManufacturerModelName})
        QVERIFY(!bare.tagExists(tag));
}

QTEST_MAIN(TestStudyArchive)
#include "tst_studyarchive.moc"
