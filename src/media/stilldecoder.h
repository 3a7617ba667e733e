#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace zedirezov::media {

/// One still read from its file, or the reader's reason why not.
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

/// The text of the error box for a still that cannot be read.
QString unreadableStillText(const QString &path, const QString &reason);

} // namespace zedirezov::media
