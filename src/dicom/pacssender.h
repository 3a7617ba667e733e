#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace zedirezov {
class TemporaryFolder;
}

namespace zedirezov::dicom {

class AssociationPool;
struct ArchivedStudy;
struct DicomObject;
class Association;

/// Where objects are sent: the PACS's host, port and AE title, ours, and how
/// long each step may take.
struct PacsAddress
{
    QString host;
    quint16 port = 104;
    QString ourAeTitle = QStringLiteral("ZEDIREZOV");
    QString theirAeTitle = QStringLiteral("ANY-SCP");
    int connectTimeoutSeconds = 10; ///< the connection, the negotiation and the C-ECHO

    /// "HOST:PORT (AE title)", for messages.
    QString text() const;
};

/// How a run sends: how many associations at most, when a peer counts as
/// stalled, whether the peer is asked afterwards what it holds.
struct SendOptions
{
    int associations = 4;
    int timeoutSeconds = 30; ///< see StallWatch; also how long a refusal at one association is tried again
    bool verify = false;
};

/// How sending one object ended.
struct StoreOutcome
{
    QString sopInstanceUid;
    bool stored = false;
    QString error; ///< why not, after the retry; empty when stored
    int attempts = 0;
};

/// How sending one study ended.
struct StudySent
{
    enum class Check { NotAsked, Verified, NotVerified };
    QList<StoreOutcome> objects; ///< in the study's order
    QStringList notes;           ///< refusals met, and how the run went on
    bool stalled = false;        ///< not stored because the peer stopped answering
    Check check = Check::NotAsked;
    QString checkText; ///< why not verified
};

/// Sends examinations to a PACS with DCMTK: a C-ECHO first, then each study
/// over an association of a shared pool (see AssociationPool). Each object is
/// written by writeObjectFile() into the run's temporary folder, in the
/// transfer syntax the PACS accepted (JPEG Baseline as it is, else decoded),
/// streamed from there and removed after its C-STORE.
class PacsSender
{
public:
    PacsSender(PacsAddress address, SendOptions options);
    ~PacsSender();

    /// Asks the PACS for a C-ECHO; throws Failure with the reason when it does not answer.
    void echo() const;

    /// Stores each object of the study; one that fails is tried once more
    /// (over a new association when the first one broke), one the peer
    /// stalled on is not. With `verify`, a C-FIND then checks each stored one.
    StudySent send(const ArchivedStudy &study);

    /// No more associations from now on: each study still to send fails with `why`.
    void stop(const QString &why);

    /// The most associations open at once in this run, and the peer's limit as met.
    int associationsUsed() const;
    int associationLimit() const;

    /// Parses "HOST:PORT"; false for anything else.
    static bool parseHostPort(const QString &text, PacsAddress &address);

private:
    struct Attempt;
    void storeObject(const DicomObject &object, std::unique_ptr<Association> &association, StoreOutcome &outcome,
                     StudySent &sent);
    Attempt storeOnce(Association &association, const DicomObject &object);
    void verify(Association &association, const ArchivedStudy &study, StudySent &sent) const;
    void countStall(const StudySent &sent);

    PacsAddress m_address;
    SendOptions m_options;
    std::unique_ptr<TemporaryFolder> m_files; // removed on SIGINT and SIGTERM too
    std::unique_ptr<AssociationPool> m_pool;
    std::atomic<int> m_stallsInRow = 0;
};

} // namespace zedirezov::dicom
