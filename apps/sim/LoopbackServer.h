#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace race_app {

/// An HTTP server on 127.0.0.1 that keeps answering while clients are slow,
/// many or hostile. Routes are registered the usual httplib way, and run()
/// (not listen) serves them with a loop of its own, which gives each
/// connection bounded time and memory:
///   - a connection goes to one of its kWorkerThreads workers only once its
///     whole request head (request line and headers, at most kHeadLimit
///     bytes) has come, within kHeadSeconds, and is dropped otherwise. Heads
///     are waited for on the accepting thread, at most kArrivingLimit at
///     once (a new connection beyond it drops the one waiting longest), so
///     slow clients cost no worker at all;
///   - a worker reads nothing but that head, and writes the answer with a
///     deadline on every write (kStallSeconds without progress, only
///     kBusyStallSeconds while other requests wait for a worker) and on the
///     whole answer (kAnswerSeconds): a client that does not read loses its
///     connection and holds no worker for longer. stop() makes every write
///     fail at once, so the server stops within a fraction of a second;
///   - keeps a connection open after an answer (at most kRequestsPerConnection
///     answers): it goes back to the accepting thread, which waits
///     kIdleSeconds for its next head (and kHeadSeconds once it has begun);
///     an error answer or one that says "Connection: close" ends it;
///   - never splits an answer into byte ranges itself (the requested ranges
///     are cleared before routing: a handler that serves ranges reads the
///     Range header), so no answer is built in memory from many ranges;
///   - compresses a body on the fly only in a coding the request accepts:
///     Accept-Encoding is rewritten before routing to the codings it gives a
///     q-value above 0 (normalisedAcceptEncoding, of StaticSite.h), since the library takes
///     a coding's name anywhere in the header for acceptance;
///   - queues kListenBacklog connections not yet accepted;
///   - serves GET and HEAD without a body only: another method gets 405, a
///     request announcing a body 413, both before any body is read;
///   - answers only to one Host header of its own address ("127.0.0.1:PORT"
///     or "localhost:PORT"): another Host gets 421, so that a page of
///     another site cannot read it through a name rebound to 127.0.0.1, and
///     a request with no Host or more than one gets 400;
///   - binds its port alone (no SO_REUSEPORT): a port another server holds
///     is an error, not a shared port.
class LoopbackServer : public httplib::Server {
public:
    static constexpr int kWorkerThreads = 64;
    static constexpr int kHeadSeconds = 3;
    static constexpr std::size_t kHeadLimit = 8192;
    static constexpr std::size_t kArrivingLimit = 4096;
    static constexpr int kIdleSeconds = 5;
    static constexpr int kRequestsPerConnection = 100;
    static constexpr int kStallSeconds = 5;
    static constexpr int kBusyStallSeconds = 1;
    static constexpr int kAnswerSeconds = 60;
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
    /// Makes run() return (from any thread): answers under way are cut.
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
    void takeReturned(std::vector<Arrival>& arriving);
    /// Adds a connection to those whose head is awaited, dropping the one
    /// waiting longest when there are kArrivingLimit.
    static void admit(std::vector<Arrival>& arriving, Arrival arrival);
    void answer(Arrival arrival, std::size_t headLength);
    void giveBack(Arrival arrival);
    void wake() const;
    [[nodiscard]] HandlerResponse guard(const httplib::Request& request, httplib::Response& response) const;
    [[nodiscard]] bool hostIsOurs(const std::string& host) const;

    int port_ = 0;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    /// Requests whose head is in, waiting for a worker.
    std::atomic<int> waiting_{0};
    std::mutex returnedMutex_;
    std::vector<Arrival> returned_;
};

}  // namespace race_app
