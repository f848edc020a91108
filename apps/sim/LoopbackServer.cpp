#include "apps/sim/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/sim/StaticSite.h"

namespace race_app {

namespace {

constexpr const char* kLoopbackAddress = "127.0.0.1";

/// SO_REUSEADDR only, where httplib's default also sets SO_REUSEPORT (which
/// lets a second server bind a port the first one listens on, and the kernel
/// then hands each new connection to either of them).
void setListenOptions(socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

[[nodiscard]] std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void refuse(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    // The connection may hold bytes of a body no one reads: it is not reused.
    response.set_header("Connection", "close");
    response.set_content(message + "\n", "text/plain; charset=utf-8");
}

enum class HeadState { incomplete, complete, refused };

/// The length of a request head whose blank line is in `bytes`, or 0.
[[nodiscard]] std::size_t headLength(std::string_view bytes) noexcept {
    const std::size_t crlf = bytes.find("\r\n\r\n");
    const std::size_t lf = bytes.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) return 0;
    return crlf < lf ? crlf + 4 : lf + 2;
}

/// Peeks at what has come of a connection's request head (the bytes stay
/// for the worker to read): complete once its blank line is in (`length` is
/// then the head's length), refused when the client hung up short of it or
/// the head outgrows the buffer. `seen` is how many bytes have come. Until
/// the head is complete the socket is set to wake its poll only when more
/// than what was seen has come.
[[nodiscard]] HeadState peekHead(int connection, short events, std::string& buffer, std::size_t& length,
                                 std::size_t& seen) {
    const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got < 0) return errno == EAGAIN || errno == EINTR ? HeadState::incomplete : HeadState::refused;
    if (got == 0) return HeadState::refused;
    seen = static_cast<std::size_t>(got);
    length = headLength(std::string_view(buffer.data(), seen));
    if (length != 0) {
        const int one = 1;
        setsockopt(connection, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
        return HeadState::complete;
    }
    if (seen >= buffer.size() || (events & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return HeadState::refused;
    const int wanted = static_cast<int>(got) + 1;
    setsockopt(connection, SOL_SOCKET, SO_RCVLOWAT, &wanted, sizeof wanted);
    return HeadState::incomplete;
}

/// Lets the process hold `wanted` descriptors where its hard limit allows
/// (the usual soft limit, 1024, is less than a burst of connections needs).
void raiseDescriptorLimit(std::size_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

void drop(int connection) {
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
}

[[nodiscard]] std::string addressOf(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

using Clock = std::chrono::steady_clock;

/// One request's head, read whole from its connection, and the answer
/// written back with deadlines: kStallSeconds for each write to make
/// progress (kBusyStallSeconds while other requests wait for a worker),
/// kAnswerSeconds for the whole answer, and none at all once the server
/// stops. Reads end with the head: a request here carries no body,
/// and the next request of the connection stays in the socket.
class AnswerStream final : public httplib::Stream {
public:
    AnswerStream(int connection, std::string head, const std::atomic<bool>& stopping, const std::atomic<int>& waiting)
        : connection_(connection),
          head_(std::move(head)),
          stopping_(stopping),
          waiting_(waiting),
          answerDeadline_(Clock::now() + std::chrono::seconds(LoopbackServer::kAnswerSeconds)) {}

    bool is_readable() const override { return read_ < head_.size(); }
    bool is_writable() const override { return !failed_ && !stopping_ && Clock::now() < answerDeadline_; }
    ssize_t read(char* bytes, std::size_t size) override {
        const std::size_t count = std::min(size, head_.size() - read_);
        std::memcpy(bytes, head_.data() + read_, count);
        read_ += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* bytes, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override { describe(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { describe(::getsockname, ip, port); }
    socket_t socket() const override { return connection_; }

    /// Whether a write failed or ran out of time: the connection is done.
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    /// Whether the answer ends the connection: it says "Connection: close"
    /// in its head, or it is an error.
    [[nodiscard]] bool ends() const noexcept { return ends_; }

private:
    template <typename Name>
    void describe(Name name, std::string& ip, int& port) const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (name(connection_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return;
        ip = addressOf(address);
        port = ntohs(address.sin_port);
    }
    ssize_t fail() {
        failed_ = true;
        return -1;
    }

    int connection_;
    std::string head_;
    std::size_t read_ = 0;
    const std::atomic<bool>& stopping_;
    const std::atomic<int>& waiting_;
    Clock::time_point answerDeadline_;
    bool failed_ = false;
    bool ends_ = false;
};

ssize_t AnswerStream::write(const char* bytes, std::size_t size) {
    // The library writes an answer's status line and headers in one piece
    // (after a "100 Continue" when the request expects one). An error ends
    // the connection too: what follows a request that was not understood
    // may be anything. A body that looks the same only ends it sooner.
    const std::string_view written(bytes, size);
    ends_ = ends_ || written.find("\r\nConnection: close\r\n") != std::string_view::npos ||
            written.starts_with("HTTP/1.1 4") || written.starts_with("HTTP/1.1 5");
    std::size_t sent = 0;
    auto progressed = Clock::now();
    while (sent < size) {
        const auto now = Clock::now();
        const auto stall = std::chrono::seconds(waiting_ > 0 ? LoopbackServer::kBusyStallSeconds
                                                             : LoopbackServer::kStallSeconds);
        const auto deadline = std::min(progressed + stall, answerDeadline_);
        if (failed_ || stopping_ || now >= deadline) return fail();
        // Short waits, so that stop() is seen at once.
        const auto wait = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(100));
        pollfd watched{connection_, POLLOUT, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        if (ready < 0 && errno != EINTR) return fail();
        if (ready <= 0) continue;
        const ssize_t wrote = ::send(connection_, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            progressed = Clock::now();
        } else if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
            return fail();
        }
    }
    return static_cast<ssize_t>(size);
}

}  // namespace

/// A connection whose next request head is still coming.
struct LoopbackServer::Arrival {
    int connection;
    Clock::time_point deadline;
    /// Answers given on it before.
    int answered = 0;
    /// Whether a byte of the head has come (a kept connection waits
    /// kIdleSeconds for it, then kHeadSeconds for the rest).
    bool begun = false;
};

LoopbackServer::LoopbackServer() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    set_keep_alive_max_count(kRequestsPerConnection);
    set_keep_alive_timeout(kIdleSeconds);
    set_payload_max_length(kRequestBodyLimit);
    set_socket_options(setListenOptions);
    set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) { return guard(request, response); });
}

std::optional<std::string> LoopbackServer::bindLoopback(int port) {
    const std::string where = std::string(kLoopbackAddress) + ":" + std::to_string(port);
    errno = 0;
    int bound = port;
    if (port == 0) {
        bound = bind_to_any_port(kLoopbackAddress);
    } else if (!bind_to_port(kLoopbackAddress, port)) {
        bound = -1;
    }
    if (bound <= 0) {
        if (errno == EADDRINUSE)
            return "cannot listen on " + where + ": the port is already in use (another server holds it); "
                   "stop that server or give another --port";
        return "cannot listen on " + where + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    }
    port_ = bound;
    stopping_ = false;
    // httplib listens with a backlog of 5, so a burst of connections is
    // refused or retried seconds later; listen() again on the same socket
    // only raises the queue's length.
    if (::listen(svr_sock_, kListenBacklog) != 0)
        return "cannot queue connections on " + where + ": " + std::strerror(errno);
    return std::nullopt;
}

LoopbackServer::~LoopbackServer() {
    if (port_ != 0) ::close(svr_sock_);
    for (const auto& arrival : returned_) drop(arrival.connection);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool LoopbackServer::run() {
    if (port_ == 0 || wakeFd_ < 0) return false;
    raiseDescriptorLimit(kArrivingLimit + kWorkerThreads + 64);
    // Accepting drains the queue without blocking; accepted sockets block.
    fcntl(svr_sock_, F_SETFL, fcntl(svr_sock_, F_GETFL) | O_NONBLOCK);
    httplib::ThreadPool workers(kWorkerThreads);
    std::vector<Arrival> arriving;
    std::vector<pollfd> watched;
    std::string buffer(kHeadLimit, '\0');
    while (!stopping_) {
        watched.assign({pollfd{svr_sock_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}});
        for (const auto& arrival : arriving) watched.push_back(pollfd{arrival.connection, POLLIN | POLLRDHUP, 0});
        // Wakes now and then to drop heads out of time.
        if (::poll(watched.data(), watched.size(), 100) < 0 && errno != EINTR) break;
        const auto now = Clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < arriving.size(); ++i) {
            Arrival& arrival = arriving[i];
            const short events = watched[i + 2].revents;
            std::size_t length = 0;
            std::size_t seen = 0;
            const HeadState state =
                events != 0 ? peekHead(arrival.connection, events, buffer, length, seen) : HeadState::incomplete;
            if (seen > 0 && !arrival.begun) {
                arrival.begun = true;
                arrival.deadline = std::min(arrival.deadline, now + std::chrono::seconds(kHeadSeconds));
            }
            if (state == HeadState::complete) {
                ++waiting_;
                workers.enqueue([this, arrival, length] { answer(arrival, length); });
            } else if (state == HeadState::refused || now >= arrival.deadline) {
                drop(arrival.connection);
            } else {
                arriving[kept++] = arrival;
            }
        }
        arriving.resize(kept);
        if ((watched[1].revents & POLLIN) != 0) takeReturned(arriving);
        if ((watched[0].revents & POLLIN) != 0) accept(arriving, now);
    }
    for (const auto& arrival : arriving) drop(arrival.connection);
    // Every write fails once stopping: the workers finish at once.
    workers.shutdown();
    arriving.clear();
    takeReturned(arriving);
    for (const auto& arrival : arriving) drop(arrival.connection);
    return true;
}

void LoopbackServer::accept(std::vector<Arrival>& arriving, Clock::time_point now) const {
    // A bounded number a round, so that heads are looked at between bursts.
    for (int i = 0; i < 256; ++i) {
        const int connection = ::accept4(svr_sock_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;  // none left (or out of descriptors: the next round tries again)
        admit(arriving, Arrival{connection, now + std::chrono::seconds(kHeadSeconds), 0, true});
    }
}

void LoopbackServer::admit(std::vector<Arrival>& arriving, Arrival arrival) {
    if (arriving.size() >= kArrivingLimit) {
        drop(arriving.front().connection);
        arriving.erase(arriving.begin());
    }
    arriving.push_back(arrival);
}

void LoopbackServer::takeReturned(std::vector<Arrival>& arriving) {
    std::uint64_t count = 0;
    (void)!::read(wakeFd_, &count, sizeof count);
    std::lock_guard lock(returnedMutex_);
    for (const auto& arrival : returned_) admit(arriving, arrival);
    returned_.clear();
}

void LoopbackServer::wake() const {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void LoopbackServer::stop() {
    stopping_ = true;
    wake();
}

void LoopbackServer::answer(Arrival arrival, std::size_t headLength) {
    --waiting_;
    std::string head(headLength, '\0');
    // The head is in the socket whole (it was peeked at): this takes it, and not a byte more.
    if (stopping_ || ::recv(arrival.connection, head.data(), headLength, MSG_DONTWAIT) !=
                         static_cast<ssize_t>(headLength))
        return drop(arrival.connection);
    AnswerStream stream(arrival.connection, std::move(head), stopping_, waiting_);
    const bool last = arrival.answered + 1 >= kRequestsPerConnection;
    bool clientCloses = false;
    const bool answered = process_request(stream, last, clientCloses, [](httplib::Request& request) {
        // Ranges are for handlers to serve (or not): the library would make
        // one answer in memory of all of them.
        request.ranges.clear();
        std::string accepted;
        for (auto [at, end] = request.headers.equal_range("Accept-Encoding"); at != end; ++at)
            accepted += (accepted.empty() ? "" : ", ") + at->second;
        if (accepted.empty()) return;
        request.headers.erase("Accept-Encoding");
        request.headers.emplace("Accept-Encoding", normalisedAcceptEncoding(accepted));
    });
    if (!answered || last || clientCloses || stream.failed() || stream.ends() || stopping_)
        return drop(arrival.connection);
    giveBack(Arrival{arrival.connection, Clock::now() + std::chrono::seconds(kIdleSeconds), arrival.answered + 1,
                     false});
}

void LoopbackServer::giveBack(Arrival arrival) {
    {
        std::lock_guard lock(returnedMutex_);
        returned_.push_back(arrival);
    }
    wake();
}

int LoopbackServer::queuedConnectionLimit() const {
    if (port_ == 0) return -1;
    tcp_info info{};
    socklen_t size = sizeof info;
    // For a listening socket the kernel reports its backlog in tcpi_sacked.
    if (getsockopt(svr_sock_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
    return static_cast<int>(info.tcpi_sacked);
}

httplib::Server::HandlerResponse LoopbackServer::guard(const httplib::Request& request,
                                                       httplib::Response& response) const {
    if (request.get_header_value_count("Host") != 1) {
        refuse(response, 400, "a request here names its host once, in one Host header");
        return HandlerResponse::Handled;
    }
    if (!hostIsOurs(request.get_header_value("Host"))) {
        refuse(response, 421,
               "misdirected request: this server answers only to http://" + std::string(kLoopbackAddress) + ":" +
                   std::to_string(port_) + "/");
        return HandlerResponse::Handled;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        refuse(response, 405, "only GET and HEAD are served");
        response.set_header("Allow", "GET, HEAD");
        return HandlerResponse::Handled;
    }
    const std::string length = request.get_header_value("Content-Length");
    if (request.has_header("Transfer-Encoding") || (!length.empty() && length != "0")) {
        refuse(response, 413, "a request here carries no body");
        return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
}

bool LoopbackServer::hostIsOurs(const std::string& host) const {
    const std::string given = lowerCase(host);
    const std::string suffix = ":" + std::to_string(port_);
    for (const char* name : {kLoopbackAddress, "localhost"}) {
        if (given == std::string(name) + suffix) return true;
        if (port_ == 80 && given == name) return true;  // the default port may go unsaid
    }
    return false;
}

}  // namespace race_app
