#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine::test {

/// An HTTP server on 127.0.0.1 (any free port) with canned routes, some of
/// them faulty: one that accepts and never answers, one that trickles a byte
/// at a time. Routes are added before start(); held handlers are released
/// when the server goes.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Answers `path` with a status and a body.
    void serve(const std::string& path, int status, std::string body,
               std::string contentType = "application/json") {
        server_.Get(path, [this, status, body = std::move(body), contentType = std::move(contentType)](
                              const httplib::Request&, httplib::Response& response) {
            ++hits_;
            response.status = status;
            response.set_content(body, contentType.c_str());
        });
    }
    /// Answers `path` with a status and a body, each answer after its own
    /// delay between `shortest` and `longest` (a server under load).
    void serveSlowly(const std::string& path, int status, std::string body, std::chrono::milliseconds shortest,
                     std::chrono::milliseconds longest) {
        server_.Get(path, [this, status, body = std::move(body), shortest, longest](const httplib::Request&,
                                                                                   httplib::Response& response) {
            const int request = hits_++;
            const auto spread = (longest - shortest).count() + 1;
            // Spread over the range by the request's number, apart for neighbours.
            waitForRelease(shortest + std::chrono::milliseconds((request * 7919L) % spread));
            response.status = status;
            response.set_content(body, "application/json");
        });
    }
    /// Answers `path` with a redirect to `location`.
    void redirect(const std::string& path, std::string location) {
        server_.Get(path, [this, location = std::move(location)](const httplib::Request&,
                                                                 httplib::Response& response) {
            ++hits_;
            response.set_redirect(location);
        });
    }
    /// Accepts requests for `path` and never answers them.
    void hang(const std::string& path) {
        server_.Get(path, [this](const httplib::Request&, httplib::Response&) {
            ++hits_;
            waitForRelease(std::chrono::hours(1));
        });
    }
    /// Sends the body of `path` one byte every 100 ms, for ever.
    void trickle(const std::string& path) {
        server_.Get(path, [this](const httplib::Request&, httplib::Response& response) {
            ++hits_;
            response.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                if (waitForRelease(std::chrono::milliseconds(100))) return false;
                return sink.write(" ", 1);
            });
        });
    }

    /// Binds and starts serving; false when no port could be bound.
    bool start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    [[nodiscard]] int hits() const noexcept { return hits_.load(); }

    /// A port on 127.0.0.1 that nothing listens on (connections are refused).
    [[nodiscard]] static int closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    /// True once released; false when `wait` passed first.
    template <class Duration>
    bool waitForRelease(Duration wait) {
        std::unique_lock lock(mutex_);
        return released_cv_.wait_for(lock, wait, [this] { return released_; });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> hits_{0};
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
};

}  // namespace engine::test
