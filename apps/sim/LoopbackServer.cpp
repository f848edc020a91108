#include "apps/sim/LoopbackServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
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
#include <vector>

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

/// Peeks at what has come of a connection's request head (the bytes stay
/// for the library to read): complete once its blank line is in, refused
/// when the client hung up short of it or the head outgrows the buffer.
/// Until then the socket is set to wake its poll only when more than what
/// was seen has come.
[[nodiscard]] HeadState peekHead(int connection, short events, std::string& buffer) {
    const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got < 0) return errno == EAGAIN || errno == EINTR ? HeadState::incomplete : HeadState::refused;
    if (got == 0) return HeadState::refused;
    const std::string_view head(buffer.data(), static_cast<std::size_t>(got));
    if (head.find("\r\n\r\n") != std::string_view::npos || head.find("\n\n") != std::string_view::npos) {
        const int one = 1;
        setsockopt(connection, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
        return HeadState::complete;
    }
    if (head.size() >= buffer.size() || (events & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return HeadState::refused;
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

// httplib keeps the function that answers one accepted connection private,
// and calls it only from its own accept loop, which hands over connections
// before a byte of them is checked. An explicit instantiation may name a
// private member: this one gives run() a pointer to it.
struct ProcessTag {};
template <auto Member>
struct ExposeProcess {
    friend constexpr auto processMember(ProcessTag) { return Member; }
};
constexpr auto processMember(ProcessTag);
template struct ExposeProcess<&httplib::Server::process_and_close_socket>;

}  // namespace

/// A connection accepted whose request head is still coming.
struct LoopbackServer::Arrival {
    int connection;
    std::chrono::steady_clock::time_point deadline;
};

LoopbackServer::LoopbackServer() {
    set_read_timeout(kReadTimeoutSeconds, 0);
    set_keep_alive_max_count(1);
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
}

bool LoopbackServer::run() {
    if (port_ == 0) return false;
    raiseDescriptorLimit(kArrivingLimit + kWorkerThreads + 64);
    // Accepting drains the queue without blocking; accepted sockets block.
    fcntl(svr_sock_, F_SETFL, fcntl(svr_sock_, F_GETFL) | O_NONBLOCK);
    httplib::ThreadPool workers(kWorkerThreads);
    std::vector<Arrival> arriving;
    std::vector<pollfd> watched;
    std::string buffer(kHeadLimit, '\0');
    while (!stopping_) {
        watched.assign(1, pollfd{svr_sock_, POLLIN, 0});
        for (const auto& arrival : arriving) watched.push_back(pollfd{arrival.connection, POLLIN | POLLRDHUP, 0});
        // Wakes now and then to drop heads out of time and to see whether it is told to stop.
        if (::poll(watched.data(), watched.size(), 100) < 0 && errno != EINTR) break;
        const auto now = std::chrono::steady_clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < arriving.size(); ++i) {
            const short events = watched[i + 1].revents;
            const HeadState state = events != 0 ? peekHead(arriving[i].connection, events, buffer)
                                                : HeadState::incomplete;
            if (state == HeadState::complete) {
                workers.enqueue([this, connection = arriving[i].connection] { answer(connection); });
            } else if (state == HeadState::refused || now >= arriving[i].deadline) {
                drop(arriving[i].connection);
            } else {
                arriving[kept++] = arriving[i];
            }
        }
        arriving.resize(kept);
        if ((watched.front().revents & POLLIN) != 0) accept(arriving, now);
    }
    for (const auto& arrival : arriving) drop(arrival.connection);
    workers.shutdown();
    return true;
}

void LoopbackServer::accept(std::vector<Arrival>& arriving, std::chrono::steady_clock::time_point now) const {
    // A bounded number a round, so that heads are looked at between bursts.
    for (int i = 0; i < 256; ++i) {
        const int connection = ::accept4(svr_sock_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;  // none left (or out of descriptors: the next round tries again)
        if (arriving.size() >= kArrivingLimit) {
            drop(arriving.front().connection);
            arriving.erase(arriving.begin());
        }
        arriving.push_back(Arrival{connection, now + std::chrono::seconds(kHeadSeconds)});
    }
}

void LoopbackServer::stop() { stopping_ = true; }

void LoopbackServer::answer(int connection) {
    constexpr auto process = processMember(ProcessTag{});
    (this->*process)(connection);  // answers, then closes the connection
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
