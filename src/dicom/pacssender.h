#pragma once

#include <QList>
#include <QString>

namespace zedirezov::dicom {

struct ArchivedStudy;

/// Where objects are sent: the PACS's host, port and AE title, ours, and how
/// long each step may take.
struct PacsAddress
{
    QString host;
    quint16 port = 104;
    QString ourAeTitle = QStringLiteral("ZEDIREZOV");
    QString theirAeTitle = QStringLiteral("ANY-SCP");
    int connectTimeoutSeconds = 10; ///< the connection and the association's negotiation
    int storeTimeoutSeconds = 60;   ///< each C-STORE's answer

    /// "HOST:PORT (AE title)", for messages.
    QString text() const;
};

/// How sending one object ended.
struct StoreOutcome
{
    QString sopInstanceUid;
    bool stored = false;
    QString error;    ///< why not, after the retry; empty when stored
    int attempts = 0;
};

/// Sends examinations to a PACS with DCMTK: a C-ECHO first, then each study
/// over an association of its own, JPEG Baseline objects as they are where
/// the PACS takes it and Explicit VR Little Endian otherwise.
class PacsSender
{
public:
    explicit PacsSender(PacsAddress address);

    /// Asks the PACS for a C-ECHO; throws Failure with the reason when it does not answer.
    void echo() const;

    /// Stores each object of the study; one that fails is tried once more
    /// (over a new association when the first one broke).
    QList<StoreOutcome> send(const ArchivedStudy &study) const;

    /// Parses "HOST:PORT"; false for anything else.
    static bool parseHostPort(const QString &text, PacsAddress &address);

private:
    PacsAddress m_address;
};

} // namespace zedirezov::dicom
