#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zedirezov::dicom {

enum class Medium;

/// One complete object of a File-set, as its DICOMDIR lists it.
struct FileSetEntry
{
    QString fileId; ///< relative to the File-set's folder, with "/"
    QString sopInstanceUid;
    QString studyUid;
    /// The study record's date: the object's Study Date, else its Series,
    /// Acquisition or Content Date, else 19000101; never the day of writing.
    QString studyDate;
    QString studyTime; ///< the same with the times, else 000000
};

/// What a look through a File-set's folder found.
struct FileSetContents
{
    QList<FileSetEntry> entries; ///< sorted by file ID
    QStringList damaged;         ///< files named as objects that do not parse as DICOM, full paths
};

/// Every object in `folder`'s P*/S*/* folders, named as FileSetWriter names
/// them, that parses as DICOM; folders among them that hold nothing are removed.
FileSetContents scanFileSet(const QString &folder);

/// Removes what a run that was stopped left in `folder`: its objects'
/// temporaries (".part") and the DICOMDIR's.
void removeLeftovers(const QString &folder);

/// The File-set UID: "2.25." and a name-based UUID of the entries' file IDs
/// and SOP Instance UIDs, in their order; the same objects give the same UID.
QString fileSetUidOf(const QList<FileSetEntry> &entries);

/// Whether `path` parses as a DICOMDIR.
bool dicomDirParses(const QString &path);

/// Writes the DICOMDIR of `entries` in `folder`, through a temporary beside it
/// renamed over the old one; the same entries give the same bytes. Throws
/// Failure with the system's reason.
/// The application profile is that of `medium`.
void writeDicomDir(const QString &folder, const QList<FileSetEntry> &entries, Medium medium);

/// Renames `from` to `to`, over a file already there. Throws Failure with the system's reason.
void renameOver(const QString &from, const QString &to);

/// The temporary a file is written to before it is renamed into place.
QString temporaryNameOf(const QString &path);

} // namespace zedirezov::dicom
