/*
 * Hands a study's objects either to a File-set writer or to a PACS sender. The constructor picks
 * one by whether an output folder was given and fills just that optional; the other methods branch
 * on which one is filled. A caller stores its studies first and calls finish() last, since that is
 * when the folder's DICOMDIR is written.
 */
#include "batch/dicomdestination.h"

#include "batch/dicomarguments.h"
#include "batch/dicomsending.h"

#include "dicom/studyarchive.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

Destination::Destination(const DicomArguments &a, QTextStream &err) : m_sending(a.sending)
{
    if (!a.outFolder.isEmpty()) {
        dicom::FileSetWriter::prepareFolder(a.outFolder);
        const QString folder = QDir(a.outFolder).absolutePath();
        const auto waiting = [&err, folder] {
            err << u"正在等待另一个运行写完 %1 …\n"_s.arg(QDir::toNativeSeparators(folder));
            // Flushed so that the message shows before the wait rather than after it.
            err.flush();
        };
        m_fileSet.emplace(folder, waiting, a.medium);
    } else {
        m_sender.emplace(pacsAddressOf(a), a.sending);
        m_address = pacsAddressOf(a).text();
        // A PACS that fails the echo ends the constructor by exception, before a study is sent.
        m_sender->echo();
    }
}

QList<dicom::StoreOutcome> Destination::store(const dicom::ArchivedStudy &study,
                                              const dicom::StudyAttributes &attributes, QStringList &lines,
                                              SendNotes &notes)
{
    if (m_sender) {
        dicom::StudySent sent = m_sender->send(study);
        for (const dicom::StoreOutcome &outcome : std::as_const(sent.objects)) {
            if (outcome.stored)
                lines.append(outcome.sopInstanceUid);
        }
        notes = {sent.notes, sent.stalled, sent.check == dicom::StudySent::Check::NotVerified, sent.checkText};
        return sent.objects;
    }
    // A folder has no peer to report on, so `notes` stays as the caller passed it.
    return write(study, attributes, lines);
}

void Destination::stop(const QString &why)
{
    if (m_sender)
        m_sender->stop(why);
}

QString Destination::sendingText(int notVerified) const
{
    return m_sender ? sendingSummary(*m_sender, m_sending, notVerified) : QString();
}

dicom::FileSetWriter::Finished Destination::finish()
{
    return m_fileSet ? m_fileSet->finish() : dicom::FileSetWriter::Finished();
}

QList<dicom::StoreOutcome> Destination::write(const dicom::ArchivedStudy &study,
                                              const dicom::StudyAttributes &attributes, QStringList &lines)
{
    QList<dicom::StoreOutcome> outcomes;
    const QList<dicom::FileSetWriter::Written> written = m_fileSet->writeEach(study, attributes);
    for (qsizetype i = 0; i < written.size(); ++i) {
        // Results pair with objects by index, so writeEach() has to keep the study's order. An
        // empty error means written and puts the path in `lines`; a failed object shows in the
        // outcomes alone.
        outcomes.append({study.objects.at(i).sopInstanceUid, written.at(i).error.isEmpty(), written.at(i).error, 1});
        if (written.at(i).error.isEmpty())
            lines.append(written.at(i).path);
    }
    return outcomes;
}

} // namespace zedirezov::batch
