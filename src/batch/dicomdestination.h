#pragma once

// Where `dicom` puts the objects: a DICOM File-set's folder or a PACS.

#include "dicom/filesetwriter.h"
#include "dicom/pacssender.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace zedirezov::dicom {
struct ArchivedStudy;
struct StudyAttributes;
} // namespace zedirezov::dicom

namespace zedirezov::batch {

struct DicomArguments;

/// What sending a study told beside each object's outcome.
struct SendNotes
{
    QStringList notes;        ///< the peer's refusals and how the run went on
    bool stalled = false;     ///< the peer stopped answering
    bool notVerified = false; ///< --verify could not ask the peer
    QString checkText;
};

/// Where the objects go: a File-set's folder or a PACS.
class Destination
{
public:
    /// Opens the File-set's folder (waiting for another run's turn, told on
    /// `err`), or asks the PACS for a C-ECHO. Throws Failure.
    Destination(const DicomArguments &a, QTextStream &err);

    /// The outcome of each object, in the study's order, and what stdout lists of it.
    QList<dicom::StoreOutcome> store(const dicom::ArchivedStudy &study, const dicom::StudyAttributes &attributes,
                                     QStringList &lines, SendNotes &notes);

    /// Whether the objects go to a PACS (stored) rather than into a folder (written).
    bool sends() const { return m_sender.has_value(); }

    /// How many studies may be on their way at once: the File-set is written
    /// one study after the other; a PACS is sent one per association
    /// (--associations), since each store mostly waits for the PACS's answer.
    int studiesInFlight() const { return m_sender ? m_sending.associations : 1; }

    /// No more sending: the PACS stopped answering.
    void stop(const QString &why);

    /// For the summary: over how many associations the objects went, whether they were verified.
    QString sendingText(int notVerified) const;

    QString pacsText() const { return m_sender ? m_address : QString(); }

    /// The DICOMDIR, written now of every object in the folder; nothing when sending.
    dicom::FileSetWriter::Finished finish();

private:
    QList<dicom::StoreOutcome> write(const dicom::ArchivedStudy &study, const dicom::StudyAttributes &attributes,
                                     QStringList &lines);

    std::optional<dicom::FileSetWriter> m_fileSet;
    std::optional<dicom::PacsSender> m_sender;
    dicom::SendOptions m_sending;
    QString m_address;
};

} // namespace zedirezov::batch
