// An HTTP server on 127.0.0.1 that answers every request with an endless chunked reply, written as fast as
// the socket takes it, in a process of its own (so what it sends is counted nowhere but in its client).
// Prints its port, then serves until its standard input closes. Each reply stops by itself after
// MAX_MIB MiB or 60 seconds, whichever comes first: `endless_server [MAX_MIB]`.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void serve(int client, long long maxBytes)
{
    // The request: its head, then as many bytes of body as it announces.
    std::string request;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    long long bodyLength = 0;
    while (true) {
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::size_t at = request.find("Content-Length:");
                if (at != std::string::npos && at < headEnd)
                    bodyLength = std::atoll(request.c_str() + at + 15);
            }
        }
        if (headEnd != std::string::npos &&
            static_cast<long long>(request.size() - headEnd - 4) >= bodyLength)
            break;
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            close(client);
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    send(client, head.data(), head.size(), MSG_NOSIGNAL);
    // A chunk of 1 MiB of spaces (JSON and XML alike would still be waiting for their content).
    const std::size_t size = 1 << 20;
    char sizeLine[32];
    const int lineLength = std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", size);
    std::string chunk(sizeLine, static_cast<std::size_t>(lineLength));
    chunk.append(size, ' ');
    chunk.append("\r\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (long long sent = 0; sent < maxBytes && std::chrono::steady_clock::now() < until;) {
        const ssize_t wrote = send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (wrote <= 0)
            break; // the client hung up
        sent += wrote;
    }
    close(client);
}

} // namespace

int main(int argc, char **argv)
{
    const long long maxBytes = (argc > 1 ? std::atoll(argv[1]) : 4096) * 1024 * 1024;
    std::signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 1;
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    pollfd waits[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (poll(waits, 2, -1) > 0) {
        if (waits[1].revents != 0) {
            char ignored[64];
            if (read(STDIN_FILENO, ignored, sizeof ignored) <= 0)
                break; // the test went: so does the server
        }
        if (waits[0].revents & POLLIN) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0)
                std::thread(serve, client, maxBytes).detach();
        }
    }
    close(listener);
    return 0;
}
