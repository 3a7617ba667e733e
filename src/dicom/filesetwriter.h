#pragma once

#include <QString>
#include <QStringList>

namespace zedirezov::dicom {

struct ArchivedStudy;
struct StudyAttributes;

/// Writes examinations into a DICOM File-set: each object a file named after
/// its SOP Instance UID, in a folder per patient and one per study, and a
/// DICOMDIR listing them all. File IDs keep to what media allow (eight upper-case
/// letters or digits a component), so the names are hashes of the UIDs:
/// PXXXXXXX per Patient ID, SXXXXXXX per Study Instance UID, XXXXXXXX per object.
class FileSetWriter
{
public:
    /// `folder` must exist; a DICOMDIR already in it is updated, not replaced.
    explicit FileSetWriter(QString folder);

    /// Writes the study's objects, each to a file beside its place and renamed
    /// into place, and returns their full paths. Throws Failure when one cannot be written.
    QStringList write(const ArchivedStudy &study, const StudyAttributes &attributes);

    /// Writes the DICOMDIR of every file written so far. Throws Failure.
    QString finish();

private:
    QString m_folder;
    QStringList m_written; // relative to m_folder, with "/"
};

/// The file ID component for a UID or Patient ID: `prefix` and the first hex
/// digits of its SHA-1, upper case, eight characters in all.
QString fileIdComponent(const QString &prefix, const QString &value);

} // namespace zedirezov::dicom
