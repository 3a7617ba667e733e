#pragma once

// Builders of the three kinds of objects an examination becomes, over DCMTK.

#include "dicom/dicomobject.h"
#include "dicom/studyattributes.h"

#include <QByteArray>
#include <QImage>
#include <QList>

namespace zedirezov::dicom {

struct JpegInfo;

/// What the objects of one study share: its attributes and UIDs.
struct StudyContext
{
    StudyAttributes attributes;
    QString studyUid;
    QString stillSeriesUid;
    QString clipSeriesUid;
    QString reportSeriesUid;
};

/// A Secondary Capture image holding the JPEG's own bytes as JPEG Baseline.
DicomObject jpegStillObject(const StudyContext &study, const QString &uid, int number, const QByteArray &jpeg,
                            const JpegInfo &info);

/// A Secondary Capture image holding the decoded picture uncompressed (RGB).
DicomObject uncompressedStillObject(const StudyContext &study, const QString &uid, int number, const QImage &image);

/// An Encapsulated PDF document.
DicomObject reportObject(const StudyContext &study, const QString &uid, const QByteArray &pdf, const QString &title);

/// An Ultrasound Multi-frame image of JPEG Baseline frames: its data set
/// without Pixel Data and the places of its frames, streamed from their file
/// (each frame a fragment) when the object is written. `frameTimeMs` > 0.
DicomObject clipObject(const StudyContext &study, const QString &uid, int number,
                       std::shared_ptr<const ClipFrames> frames, const JpegInfo &info, double frameTimeMs);

} // namespace zedirezov::dicom
