#include "loopback_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>

namespace sandbox {

LoopbackServer::LoopbackServer()
    : m_server(std::make_unique<httplib::Server>())
{
    // One request per connection: a kept-alive idle connection would hold stop() for seconds.
    m_server->set_keep_alive_max_count(1);
    // Requests of hundreds of MB (a whole period's export) are taken like any other.
    m_server->set_payload_max_length(std::size_t(4) << 30);
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

int LoopbackServer::start(int port)
{
    m_port = port == 0 ? m_server->bind_to_any_port("127.0.0.1")
                       : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port < 0)
        return -1;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that is already in its accept loop.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void LoopbackServer::stop()
{
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackServer::hangUp(const httplib::Request &request) const
{
    // The accepted socket is the one from the request's port to ours.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const int highest = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536));
    for (int fd = 0; fd < highest; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 ||
            local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == m_port && ntohs(peer.sin_port) == request.remote_port) {
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

} // namespace sandbox
