#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace zedirezov::media {

/// One still read from its file, or the reason why not: only a regular file is
/// read, and a picture whose header claims more than the decoding limit is refused.
struct DecodedStill
{
    QImage image;
    QString error; ///< empty when the image was read
};

/// Reads a still scaled straight to `size` (the decoder skips work at small
/// scales); the whole picture is stretched into it, whatever its proportions.
DecodedStill decodeStillScaled(const QString &path, const QSize &size);

/// Reads a still at full size, for the zoom window.
DecodedStill decodeStill(const QString &path);

/// Sets the program's limit for decoding any picture (kImageAllocationLimitMb),
/// once at start-up: Qt's decoders then refuse what would need more.
void limitImageAllocation();

/// The text of the error box for a still that cannot be read.
QString unreadableStillText(const QString &path, const QString &reason);

} // namespace zedirezov::media
