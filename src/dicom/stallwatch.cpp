/*
 * Counts the bytes of one connection and, on a thread of its own, looks ten times a second whether
 * enough of them moved. The connection reports through read() and wrote(), arm() and disarm()
 * bracket an exchange, and run() judges each look with stalledAt(). One mutex guards the shared
 * state, and a trip is final: arm() does not clear it.
 */
#include "dicom/stallwatch.h"

#include <QElapsedTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace zedirezov::dicom {

namespace {

// One clock for every watch: milliseconds since the first was made.
qint64 nowMsecs()
{
    // The clock is monotonic, so a change of the system time neither trips a watch nor holds one
    // back.
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

constexpr auto kLookEvery = std::chrono::milliseconds(100);

} // namespace

StallWatch::StallWatch(std::shared_ptr<const std::atomic<bool>> cancelled)
    : m_cancelled(std::move(cancelled)), m_thread([this] { run(); })
{}

StallWatch::~StallWatch()
{
    {
        // Set under the mutex, so the thread cannot miss the wake-up between its test of m_quit
        // and its wait.
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StallWatch::setSocket(int socket)
{
    const std::lock_guard lock(m_mutex);
    m_socket = socket;
}

void StallWatch::read(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    // A negative count, as a failed call returns, adds nothing.
    m_read += std::max<qint64>(bytes, 0);
}

void StallWatch::wrote(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    m_written += std::max<qint64>(bytes, 0);
}

// Called with the mutex held: bytes read, and written and acknowledged.
qint64 StallWatch::movedNow() const
{
    // Bytes still queued are taken off: 5000 written with 2000 queued count as 3000. Without a
    // socket or an answer, all written bytes count.
    int queued = 0;
    if (m_socket < 0 || ::ioctl(m_socket, SIOCOUTQ, &queued) != 0)
        queued = 0;
    return m_read + m_written - queued;
}

void StallWatch::arm(int limitSeconds)
{
    const std::lock_guard lock(m_mutex);
    m_armed = true;
    m_limitMsecs = qint64(limitSeconds) * 1000;
    // Starting both times afresh keeps the rest before this exchange from counting as silence.
    m_armedAt = m_lastMove = nowMsecs();
    m_moved = movedNow();
    // One sample is there from the start, and run() keeps at least one, so front() in stalledAt()
    // is valid.
    m_samples.assign(1, {m_armedAt, m_moved});
}

void StallWatch::disarm()
{
    const std::lock_guard lock(m_mutex);
    m_armed = false;
}

bool StallWatch::tripped() const
{
    const std::lock_guard lock(m_mutex);
    return m_tripped;
}

QString StallWatch::trippedText() const
{
    using namespace Qt::Literals::StringLiterals;
    const std::lock_guard lock(m_mutex);
    const qint64 seconds = m_limitMsecs / 1000;
    // Meaningful only after a trip, since each look while armed overwrites m_trip.
    switch (m_trip) {
    case Trip::Silent: return u"对方不再应答：%1 秒内毫无数据往来"_s.arg(seconds);
    case Trip::Slow: return u"对方不再应答：%1 秒内传输不足 %2 字节/秒"_s.arg(seconds).arg(kFloorBytesPerSecond);
    case Trip::Cancelled: break;
    }
    return u"对方不再应答，已停止发送"_s;
}

// Called with the mutex held; says which rule it was.
bool StallWatch::stalledAt(qint64 now)
{
    if (*m_cancelled) {
        m_trip = Trip::Cancelled;
        return true;
    }
    m_trip = Trip::Silent;
    if (now - m_lastMove >= m_limitMsecs)
        return true;
    m_trip = Trip::Slow;
    // Too early for an average: an exchange younger than the limit can only trip as silent or
    // cancelled.
    if (now - m_armedAt < m_limitMsecs)
        return false;
    // The oldest sample is about one limit old: what moved since then is the window's throughput.
    const qint64 inWindow = m_moved - m_samples.front().bytes;
    // With a limit of 30 seconds, fewer than 30720 bytes in the window is a stall.
    return inWindow < kFloorBytesPerSecond * m_limitMsecs / 1000;
}

void StallWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        // Waiting releases the mutex, which lets the counting calls in; the rest of the loop holds
        // it.
        m_wake.wait_for(lock, kLookEvery);
        if (m_quit || !m_armed || m_tripped)
            continue;
        const qint64 now = nowMsecs();
        const qint64 moved = movedNow();
        if (moved != m_moved)
            m_lastMove = now;
        m_moved = moved;
        m_samples.push_back({now, m_moved});
        // Drops the front while the next sample is itself a limit old, so the front stays the
        // youngest one spanning the whole window.
        while (m_samples.size() > 1 && now - m_samples.at(1).msecs >= m_limitMsecs)
            m_samples.pop_front();
        if (stalledAt(now)) {
            m_tripped = true;
            if (m_socket >= 0)
                ::shutdown(m_socket, SHUT_RDWR);
        }
    }
}

} // namespace zedirezov::dicom
