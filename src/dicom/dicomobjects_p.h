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

/// An Ultrasound Multi-frame image holding each frame's JPEG bytes as JPEG Baseline.
DicomObject clipObject(const StudyContext &study, const QString &uid, int number, const QList<QByteArray> &frames,
                       const JpegInfo &info, double frameTimeMs);

} // namespace zedirezov::dicom
