#pragma once

#include <QString>

namespace zedirezov::discimage {

/// Why `volumeId` cannot be an ISO 9660 volume id, empty when it can: 1 to 32
/// of the characters A-Z, 0-9 and _ (the standard's d-characters).
QString isoVolumeIdError(const QString &volumeId);

/// Writes `folder`'s tree as an ISO 9660 image at `isoPath`, by running xorriso:
/// ISO 9660 Level 1 names (8.3), a Joliet tree beside it, Rock Ridge for the
/// original names and times. `volumeId` is the primary volume id (see
/// isoVolumeIdError); `jolietVolumeId` (the institution, say) becomes the Joliet
/// volume id, which systems showing Joliet names show as the disc's name: its
/// first 16 characters, the ones Joliet forbids (* / : ; ? \ and controls)
/// replaced by _; empty leaves the primary one.
/// Refused before anything is written: an image larger than `mediumBytes`, or a
/// file of 4 GiB or more (ISO 9660 holds a file in one extent of at most
/// 4 GiB - 1). Written under a temporary name beside `isoPath` and renamed into
/// place, an old image of that name replaced only then. Returns an empty string
/// on success, else the reason in the user's words, naming the files.
QString writeIsoImage(const QString &folder, const QString &isoPath, const QString &volumeId,
                      const QString &jolietVolumeId, qint64 mediumBytes);

} // namespace zedirezov::discimage
