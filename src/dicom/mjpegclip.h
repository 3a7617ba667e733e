#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zedirezov::dicom {

/// Where one video frame's stored bytes are in the AVI file.
struct AviFrame
{
    qint64 offset = 0; ///< of the chunk's data, past its header
    quint32 size = 0;
};

/// The video of an AVI clip as it is stored: where its coded frames are and
/// their timing; the frames themselves are not read.
struct AviClip
{
    QByteArray codec;       ///< the video stream's compression, as four characters ("MJPG")
    QList<AviFrame> frames; ///< each video frame's chunk, in order
    double frameTimeMs = 0; ///< the main header's microseconds per frame, else the stream's dwScale/dwRate; 0 unknown
    int width = 0;
    int height = 0;
    QString error; ///< why the file is no readable AVI; empty when it is
};

/// Reads the RIFF structure of an AVI file, headers only (the file is sought
/// through, never read whole): the headers of its first video stream and the
/// frame chunks of the `movi` lists of every RIFF part (the `AVIX` parts of an
/// OpenDML file over 4 GB, "rec " lists included). Index chunks are skipped.
AviClip readAviClip(const QString &path);

} // namespace zedirezov::dicom
