#pragma once

#include "dicom/association.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace zedirezov::dicom {

/// The associations of a run, shared by the studies on their way: at most
/// `limit` open at once, an idle one taken again by the next study. When the
/// peer refuses an association as transient (busy, at its limit), the run
/// goes on with those it has, down to one; at one, the refusal is tried again
/// until `retrySeconds` have passed.
class AssociationPool
{
public:
    AssociationPool(AssociationSetup setup, int limit, int retrySeconds);
    ~AssociationPool();

    /// An open association, waiting for one when all are in use; nullptr and
    /// `error` when none can be had, `stalled` when because the peer stopped
    /// answering or kept refusing. Each refusal met on the way goes into `notes`.
    std::unique_ptr<Association> take(QString &error, bool &stalled, QStringList &notes);

    /// Hands an association back: kept for the next study while it is usable.
    void giveBack(std::unique_ptr<Association> association);

    /// The peer is short of resources: one association fewer from now on (never under one).
    void shrink(QStringList &notes, const QString &why);

    /// From now on take() fails at once with `why`; the idle associations are released.
    void stop(const QString &why);

    /// The most associations that were open at once.
    int mostOpen() const;
    /// How many may be open now.
    int limit() const;

private:
    std::unique_ptr<Association> openOne(QString &error, bool &stalled, QStringList &notes);
    bool refused(const Refusal &refusal, QString &error, QStringList &notes);
    void closeIdle();
    bool stopped(QString &error) const;

    const AssociationSetup m_setup;
    const int m_retrySeconds;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Association>> m_idle;
    int m_limit;
    int m_open = 0; ///< in use, idle and being opened
    int m_live = 0; ///< open: in use and idle
    int m_mostOpen = 0;
    QString m_stopped;
};

} // namespace zedirezov::dicom
