/*
 * Takes in each patient's result, prints it as it arrives and keeps the counts behind the totals
 * and the exit status. patient() and notSent() feed the counters and the optional CSV record;
 * summary() closes the record and prints the totals. A record that breaks counts as a failure, so
 * status() is final only after summary(), and the sending text has to be set before it.
 */
#include "batch/dicomtally.h"

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "common/failure.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

QString countText(int count, const QString &one, const QString &many)
{
    return count == 1 ? u"1 "_s + one : u"%1 %2"_s.arg(count).arg(many);
}

namespace {

QString storedText(const PatientResult &r)
{
    QStringList parts;
    if (r.stored.at(0) > 0)
        parts.append(countText(r.stored.at(0), u"still"_s, u"stills"_s));
    if (r.stored.at(1) > 0)
        parts.append(countText(r.stored.at(1), u"clip"_s, u"clips"_s));
    if (r.stored.at(2) > 0)
        parts.append(u"the report"_s);
    return parts.isEmpty() ? u"nothing stored"_s : parts.join(u", "_s) + u" stored"_s;
}

} // namespace

DicomTally::DicomTally(QTextStream &out, QTextStream &err, int total, bool terminal, const QString &recordFile)
    : m_out(out), m_err(err), m_total(total), m_progress(err, u"archiving"_s, terminal)
{
    if (!recordFile.isEmpty())
        m_record.emplace(recordFile);
}

void DicomTally::patient(const TalliedPatient &patient, const PatientResult &r, const QStringList &lines)
{
    for (const QString &line : lines)
        writeLine(m_out, QDir::toNativeSeparators(line));
    m_out.flush();
    // The progress line is ended first, or the messages would run on behind it.
    if (!r.warnings.isEmpty() || !r.errors.isEmpty() || !r.send.notes.isEmpty())
        m_progress.end();
    const QString id = escapeControls(patient.id);
    // Giving arg() both texts at once fills the markers in one pass, so a %1 inside a note is left
    // as it is.
    for (const QString &note : r.send.notes)
        m_err << u"note: patient %1: %2\n"_s.arg(id, note);
    for (const QString &warning : r.warnings)
        m_err << u"warning: patient %1: %2\n"_s.arg(id, escapeControls(warning));
    for (const QString &error : r.errors)
        m_err << u"error: patient %1: %2\n"_s.arg(id, escapeControls(error));
    // The increment runs only for an unverified patient, and the text kept is that of the first
    // one.
    if (r.send.notVerified && m_notVerified++ == 0)
        m_checkText = r.send.checkText;
    m_stored.append(u"patient %1 %2: %3\n"_s.arg(id, escapeControls(patient.name), storedText(r)));
    m_objects += r.stored.at(0) + r.stored.at(1) + r.stored.at(2);
    // A patient with both errors and warnings counts as failed only, so the two counters do not
    // share a patient here.
    if (!r.errors.isEmpty())
        ++m_failed;
    else if (!r.warnings.isEmpty())
        ++m_withWarnings;
    record(patient, r.records);
    m_progress.show(int(m_stored.size()), m_total);
}

void DicomTally::notSent(const TalliedPatient &patient)
{
    // No line goes to m_stored, so the summary's list and the progress count leave this patient
    // out, while the totals count it as failed.
    ++m_failed;
    record(patient, {{QString(), QString(), u"not sent"_s, u"PACS 不再应答，已停止发送"_s}});
}

// A record that cannot be written any more is told once, and the run goes on without it.
void DicomTally::record(const TalliedPatient &patient, const QList<ObjectRecord> &records)
{
    if (!m_record)
        return;
    try {
        for (const ObjectRecord &r : records)
            m_record->add(patient.id, patient.name, r.file, r.sopInstanceUid, r.outcome, r.reason);
    } catch (const Failure &failure) {
        m_recordError = failure.text();
        // Dropping the log makes later calls return at the check above; the error text waits for
        // summary().
        m_record.reset();
    }
}

void DicomTally::summary(const QString &dicomdir)
{
    m_progress.end();
    // Closing can fail too, so it comes before the error check and the totals.
    if (m_record) {
        try {
            m_record->close();
        } catch (const Failure &failure) {
            m_recordError = failure.text();
        }
    }
    if (!m_recordError.isEmpty()) {
        writeError(m_err, m_recordError);
        ++m_failed;
    }
    if (!dicomdir.isEmpty())
        writeLine(m_out, QDir::toNativeSeparators(dicomdir));
    for (const QString &line : std::as_const(m_stored))
        m_err << line;
    if (m_notVerified > 0)
        m_err << u"warning: not verified: %1 (%2)\n"_s.arg(m_checkText,
                                                           countText(m_notVerified, u"patient"_s, u"patients"_s));
    // m_failed also counts failed() calls and a broken record, so it can pass the number of
    // patients: 3 failures of 3 and a broken record make 4, which the limits show as 0 archived
    // and 3 not.
    m_err << u"%1: %2 archived (%3 with warnings), %4 not completely archived; %5 stored%6\n"_s.arg(
        countText(m_total, u"patient"_s, u"patients"_s), QString::number(qMax(0, m_total - m_failed)),
        QString::number(m_withWarnings), QString::number(qMin(m_failed, m_total)),
        countText(m_objects, u"object"_s, u"objects"_s), m_sendingText);
}

int DicomTally::status() const
{
    if (m_failed > 0)
        return ExitFailure;
    // One unverified patient is enough for the warning status, even when every object was stored.
    return m_withWarnings > 0 || m_fileSetWarned || m_notVerified > 0 ? ExitWithWarnings : ExitOk;
}

void DicomTally::fileSetWarnings(const QStringList &warnings)
{
    if (!warnings.isEmpty())
        m_progress.end();
    for (const QString &warning : warnings)
        m_err << u"warning: "_s << warning << u'\n';
    // Once set it stays set, so a later empty list does not clear it.
    m_fileSetWarned = m_fileSetWarned || !warnings.isEmpty();
}

} // namespace zedirezov::batch
