/*
 * Builds the DICOM data sets for a study's stills, report and clips. Each builder creates a
 * DcmFileFormat, lets putCommon() write the patient, study and series attributes, adds what its
 * own SOP class needs, and hands the file to objectOf(), which wraps it with its UIDs and transfer
 * syntax. Stills and reports carry their content in the data set, while a clip carries only a
 * description and a shared list of frame places. Every DCMTK call that sets a value goes through
 * check(), so a failure leaves as an exception and the half-built file is freed by its unique_ptr.
 */
#include "dicomobjects_p.h"

#include "common/failure.h"
#include "dicom/dicomtext.h"
#include "dicom/jpegstream.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

QString kindName(DicomObject::Kind kind)
{
    switch (kind) {
    case DicomObject::Kind::Still: return u"still"_s;
    case DicomObject::Kind::Report: return u"report"_s;
    case DicomObject::Kind::Clip: return u"clip"_s;
    }
    return {};
}

namespace {

// Series numbers: the stills, the clips and the report each a series of their own.
constexpr int kStillSeries = 1;
constexpr int kClipSeries = 2;
constexpr int kReportSeries = 3;

// Turns a bad DCMTK condition into a Failure naming the attribute, so that no object goes on with
// a value silently missing.
void check(const OFCondition &condition, const char *what)
{
    if (condition.bad())
        throw Failure(u"cannot set %1: %2"_s.arg(QLatin1StringView(what), QString::fromLocal8Bit(condition.text())));
}

// Takes the value as it stands, so a backslash separates values. An empty string still inserts the
// attribute, with zero length, which is how the type 2 attributes here are left blank. Free text
// belongs in putText().
void put(DcmDataset &ds, const DcmTagKey &tag, const QString &value)
{
    check(ds.putAndInsertString(tag, value.toUtf8().constData()), DcmTag(tag).getTagName());
}

void put(DcmDataset &ds, const DcmTagKey &tag, Uint16 value)
{
    check(ds.putAndInsertUint16(tag, value), DcmTag(tag).getTagName());
}

// A text from the backup database, made one value of the attribute's VR
// (dicomtext.h): the workstation's texts know nothing of DICOM's separators
// and lengths. `optional`: left out when empty.
void putText(DcmItem &item, const DcmTagKey &tag, const QString &text, bool optional = false)
{
    DcmTag dcmTag(tag); // getTagName() is not const
    const QLatin1StringView vr(dcmTag.getVRName());
    // The VR comes from DCMTK's dictionary and decides the conversion: person names have their own
    // component syntax, other texts are fitted to their VR.
    const QString value = vr == "PN"_L1 ? personNameValue(text) : dicomString(text, vr);
    // Tested after the conversion, so a text of which nothing remains is left out as well.
    if (optional && value.isEmpty())
        return;
    check(item.putAndInsertString(tag, value.toUtf8().constData()), dcmTag.getTagName());
}

// The workstation's own numbers beside the Patient ID, each an item that says
// what it is, so that a hospital that gives the patient its own ID still sees them.
void putOtherPatientIds(DcmDataset &ds, const QList<OtherPatientId> &ids)
{
    // Item numbers count up from 0, so each call appends one item, which the data set owns. An
    // empty list creates no sequence at all.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        DcmItem *item = nullptr;
        check(ds.findOrCreateSequenceItem(DCM_OtherPatientIDsSequence, item, long(i)), "OtherPatientIDsSequence");
        putText(*item, DCM_PatientID, ids.at(i).id);
        putText(*item, DCM_IssuerOfPatientID, ids.at(i).issuer);
        check(item->putAndInsertString(DCM_TypeOfPatientID, "TEXT"), "TypeOfPatientID");
    }
}

// The Patient module, from the row.
void putPatient(DcmDataset &ds, const StudyAttributes &a)
{
    // Name, ID, birth date and sex are written even when empty; the issuer and the age only when
    // there is a value.
    putText(ds, DCM_PatientName, a.patientName);
    putText(ds, DCM_PatientID, a.patientId);
    putText(ds, DCM_IssuerOfPatientID, a.issuerOfPatientId, true);
    putOtherPatientIds(ds, a.otherPatientIds);
    put(ds, DCM_PatientBirthDate, QString());
    put(ds, DCM_PatientSex, a.sex);
    if (!a.age.isEmpty())
        put(ds, DCM_PatientAge, a.age);
}

// The Patient, General Study, Patient Study, General Series, General
// Equipment and SOP Common modules: what every object of the study carries.
void putCommon(DcmDataset &ds, const StudyContext &study, const QString &seriesUid, int seriesNumber,
               const QString &modality, const char *sopClass, const QString &uid, int number)
{
    // `uid` and `sopClass` must be the ones the caller also gives objectOf(): DicomObject repeats
    // them beside the data set, and the two have to agree.
    const StudyAttributes &a = study.attributes;
    // ISO_IR 192 is UTF-8 and must match the toUtf8() in put() and putText(); with another
    // character set the Chinese texts would be read wrongly.
    put(ds, DCM_SpecificCharacterSet, u"ISO_IR 192"_s);
    put(ds, DCM_SOPClassUID, QLatin1StringView(sopClass));
    put(ds, DCM_SOPInstanceUID, uid);
    putPatient(ds, a);
    put(ds, DCM_StudyInstanceUID, study.studyUid);
    put(ds, DCM_StudyDate, a.studyDate);
    put(ds, DCM_StudyTime, a.studyTime);
    putText(ds, DCM_ReferringPhysicianName, a.referringPhysician);
    putText(ds, DCM_StudyID, a.rowId);
    put(ds, DCM_AccessionNumber, QString());
    putText(ds, DCM_StudyDescription, a.studyDescription, true);
    put(ds, DCM_Modality, modality);
    put(ds, DCM_SeriesInstanceUID, seriesUid);
    put(ds, DCM_SeriesNumber, QString::number(seriesNumber));
    put(ds, DCM_Manufacturer, QString());
    putText(ds, DCM_InstitutionName, a.institutionName, true);
    putText(ds, DCM_ManufacturerModelName, a.deviceModel, true);
    put(ds, DCM_InstanceNumber, QString::number(number));
    // The content date and time are the study's, the same for each object of it.
    put(ds, DCM_ContentDate, a.studyDate);
    put(ds, DCM_ContentTime, a.studyTime);
}

// The SC Equipment module: a workstation's pictures taken over as they are.
void putConversion(DcmDataset &ds)
{
    put(ds, DCM_ConversionType, u"WSD"_s);
    put(ds, DCM_SecondaryCaptureDeviceManufacturer, u"zedirezov"_s);
}

QString photometricOf(const JpegInfo &info)
{
    // The JPEG data is stored without conversion, so this has to name the colours as they are
    // encoded. RGB is tested before subsampling: only a three-component stream not marked as RGB
    // becomes YBR_FULL_422 or YBR_FULL.
    if (info.components == 1)
        return u"MONOCHROME2"_s;
    if (info.adobeRgb)
        return u"RGB"_s;
    return info.subsampled ? u"YBR_FULL_422"_s : u"YBR_FULL"_s;
}

void putImagePixel(DcmDataset &ds, int components, const QString &photometric, int width, int height)
{
    // Not known from the workstation's files: present and empty, as type 2 asks.
    put(ds, DCM_Laterality, QString());
    put(ds, DCM_PatientOrientation, QString());
    put(ds, DCM_SamplesPerPixel, Uint16(components));
    put(ds, DCM_PhotometricInterpretation, photometric);
    // Planar Configuration has a meaning only with several samples per pixel; 0 means they are
    // interleaved, R G B R G B, as uncompressedStillObject() lays them out.
    if (components > 1)
        put(ds, DCM_PlanarConfiguration, Uint16(0));
    put(ds, DCM_Rows, Uint16(height));
    put(ds, DCM_Columns, Uint16(width));
    put(ds, DCM_BitsAllocated, Uint16(8));
    put(ds, DCM_BitsStored, Uint16(8));
    // The high bit is always one less than Bits Stored, here 8 - 1 = 7.
    put(ds, DCM_HighBit, Uint16(7));
    put(ds, DCM_PixelRepresentation, Uint16(0));
}

void putLossy(DcmDataset &ds)
{
    put(ds, DCM_LossyImageCompression, u"01"_s);
    put(ds, DCM_LossyImageCompressionMethod, u"ISO_10918_1"_s);
}

// Pixel Data of a still held in memory, as JPEG Baseline fragments, one per
// frame, with the offset table filled for more than one frame. A clip's are
// never in memory: writeObjectFile() streams them from the AVI.
void putEncapsulatedFrames(DcmDataset &ds, const QList<QByteArray> &frames)
{
    auto *sequence = new DcmPixelSequence(DcmTag(DCM_PixelSequenceTag));
    auto *offsetTable = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    // The offset table must be the first item of the sequence, even when it stays empty, so it
    // goes in before any frame.
    sequence->insert(offsetTable);
    DcmOffsetList offsets;
    for (const QByteArray &frame : frames) {
        QByteArray copy = frame; // DCMTK copies it again; it takes no const data
        // Fragment size 0 means no splitting, so each frame becomes one fragment; `offsets`
        // collects what the table is made from.
        check(sequence->storeCompressedFrame(offsets, reinterpret_cast<Uint8 *>(copy.data()), Uint32(copy.size()), 0),
              "PixelData");
    }
    if (frames.size() > 1)
        check(offsetTable->createOffsetTable(offsets), "PixelData");
    auto *pixelData = new DcmPixelData(DCM_PixelData);
    // The pixel data takes over `sequence`, and the data set takes over the pixel data on insert,
    // so nothing is deleted here. The syntax named here must be the one passed to objectOf().
    pixelData->putOriginalRepresentation(EXS_JPEGProcess1, nullptr, sequence);
    check(ds.insert(pixelData, true), "PixelData");
}

// `source` is left empty here; of the builders, only reportObject() fills it in.
DicomObject objectOf(std::unique_ptr<DcmFileFormat> file, DicomObject::Kind kind, const QString &uid,
                     const char *sopClass, E_TransferSyntax syntax)
{
    DicomObject object;
    object.kind = kind;
    object.sopClassUid = QLatin1StringView(sopClass);
    object.sopInstanceUid = uid;
    object.transferSyntaxUid = QLatin1StringView(DcmXfer(syntax).getXferID());
    object.file = std::move(file);
    return object;
}

} // namespace

// `info` must describe exactly these `jpeg` bytes: the size, components and colour model come from
// it, and the stream itself is not looked at again.
DicomObject jpegStillObject(const StudyContext &study, const QString &uid, int number, const QByteArray &jpeg,
                            const JpegInfo &info)
{
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset &ds = *file->getDataset();
    putCommon(ds, study, study.stillSeriesUid, kStillSeries, u"US"_s, UID_SecondaryCaptureImageStorage, uid, number);
    putConversion(ds);
    putImagePixel(ds, info.components, photometricOf(info), info.width, info.height);
    putLossy(ds);
    putEncapsulatedFrames(ds, {jpeg});
    return objectOf(std::move(file), DicomObject::Kind::Still, uid, UID_SecondaryCaptureImageStorage, EXS_JPEGProcess1);
}

DicomObject uncompressedStillObject(const StudyContext &study, const QString &uid, int number, const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    // QImage pads its scan lines to 4 bytes while DICOM wants the rows without gaps. At a width of
    // 5 a line holds 16 bytes, of which only 15 are copied.
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset &ds = *file->getDataset();
    putCommon(ds, study, study.stillSeriesUid, kStillSeries, u"US"_s, UID_SecondaryCaptureImageStorage, uid, number);
    putConversion(ds);
    putImagePixel(ds, 3, u"RGB"_s, rgb.width(), rgb.height());
    putLossy(ds); // the workstation's picture was a JPEG already
    check(ds.putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8 *>(pixels.constData()),
                                    static_cast<unsigned long>(pixels.size())),
          "PixelData");
    return objectOf(std::move(file), DicomObject::Kind::Still, uid, UID_SecondaryCaptureImageStorage,
                    EXS_LittleEndianExplicit);
}

DicomObject reportObject(const StudyContext &study, const QString &uid, const QByteArray &pdf, const QString &title)
{
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset &ds = *file->getDataset();
    putCommon(ds, study, study.reportSeriesUid, kReportSeries, u"DOC"_s, UID_EncapsulatedPDFStorage, uid, 1);
    putConversion(ds);
    put(ds, DCM_AcquisitionDateTime, QString());
    // The pages carry their text as part of the document, so receivers are told that it may
    // identify the patient.
    put(ds, DCM_BurnedInAnnotation, u"YES"_s);
    putText(ds, DCM_DocumentTitle, title);
    check(ds.insertEmptyElement(DCM_ConceptNameCodeSequence), "ConceptNameCodeSequence");
    put(ds, DCM_MIMETypeOfEncapsulatedDocument, u"application/pdf"_s);
    // The true length of the PDF: DICOM values have an even length, so a PDF of 1001 bytes is
    // stored as 1002, and this number tells a reader where it ends.
    check(ds.putAndInsertUint32(DCM_EncapsulatedDocumentLength, Uint32(pdf.size())), "EncapsulatedDocumentLength");
    check(ds.putAndInsertUint8Array(DCM_EncapsulatedDocument, reinterpret_cast<const Uint8 *>(pdf.constData()),
                                    static_cast<unsigned long>(pdf.size())),
          "EncapsulatedDocument");
    DicomObject object = objectOf(std::move(file), DicomObject::Kind::Report, uid, UID_EncapsulatedPDFStorage,
                                  EXS_LittleEndianExplicit);
    object.source = title;
    return object;
}

DicomObject clipObject(const StudyContext &study, const QString &uid, int number,
                       std::shared_ptr<const ClipFrames> frames, const JpegInfo &info, double frameTimeMs)
{
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset &ds = *file->getDataset();
    putCommon(ds, study, study.clipSeriesUid, kClipSeries, u"US"_s, UID_UltrasoundMultiframeImageStorage, uid, number);
    put(ds, DCM_ImageType, u"ORIGINAL\\PRIMARY"_s);
    putImagePixel(ds, info.components, photometricOf(info), info.width, info.height);
    // `frames` must not be null, and it is read here before it is moved into the object at the
    // end.
    put(ds, DCM_NumberOfFrames, QString::number(frames->frames.size()));
    // Points viewers to Frame Time as the attribute that spaces the frames.
    check(ds.putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_FrameTime), "FrameIncrementPointer");
    // Ten significant digits keep the text within the 16 characters of a decimal string: 1000 / 30
    // gives 33.33333333.
    put(ds, DCM_FrameTime, QString::number(frameTimeMs, 'g', 10));
    // A whole number of at least 1: 40 ms gives 25, while 2500 ms gives 0.4, which rounds to 0 and
    // is raised to 1. `frameTimeMs` has to be above 0.
    put(ds, DCM_CineRate, QString::number(qMax(1, qRound(1000.0 / frameTimeMs))));
    putLossy(ds);
    // No Pixel Data: the frames are streamed from their file when the object is written.
    DicomObject object = objectOf(std::move(file), DicomObject::Kind::Clip, uid, UID_UltrasoundMultiframeImageStorage,
                                  EXS_JPEGProcess1);
    object.frames = std::move(frames);
    return object;
}

} // namespace zedirezov::dicom
