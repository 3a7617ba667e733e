#pragma once

#include "dicom/pacssender.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class DcmDataset;
class OFCondition;
struct T_ASC_Association;
struct T_ASC_Network;

namespace zedirezov::dicom {

class StallWatch;

/// What an association is opened with: the peer, the presentation contexts
/// (each an abstract syntax followed by its transfer syntaxes) and the limits.
struct AssociationSetup
{
    PacsAddress address;
    QList<QStringList> contexts;
    int negotiationSeconds = 10; ///< connecting and negotiating
    int exchangeSeconds = 30;    ///< each C-STORE or C-FIND, as the stall watch counts it
    /// Once true, every watch of these associations ends its exchange at once.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

/// Why an association was not opened.
struct Refusal
{
    QString text;
    bool transient = false; ///< the peer is busy or at its limit: later, or with fewer, it may accept
    bool stalled = false;   ///< the peer stopped answering during the negotiation
};

/// The peer's answer to one request, or why there is none.
struct DimseAnswer
{
    quint16 status = 0;
    QString error;        ///< empty when the peer answered
    bool stalled = false; ///< the stall watch ended it
};

/// One association with a PACS over DCMTK's lower layers (ASC, DIMSE), its
/// socket watched for stalls. Objects are sent from files, streamed.
class Association
{
public:
    /// Opens an association; nullptr and `refusal` when the peer cannot be reached or refuses.
    static std::unique_ptr<Association> open(const AssociationSetup &setup, Refusal &refusal);
    ~Association(); ///< aborts an association not released
    Association(const Association &) = delete;
    Association &operator=(const Association &) = delete;

    /// The accepted context for `abstractSyntax` in `transferSyntax`, else
    /// in Explicit, then Implicit VR Little Endian; 0 when there is none.
    /// `accepted` is the context's transfer syntax.
    quint8 contextFor(const QString &abstractSyntax, const QString &transferSyntax, QString &accepted) const;

    /// C-STORE of the DICOM file at `path`, written in the context's transfer syntax.
    DimseAnswer store(const QString &path, const QString &sopClass, const QString &sopInstance, quint8 context);
    DimseAnswer echo();
    /// C-FIND: the value of `returnedKey` ((group << 16) | element) in each match.
    DimseAnswer find(quint8 context, const QString &sopClass, DcmDataset &query, quint32 returnedKey,
                     QStringList &values);

    /// False once the association broke (aborted, stalled, peer gone).
    bool usable() const { return m_usable; }
    void release();

private:
    Association() = default;
    void broke(DimseAnswer &answer, const OFCondition &condition);

    T_ASC_Network *m_network = nullptr;
    T_ASC_Association *m_association = nullptr;
    std::shared_ptr<StallWatch> m_watch;
    int m_exchangeSeconds = 30;
    int m_lastResortSeconds = 70;
    quint16 m_nextMessageId = 1;
    bool m_usable = false;
};

/// A rejection's result, source and reason in words.
QString rejectionText(int result, int source, int reason);

} // namespace zedirezov::dicom
