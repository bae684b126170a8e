#pragma once

// A TCP port on the loopback interface that counts the connections made to
// it and closes each at once: a reader that tried to fetch anything from it
// (an external entity, a DTD) shows up here, and does not wait for an
// answer. Header only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace quendal::testsupport {

// A socket bound to a free port of the loopback interface; listening unless
// `listening` is false. Its port goes to `port`.
inline int loopbackSocket(int& port, bool listening = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || (listening && ::listen(fd, 16) != 0)
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("no loopback socket");
    port = ntohs(addr.sin_port);
    return fd;
}

// A loopback port where nothing listens (bound, then let go).
inline int closedLoopbackPort()
{
    int port = 0;
    ::close(loopbackSocket(port, false));
    return port;
}

class LoopbackListener {
public:
    LoopbackListener()
    {
        m_fd = loopbackSocket(m_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    const int c = ::accept(m_fd, nullptr, nullptr);
                    if (c >= 0) {
                        ++m_connections;
                        ::close(c);
                    }
                }
            }
        });
    }
    ~LoopbackListener()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

} // namespace quendal::testsupport
