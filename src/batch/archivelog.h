#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace zedirezov::batch {

/// One cell of a CSV row as RFC 4180 writes it: quoted when it holds a quote,
/// a comma or a line break, its quotes doubled; a cell that starts with
/// `=`, `+`, `-`, `@`, a tab or a carriage return gets a leading `'`, so that a
/// spreadsheet shows it as text instead of running it as a formula.
QString csvCell(const QString &value);

/// The record of an archiving run, a line per object: the patient, the file,
/// the SOP Instance UID, the outcome and the reason, as CSV (UTF-8 with a byte
/// order mark, CRLF line ends), the way spreadsheets on either system open it.
/// Each line is written as the object's outcome is known, so a run that is
/// stopped leaves the record of what it did.
class ArchiveLog
{
public:
    /// No record: every call does nothing.
    ArchiveLog() = default;

    /// Creates `path` (replacing a file there) and writes the header line.
    /// Throws Failure naming the file when it cannot be written.
    explicit ArchiveLog(const QString &path);

    bool isOpen() const { return m_file.isOpen(); }

    /// Writes one object's line; throws Failure when the file cannot take it.
    void add(const QString &patientId, const QString &patientName, const QString &file, const QString &sopInstanceUid,
             const QString &outcome, const QString &reason);

    /// Flushes and closes the file; throws Failure when what was written did not reach it.
    void close();

private:
    void writeRow(const QStringList &cells);

    QFile m_file;
};

} // namespace zedirezov::batch
