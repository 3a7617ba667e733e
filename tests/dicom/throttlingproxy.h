#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

/// A TCP proxy on a free port of this machine in front of another port: each
/// direction of each connection passes its first `freeBytes` as they come,
/// then `bytesPerStep` every `stepMsecs`: one byte every two seconds is a link
/// that has all but died, 3200 bytes every 100 ms a slow one. Its sockets'
/// receive buffers are small, so that what the sender sees acknowledged is
/// what went through. Plain sockets on threads of its own; all closed when it goes.
class ThrottlingProxy
{
public:
    ThrottlingProxy(quint16 target, qint64 freeBytes, int bytesPerStep, int stepMsecs);
    ~ThrottlingProxy();

    /// The port to connect to; 0 when it could not listen.
    quint16 port() const { return m_port; }

    /// The most connections that were open through it at once.
    int mostConnections() const { return m_mostConnections; }

private:
    void acceptLoop();
    void pass(int from, int to);

    quint16 m_target;
    qint64 m_freeBytes;
    int m_bytesPerStep;
    int m_stepMsecs;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_quit = false;
    std::atomic<int> m_connections = 0;
    std::atomic<int> m_mostConnections = 0;
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
