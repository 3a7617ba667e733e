#pragma once

#include <QString>

#include <memory>

class DcmFileFormat;

namespace zedirezov::dicom {

/// One DICOM object of an examination, ready to be written or sent.
struct DicomObject
{
    enum class Kind { Still, Report, Clip };
    Kind kind = Kind::Still;
    QString source;            ///< the file it was made from; the report's title for the report
    QString sopClassUid;
    QString sopInstanceUid;
    QString transferSyntaxUid; ///< the one its data set is held in
    std::shared_ptr<DcmFileFormat> file; ///< the data set and its file meta information
};

/// The name of a kind as the summary counts it: "still", "report", "clip".
QString kindName(DicomObject::Kind kind);

/// Makes DCMTK quiet: its log would write to standard error beside the
/// batch tool's own lines. Called before objects are made or sent.
void silenceDcmtkLog();

} // namespace zedirezov::dicom
