#pragma once

// A clip's frames where they are stored: checked by their JPEG headers when
// the clip is archived, read one at a time when its object is written.

#include "dicom/dicomobject.h"

#include <QByteArray>
#include <QFile>

class QIODevice;

namespace zedirezov::dicom {

struct AviClip;
struct JpegInfo;

/// The DHT segment of the standard Huffman tables (ITU-T T.81, K.3).
const QByteArray &standardHuffmanTablesSegment();

/// Places the frames of `clip`, read from `path`, reading of each frame only
/// its header up to the first scan. Empty text when every frame is a baseline
/// JPEG of the first frame's size that fits a DICOM fragment; why not otherwise.
/// `first` gets the first frame's header.
QString indexClipFrames(const AviClip &clip, const QString &path, ClipFrames &frames, JpegInfo &first);

/// Reads a clip's frames from its file, as the fragments of its object hold
/// them. Throws Failure naming the file when it cannot be read as it was placed.
class ClipFrameReader
{
public:
    explicit ClipFrameReader(const ClipFrames &frames);

    /// The frame's JPEG stream, the standard tables put in where missing; unpadded.
    QByteArray frame(qsizetype index);

    /// Writes frame()'s bytes to `out` a piece at a time, padded to an even
    /// length; false when `out` takes fewer bytes than given.
    bool copyFragment(qsizetype index, QIODevice &out);

private:
    QByteArray readAt(qint64 offset, qint64 size);
    bool copyRange(qint64 offset, qint64 size, QIODevice &out);

    const ClipFrames &m_frames;
    QFile m_file;
};

} // namespace zedirezov::dicom
