#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zedirezov::dicom {

/// The video of an AVI clip as it is stored: its coded frames and timing.
struct AviClip
{
    QByteArray codec;         ///< the video stream's compression, as four characters ("MJPG")
    QList<QByteArray> frames; ///< each video frame's stored bytes, in order
    double frameTimeMs = 0;   ///< from the main AVI header (microseconds per frame)
    int width = 0;
    int height = 0;
    QString error;            ///< why the file is no readable AVI; empty when it is

    /// Whether every frame is a JPEG picture (Motion-JPEG).
    bool isMotionJpeg() const;
};

/// Reads the RIFF structure of an AVI file: the headers of its first video
/// stream and the frames of the `movi` lists (of every RIFF part, "rec " lists
/// included), without decoding them.
AviClip readAviClip(const QString &path);

/// readAviClip() of bytes already read.
AviClip parseAviClip(const QByteArray &bytes);

} // namespace zedirezov::dicom
