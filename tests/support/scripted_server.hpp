#pragma once
// A server on a free loopback port that plays a script to each client, for
// tests of clients against servers that misbehave on purpose. It runs on
// its own thread, takes at most `max_clients` connections, and stops when
// the object goes (a script must end by itself: bound its loops in count
// and time, and stop when a write fails because the client has gone).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace kestrova::test {

class ScriptedServer {
public:
    // The script gets the connection and the request head it sent.
    using Script = std::function<void(int fd, const std::string& request)>;

    explicit ScriptedServer(Script script, int max_clients = 8) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, max_clients] {
            for (int served = 0; served < max_clients && !stop_;) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                ++served;
                ++clients_;
                script_(fd, read_head(fd));
                ::close(fd);
            }
        });
    }
    ~ScriptedServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    int clients() const { return clients_; }
    bool stopping() const { return stop_; }

    // Writes all of `bytes`; false once the client has gone.
    static bool send_all(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    // The request up to its empty line (at most 8 KiB, at most 5 s).
    static std::string read_head(int fd) {
        std::string head;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 &&
               std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        return head;
    }

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> clients_{0};
    std::thread thread_;
};

}  // namespace kestrova::test
