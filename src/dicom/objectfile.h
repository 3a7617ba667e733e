#pragma once

#include <QString>

namespace zedirezov::dicom {

struct DicomObject;

/// Writes `object` as a DICOM file (its file meta information and data set)
/// at `path`, in `transferSyntaxUid`, or in the object's own transfer syntax
/// when it is empty; a JPEG object written uncompressed is decoded first.
/// The file is written where it is named: callers that need it whole or not at
/// all write to a temporary name and rename. Throws Failure with the reason.
void writeObjectFile(const DicomObject &object, const QString &path, const QString &transferSyntaxUid = {});

} // namespace zedirezov::dicom
