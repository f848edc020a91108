#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace race_app {

/// An HTTP server on 127.0.0.1 that keeps answering while clients are slow,
/// many or hostile. Routes are registered the usual httplib way, and run()
/// (not listen) serves them. On top of the library's defaults it
///   - hands a connection to one of its kWorkerThreads workers only once
///     its whole request head (request line and headers, at most kHeadLimit
///     bytes) has come, within kHeadSeconds, and drops it otherwise: the
///     library itself would give a worker to a header trickled a byte at a
///     time for ever, and keep a request line or header of any length in
///     memory. Heads are waited for on the accepting thread, at most
///     kArrivingLimit at once (a new connection beyond it drops the one
///     waiting longest), so slow clients cost no worker at all;
///   - answers one request a connection (a browser opens more): every
///     request it reads has had its head checked so, and a body the server
///     refuses is never read as the next request;
///   - queues kListenBacklog connections not yet accepted;
///   - serves GET and HEAD without a body only: another method gets 405, a
///     request announcing a body 413, both before any body is read;
///   - answers only to a Host of its own address ("127.0.0.1:PORT" or
///     "localhost:PORT"): any other Host gets 421, so that a page of another
///     site cannot read it through a name rebound to 127.0.0.1;
///   - binds its port alone (no SO_REUSEPORT): a port another server holds
///     is an error, not a shared port.
class LoopbackServer : public httplib::Server {
public:
    static constexpr int kWorkerThreads = 64;
    static constexpr int kHeadSeconds = 3;
    static constexpr std::size_t kHeadLimit = 8192;
    static constexpr std::size_t kArrivingLimit = 4096;
    /// Between two reads once the head is in (it is, whole, in the socket).
    static constexpr int kReadTimeoutSeconds = 1;
    static constexpr int kListenBacklog = 1024;
    /// Bytes a request may carry (a GET or HEAD carries none).
    static constexpr std::size_t kRequestBodyLimit = 1024;

    LoopbackServer();
    ~LoopbackServer() override;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Binds 127.0.0.1:`port` (0 for any free port) and starts listening.
    /// Returns an error message saying why the port cannot be had.
    [[nodiscard]] std::optional<std::string> bindLoopback(int port);
    /// Accepts and answers connections until stop(); false when nothing is bound.
    bool run();
    /// Makes run() return (from any thread) once the requests it took are answered.
    void stop();
    /// The port bound; 0 before bindLoopback succeeds.
    [[nodiscard]] int port() const noexcept { return port_; }
    /// How many connections the kernel queues for the listening socket
    /// (its backlog as the kernel holds it, capped by net.core.somaxconn),
    /// or -1 when nothing is bound.
    [[nodiscard]] int queuedConnectionLimit() const;

private:
    struct Arrival;
    void accept(std::vector<Arrival>& arriving, std::chrono::steady_clock::time_point now) const;
    void answer(int connection);
    [[nodiscard]] HandlerResponse guard(const httplib::Request& request, httplib::Response& response) const;
    [[nodiscard]] bool hostIsOurs(const std::string& host) const;

    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace race_app
