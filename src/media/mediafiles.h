#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

namespace zedirezov::media {

/// The still images of a patient folder: full paths of the files named
/// "c*.jpg" without regard to case, hidden ones included, folders and special
/// files left out, in name order without regard to case. A name that is not
/// UTF-8 is among them as files::decodeLocalName() gives it, which the stills'
/// readers (decodeStill(), files::openRegularFile()) open by its bytes.
QStringList listStills(const QString &folder);

/// The clips of a folder: names of the files "*.avi" without regard to case,
/// hidden files, folders and special files left out, sorted by name without
/// regard to case.
QStringList listClips(const QString &folder);

/// The zoom window's picture area for its outer width and height: a 4:3 area
/// 20 pixels inside the nearer pair of edges, placed (W - w) / 2 - 5 and
/// (H - h) / 2 - 10, with integer division; empty below 20 pixels.
QRect zoomPictureArea(int outerWidth, int outerHeight);

} // namespace zedirezov::media
