#pragma once

#include <QString>

namespace zedirezov::dicom {

struct DicomObject;

/// Writes `object` as a DICOM file (its file meta information and data set)
/// at `path`, in `transferSyntaxUid`, or in the object's own transfer syntax
/// when it is empty; a JPEG object written uncompressed is decoded first.
/// A clip is streamed: its header through DCMTK, then its frames read from
/// their file one at a time, as JPEG Baseline fragments (the Basic Offset
/// Table, or past 4 GB the Extended Offset Table beside an empty one) or, in
/// Explicit VR Little Endian, decoded to RGB (Failure past 4 GB uncompressed).
/// The file is written where it is named: callers that need it whole or not at
/// all write to a temporary name and rename. Throws Failure with the reason,
/// out of memory too.
void writeObjectFile(const DicomObject &object, const QString &path, const QString &transferSyntaxUid = {});

} // namespace zedirezov::dicom
