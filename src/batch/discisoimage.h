#pragma once

// `disc --iso FILE`: the disc's finished folder as an ISO 9660 image, for a CD, DVD or BD.

#include "batch/batchcommand.h"
#include "dicom/filesetwriter.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zedirezov::batch {

/// What the medium holds, in bytes: CD 700 MB, DVD 4.7 GB, BD 25 GB; -1 for USB (no image).
qint64 discMediumBytes(dicom::Medium medium);

/// The image's ISO 9660 volume id: "ZDZ_" + the date written + the lowest and highest
/// ultrasound numbers of the disc ("ZDZ_20270103_20240001_20240036"), at most 32 of A-Z 0-9 _.
QString discVolumeId(const QDate &written, const QStringList &ultrasoundNumbers);

/// The image of one patient's tree with --per-patient: FILE's base name, "_" and the
/// tree's name, FILE's extension ("discs/a.iso", "D0000012" -> "discs/a_D0000012.iso").
QString perPatientIsoPath(const QString &isoPath, const QString &treeName);

/// Throws Failure when the image would lie in the disc's folder (it would hold itself),
/// in the backup set (nothing is written there), or in a folder that does not exist.
void refuseIsoPath(const QString &isoPath, const QString &outFolder, const QString &backupSet);

/// Writes `root` as the image `isoPath` for `medium`, the hospital's name as the Joliet
/// volume id. A refused image: its reason on standard error and ExitFailure, `root` kept.
int writeDiscIso(const BatchContext &context, const QString &root, const QString &isoPath, dicom::Medium medium,
                 const QString &volumeId, const QString &hospital);

} // namespace zedirezov::batch
