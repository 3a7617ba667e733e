#pragma once

#include <QList>
#include <QString>

#include <memory>

class DcmFileFormat;

namespace zedirezov::dicom {

/// One frame of a clip: a JPEG stream in the clip's file, read only when the
/// object is written.
struct ClipFrame
{
    qint64 offset = 0;               ///< of the JPEG stream in the file
    quint32 size = 0;                ///< its stored bytes
    quint32 scanStart = 0;           ///< offset of its first SOS marker, where missing Huffman tables go
    bool lacksHuffmanTables = false; ///< the standard tables are put in before its scan

    /// The bytes of its fragment: the standard tables put in where missing, padded to an even length.
    quint64 fragmentLength() const;
};

/// Where a clip's frames are; the object holds their places, never their bytes.
struct ClipFrames
{
    QString path;
    QList<ClipFrame> frames;
    int width = 0; ///< of every frame, from the first frame's header
    int height = 0;
    int components = 0; ///< 1 or 3
};

/// One DICOM object of an examination, ready to be written or sent.
struct DicomObject
{
    enum class Kind { Still, Report, Clip };
    Kind kind = Kind::Still;
    QString source; ///< the file it was made from; the report's title for the report
    QString sopClassUid;
    QString sopInstanceUid;
    QString transferSyntaxUid; ///< the one its data set is held in
    /// The data set and its file meta information; a clip's without its Pixel
    /// Data, which is streamed from `frames` when the object is written.
    std::shared_ptr<DcmFileFormat> file;
    std::shared_ptr<const ClipFrames> frames; ///< a clip's frames; null for an object held whole
};

/// The name of a kind as the summary counts it: "still", "report", "clip".
QString kindName(DicomObject::Kind kind);

} // namespace zedirezov::dicom
