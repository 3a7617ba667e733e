#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <deque>
#include <mutex>
#include <thread>

namespace zedirezov::dicom {

/// Watches one association's socket and shuts it down when the peer stalls:
/// while an exchange is on (the negotiation, a C-STORE, a C-FIND), no byte
/// moved in either direction for the limit, or fewer than kFloorBytesPerSecond
/// on average over the last limit's worth of seconds. DCMTK's own timeouts
/// start again with every byte, so a peer that passes one byte every few
/// seconds would hold them for ever; a shut socket ends the blocked read or
/// write at once. Between exchanges (while the next object is prepared) the
/// watch rests. The association's connection counts what it reads and writes;
/// a byte written counts once the peer acknowledged it (the socket's send
/// queue, SIOCOUTQ), so that the end of a large object draining over a slow
/// link is seen moving.
class StallWatch
{
public:
    /// 1 KiB/s: a link this slow needs over two hours for a 10 MB clip,
    /// while a peer that answers one byte at a time stays far below it.
    static constexpr qint64 kFloorBytesPerSecond = 1024;

    /// `cancelled`: once true, the exchange on its way ends as a stall does.
    explicit StallWatch(std::shared_ptr<const std::atomic<bool>> cancelled);
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    /// The socket to shut when the peer stalls; -1 once it is closed.
    void setSocket(int socket);

    /// Bytes read from or written to the socket.
    void read(qint64 bytes);
    void wrote(qint64 bytes);

    /// An exchange starts: watched from now on with `limitSeconds`.
    void arm(int limitSeconds);
    void disarm();

    /// Whether the watch shut the socket down.
    bool tripped() const;
    /// Why, for the user: nothing moved, too little moved, or the run stopped.
    QString trippedText() const;

private:
    struct Sample
    {
        qint64 msecs;
        qint64 bytes;
    };

    void run();
    qint64 movedNow() const;
    bool stalledAt(qint64 now);

    const std::shared_ptr<const std::atomic<bool>> m_cancelled;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    int m_socket = -1;
    qint64 m_read = 0;
    qint64 m_written = 0;
    qint64 m_moved = 0; ///< as last looked at
    bool m_armed = false;
    bool m_tripped = false;
    enum class Trip { Silent, Slow, Cancelled } m_trip = Trip::Silent;
    qint64 m_limitMsecs = 0;
    qint64 m_armedAt = 0;
    qint64 m_lastMove = 0;
    std::deque<Sample> m_samples; ///< the bytes counted at each look, over the last limit
    std::thread m_thread;         ///< last: started once the rest is made
};

} // namespace zedirezov::dicom
