#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zedirezov::dicom {

struct ArchivedStudy;
struct StudyAttributes;
class FolderLock;

/// The medium a File-set is written for, which chooses its DICOMDIR's
/// application profile: a CD (STD-GEN-CD) holds uncompressed objects only,
/// DVD, BD and USB (STD-GEN-DVD-JPEG, -BD-JPEG, -USB-JPEG) keep the JPEG ones.
enum class Medium { Cd, Dvd, Bd, Usb };

/// Writes examinations into a DICOM File-set: each object a file named after
/// its SOP Instance UID, in a folder per patient and one per study, and a
/// DICOMDIR listing them all. File IDs keep to what media allow (eight upper-case
/// letters or digits a component), so the names are hashes of the UIDs:
/// PXXXXXXX per Patient ID, SXXXXXXX per Study Instance UID, XXXXXXXX per object.
///
/// Runs into one folder take turns: each holds a lock on the folder itself
/// from its start to its DICOMDIR, and lists in the DICOMDIR every complete
/// object the folder holds, an earlier run's too.
class FileSetWriter
{
public:
    /// Takes the folder, which must exist, for this run: waits while another run
    /// writes into it (calling `waiting` first), then removes what a stopped
    /// run left there. Throws Failure, also when its DICOMDIR is a folder.
    explicit FileSetWriter(QString folder, const std::function<void()> &waiting = {}, Medium medium = Medium::Dvd);
    ~FileSetWriter();

    /// One object of a study: where it went, or why not.
    struct Written
    {
        QString path;  ///< full path; empty when not written
        QString error; ///< the system's reason; empty when written
    };

    /// Writes the study's objects, each to a temporary beside its place renamed
    /// into place, and tells how each went, in the study's order. Folders made
    /// for it that nothing landed in are removed again.
    QList<Written> writeEach(const ArchivedStudy &study, const StudyAttributes &attributes);

    /// The full paths of the study's objects, written as writeEach() writes
    /// them. Throws Failure with the reason of the first that could not be.
    QStringList write(const ArchivedStudy &study, const StudyAttributes &attributes);

    /// What the DICOMDIR came to.
    struct Finished
    {
        QString path;         ///< empty when the folder holds no object
        QStringList warnings; ///< a damaged DICOMDIR rebuilt, files that are no objects, no lock
    };

    /// Writes the DICOMDIR anew, of every complete object in the folder, sorted
    /// by file ID; none when the folder never held one. Throws Failure.
    Finished finish();

    /// Creates `folder` when only its last component is missing, never its
    /// parents; throws Failure when it cannot be or is no folder.
    static void prepareFolder(const QString &folder);

private:
    QString m_folder;
    std::unique_ptr<FolderLock> m_lock;
    Medium m_medium = Medium::Dvd;
};

/// The file ID component for a UID or Patient ID: `prefix` and the first hex
/// digits of its SHA-1, upper case, eight characters in all.
QString fileIdComponent(const QString &prefix, const QString &value);

} // namespace zedirezov::dicom
