#pragma once

#include <memory>
#include <thread>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace sandbox {

// Runs an HTTP server with its routes set on 127.0.0.1 (port 0: a free one) in a thread of its own.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    httplib::Server &routes() { return *m_server; }
    // The port it listens on, or -1 when it cannot listen there. Returns once it accepts connections.
    int start(int port);
    // Idempotent; waits for requests in progress.
    void stop();
    int port() const { return m_port; }
    // Ends the connection a request came on without a byte of answer (the handler's reply then goes
    // nowhere): a reply lost after the server carried the request out. The library has no way of its own.
    void hangUp(const httplib::Request &request) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
};

} // namespace sandbox
