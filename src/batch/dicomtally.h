#pragma once

// What `dicom` tells as it goes: each patient's objects, warnings and errors,
// the progress, the summary, the exit status and the record of every object.

#include "batch/archivelog.h"
#include "batch/dicomdestination.h"
#include "batch/progressline.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace zedirezov::batch {

/// One object's line in the record: what it was made of and how it ended.
struct ObjectRecord
{
    QString file;           ///< the file of the disc it was made of; the report's title for the report
    QString sopInstanceUid; ///< empty for a file that gave no object
    QString outcome;        ///< "written", "stored", "not written", "not stored", "left out", "not sent"
    QString reason;         ///< why, where it was not written or stored; "not verified" where unchecked
};

/// What one patient's archiving came to, for the tally.
struct PatientResult
{
    QList<int> stored{0, 0, 0}; ///< per kind: stills, clips, report
    QStringList warnings;       ///< left out, not archived, the report's errors
    QStringList errors;         ///< not stored
    SendNotes send;
    QList<ObjectRecord> records; ///< a line per object and per file left out, for --report
};

/// The patient a result is told under.
struct TalliedPatient
{
    QString id;
    QString name;
};

/// The progress line, each patient's warnings and errors and the summary on
/// standard error; what was written or stored on standard output; with
/// --report, a CSV line per object.
class DicomTally
{
public:
    /// `recordFile`: the CSV record to write; empty for none. Throws Failure
    /// when it cannot be created.
    DicomTally(QTextStream &out, QTextStream &err, int total, bool terminal, const QString &recordFile);

    void patient(const TalliedPatient &patient, const PatientResult &r, const QStringList &lines);

    /// A patient the run did not come to, as when the PACS stopped answering.
    void notSent(const TalliedPatient &patient);

    /// The DICOMDIR on standard output; what each patient had stored and the totals on standard error.
    void summary(const QString &dicomdir);

    int status() const;
    void failed() { ++m_failed; }

    /// The DICOMDIR's warnings: the run ends with warnings.
    void fileSetWarnings(const QStringList &warnings);

    /// Shown at once, so that a run whose first study takes long is not silent.
    void started() { m_progress.show(0, m_total); }
    /// Before a line of another's on standard error.
    void endProgress() { m_progress.end(); }

    /// Appended to the totals: the associations used, whether verified.
    void setSendingText(const QString &text) { m_sendingText = text; }
    int notVerified() const { return m_notVerified; }

private:
    void record(const TalliedPatient &patient, const QList<ObjectRecord> &records);

    QTextStream &m_out;
    QTextStream &m_err;
    int m_total;
    ProgressLine m_progress;
    std::optional<ArchiveLog> m_record;
    QString m_recordError;
    QStringList m_stored; // a line per patient, for the summary
    int m_objects = 0;
    int m_withWarnings = 0;
    int m_failed = 0;
    bool m_fileSetWarned = false;
    int m_notVerified = 0;
    QString m_checkText;
    QString m_sendingText;
};

/// "1 still", "2 stills".
QString countText(int count, const QString &one, const QString &many);

} // namespace zedirezov::batch
