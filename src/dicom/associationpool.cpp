#include "dicom/associationpool.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

AssociationPool::AssociationPool(AssociationSetup setup, int limit, int retrySeconds)
    : m_setup(std::move(setup)), m_retrySeconds(retrySeconds), m_limit(std::max(1, limit))
{}

AssociationPool::~AssociationPool()
{
    closeIdle();
}

std::unique_ptr<Association> AssociationPool::take(QString &error, bool &stalled, QStringList &notes)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_stopped.isEmpty() || !m_idle.empty() || m_open < m_limit; });
        if (!m_stopped.isEmpty()) {
            error = m_stopped;
            stalled = true;
            return nullptr;
        }
        if (!m_idle.empty()) {
            std::unique_ptr<Association> idle = std::move(m_idle.back());
            m_idle.pop_back();
            return idle;
        }
        ++m_open;
        lock.unlock();
        std::unique_ptr<Association> opened = openOne(error, stalled, notes);
        lock.lock();
        if (opened) {
            m_mostOpen = std::max(m_mostOpen, ++m_live);
            return opened;
        }
        --m_open;
        m_changed.notify_all();
        if (!error.isEmpty())
            return nullptr;
        // Refused as transient while others are open: this study waits for one of theirs.
    }
}

// Opens one association in a slot already counted in m_open. A transient
// refusal while others are open lowers the limit to those and returns nullptr
// with no error; as the only one, it is tried again until the retry time ends.
std::unique_ptr<Association> AssociationPool::openOne(QString &error, bool &stalled, QStringList &notes)
{
    const QDeadlineTimer deadline{std::chrono::seconds(m_retrySeconds)};
    int pauseMsecs = 50;
    bool told = false;
    for (;;) {
        Refusal refusal;
        std::unique_ptr<Association> opened = Association::open(m_setup, refusal);
        stalled = refusal.stalled;
        if (opened || !refused(refusal, error, notes))
            return opened;
        if (!error.isEmpty())
            return nullptr;
        if (stopped(error))
            return nullptr;
        if (deadline.hasExpired()) {
            error = u"%1；%2 秒内重试均被拒绝"_s.arg(refusal.text).arg(m_retrySeconds);
            stalled = true;
            return nullptr;
        }
        if (!told)
            notes.append(u"%1；稍后重试"_s.arg(refusal.text));
        told = true;
        QThread::msleep(ulong(std::min<qint64>(pauseMsecs, deadline.remainingTime())));
        pauseMsecs = std::min(pauseMsecs * 2, 1000);
    }
}

// Whether to try the same slot again: a transient refusal as the only open association.
// Called without the mutex held.
bool AssociationPool::refused(const Refusal &refusal, QString &error, QStringList &notes)
{
    const std::lock_guard lock(m_mutex);
    const int others = m_open - 1;
    // A peer that leaves the request unanswered while it serves our others
    // (one association at a time, the rest queued) is busy, not gone.
    if (!refusal.transient && !(refusal.stalled && others >= 1)) {
        error = refusal.text;
        return false;
    }
    if (others >= 1) {
        if (m_limit > others) {
            m_limit = others;
            notes.append(u"%1；改用 %2 个关联继续"_s.arg(refusal.text).arg(m_limit));
        }
        return false;
    }
    m_limit = 1;
    return true;
}

void AssociationPool::giveBack(std::unique_ptr<Association> association)
{
    std::unique_lock lock(m_mutex);
    if (association->usable() && m_stopped.isEmpty() && m_open <= m_limit) {
        m_idle.push_back(std::move(association));
    } else {
        --m_open;
        --m_live;
        lock.unlock();
        association->release();
        association.reset();
        lock.lock();
    }
    m_changed.notify_all();
}

void AssociationPool::shrink(QStringList &notes, const QString &why)
{
    const std::lock_guard lock(m_mutex);
    if (m_limit > 1) {
        --m_limit;
        notes.append(u"%1；改用 %2 个关联继续"_s.arg(why).arg(m_limit));
    }
}

bool AssociationPool::stopped(QString &error) const
{
    const std::lock_guard lock(m_mutex);
    error = m_stopped;
    return !error.isEmpty();
}

void AssociationPool::stop(const QString &why)
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = why;
    }
    *m_setup.cancelled = true; // the exchanges on their way end now
    closeIdle();
    m_changed.notify_all();
}

void AssociationPool::closeIdle()
{
    std::vector<std::unique_ptr<Association>> idle;
    {
        const std::lock_guard lock(m_mutex);
        idle.swap(m_idle);
        m_open -= int(idle.size());
        m_live -= int(idle.size());
    }
    for (const auto &association : idle)
        association->release();
}

int AssociationPool::mostOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_mostOpen;
}

int AssociationPool::limit() const
{
    const std::lock_guard lock(m_mutex);
    return m_limit;
}

} // namespace zedirezov::dicom
