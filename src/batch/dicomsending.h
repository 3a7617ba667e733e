#pragma once

// How `dicom --send` sends: its options, the summary's words on the
// associations and the verification, and when the run gives up on a PACS.

#include <QString>
#include <QStringList>

namespace zedirezov::dicom {
class PacsSender;
struct SendOptions;
} // namespace zedirezov::dicom

namespace zedirezov::batch {

/// Takes --associations N, --timeout SECONDS or --verify at args[i] into
/// `options`; false for any other argument. Throws UsageError for a bad value.
bool takeSendingOption(const QStringList &args, qsizetype &i, dicom::SendOptions &options);

/// For the totals: " over 4 associations", the PACS's limit where it took
/// fewer, and "; verified" or "; not verified" with --verify.
QString sendingSummary(const dicom::PacsSender &sender, const dicom::SendOptions &options, int notVerified);

/// Studies the PACS stalled on, as they are told: two in a row, and it
/// stopped answering.
class StallCount
{
public:
    /// Counts a study told; true when the run is to stop now.
    bool told(bool stalled);
    bool stopped() const { return m_stopped; }

    /// The error the run ends with, naming the PACS.
    static QString text(const QString &pacs, int timeoutSeconds);

private:
    int m_inRow = 0;
    bool m_stopped = false;
};

} // namespace zedirezov::batch
