/*
 * Relays TCP connections from a loopback port to the target port and slows each direction once its
 * free allowance is used up. The constructor listens and starts acceptLoop() on a thread; that
 * opens an onward socket per client and gives each pair two threads running pass(), one per
 * direction. Threads share m_sockets and m_threads under m_mutex, and the atomics. The destructor
 * joins the acceptor first, then the relays, and closes descriptors last.
 */
#include "throttlingproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

constexpr int kReceiveBuffer = 8192;

ThrottlingProxy::ThrottlingProxy(quint16 target, qint64 freeBytes, int bytesPerStep, int stepMsecs)
    : m_target(target), m_freeBytes(freeBytes), m_bytesPerStep(bytesPerStep), m_stepMsecs(stepMsecs)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer); // the accepted ones'
    // Port 0 lets the system pick a free one; getsockname() then tells which. If a call fails,
    // m_port stays 0 and no thread starts.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

ThrottlingProxy::~ThrottlingProxy()
{
    m_quit = true;
    ::shutdown(m_listener, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        const std::lock_guard lock(m_mutex);
        for (const int socket : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // No lock is needed now: the acceptor has ended, so nothing adds threads.
    for (std::thread &thread : m_threads)
        thread.join();
    for (const int socket : m_sockets)
        ::close(socket);
    ::close(m_listener);
}

void ThrottlingProxy::acceptLoop()
{
    while (!m_quit) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
        const sockaddr_in address = loopback(m_target);
        ::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        const std::lock_guard lock(m_mutex);
        m_sockets.insert(m_sockets.end(), {client, server});
        // Only the acceptor thread raises the maximum, so reading and storing it cannot race.
        m_mostConnections = std::max<int>(m_mostConnections, ++m_connections);
        m_threads.emplace_back([this, client, server] {
            pass(client, server);
            --m_connections; // the sender closed its side
        });
        m_threads.emplace_back([this, client, server] { pass(server, client); });
    }
}

// Copies `from` to `to`: freely up to m_freeBytes, then a step at a time.
void ThrottlingProxy::pass(int from, int to)
{
    qint64 passed = 0;
    char buffer[16384];
    while (!m_quit) {
        pollfd readable{from, POLLIN, 0};
        // The timeout lets an idle direction notice m_quit.
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        // With 10000 free bytes and 9000 passed, at most 1000 are read, so the allowance is never
        // overrun.
        const qint64 allowed = std::min<qint64>(sizeof buffer,
                                                passed < m_freeBytes ? m_freeBytes - passed : m_bytesPerStep);
        const ssize_t n = ::recv(from, buffer, size_t(allowed), 0);
        if (n <= 0 || ::send(to, buffer, size_t(n), MSG_NOSIGNAL) != n)
            break;
        passed += n;
        // Sleeps in slices of 50 ms so that m_quit ends a long step early: 2000 ms is 40 slices.
        for (int slept = 0; passed >= m_freeBytes && slept < m_stepMsecs && !m_quit; slept += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, m_stepMsecs)));
    }
    ::shutdown(to, SHUT_WR);
}
