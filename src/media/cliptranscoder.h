#pragma once

#include <QString>

namespace zedirezov::media {

/// Transcodes an AVI clip (Motion-JPEG, as the workstation records them) into an
/// H.264 MP4 that a browser's `<video>` element plays: yuv420p, even dimensions
/// (an odd last column or row is cut), the clip's own frame timing, the index
/// (moov) before the media data so that playback starts before the whole file
/// is read. Frame by frame: memory stays bounded whatever the clip's length. One
/// thread; callers that transcode several clips run them side by side.
/// Written under a temporary name beside `mp4Path` and renamed into place, so
/// an interrupted run leaves no half file. Returns an empty string on success,
/// else the reason, in the user's words, naming the file.
/// `frameTimeMs`, when above 0, is the time of one frame (dicom::readAviClip's
/// frameTimeMs, so that the MP4 runs as the archived clip does where the AVI's
/// main header and stream header disagree); 0 takes the stream header's rate.
QString transcodeClipToMp4(const QString &aviPath, const QString &mp4Path, double frameTimeMs = 0);

} // namespace zedirezov::media
