#include "apps/sim/LoopbackServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace race_app {
namespace {

/// A plain TCP connection to 127.0.0.1, for requests no HTTP client sends.
class RawConnection {
public:
    // A failed connect does not throw; it is only recorded, so callers check connected() before
    // they rely on the socket.
    explicit RawConnection(int port, int receiveTimeoutSeconds = 10) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        timeval timeout{receiveTimeoutSeconds, 0};
        // The limit holds for each recv, not for the whole exchange. Without it, closedByServer
        // would block for good on a server that keeps the connection open.
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close the same number twice, perhaps
    // after it had been given to another socket.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool connected() const noexcept { return connected_; }
    // True only when one call took all the bytes. MSG_NOSIGNAL turns a write to a connection the
    // server has closed into an error return; otherwise SIGPIPE would end the whole test process.
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// The status of the response's first line, or 0 when none came.
    int status() {
        std::string head;
        // Reading one byte at a time stops right after the first CRLF and leaves the headers and
        // body in the socket for closedByServer to skip.
        char byte = 0;
        while (head.find("\r\n") == std::string::npos && ::recv(fd_, &byte, 1, 0) == 1) head += byte;
        // "HTTP/1.1 " is nine characters long, so atoi starts at the digits and stops at the space
        // after them: "HTTP/1.1 421 ..." gives 421. A close or timeout before any byte leaves head
        // empty and gives 0.
        return head.starts_with("HTTP/1.1 ") ? std::atoi(head.c_str() + 9) : 0;
    }
    /// Whether the server closes the connection (what it still sends is skipped).
    bool closedByServer() {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0) return true;
            if (got < 0) return false;  // the receive timeout: still open
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

/// A LoopbackServer answering "/" with "hello", on a free port.
class LoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        // Port 0 lets the kernel pick a free port, which port() then reports. The result is an
        // error text, so nullopt means success; on failure the assertion returns before the thread
        // is started.
        ASSERT_EQ(server_.bindLoopback(0), std::nullopt);
        thread_ = std::thread([this] { server_.run(); });
    }
    void TearDown() override {
        server_.stop();
        // TearDown runs even when SetUp failed, and then there is no thread to join. A started one
        // must be joined here, since destroying a joinable std::thread ends the process.
        if (thread_.joinable()) thread_.join();
    }
    [[nodiscard]] std::string ours() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    LoopbackServer server_;
    std::thread thread_;
};

TEST_F(LoopbackServerTest, AnswersOnlyBodilessGetAndHeadForItsOwnHost) {
    const std::string port = std::to_string(server_.port());
    // A valid port that is not the server's: 40000 gives 40001, and 65535 gives 1 because 65536 is
    // no port.
    const std::string otherPort = std::to_string(server_.port() == 65535 ? 1 : server_.port() + 1);
    struct Case {
        std::string request;
        int status;
        bool refused;  // then the server also drops the connection
    };
    const std::vector<Case> cases = {
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 200, false},
        {"HEAD / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 200, false},
        {"GET / HTTP/1.1\r\nHost: LocalHost:" + port + "\r\n\r\n", 200, false},
        // A name rebound to 127.0.0.1 keeps its own Host.
        {"GET / HTTP/1.1\r\nHost: attacker.example:" + port + "\r\n\r\n", 421, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + otherPort + "\r\n\r\n", 421, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421, true},
        {"GET / HTTP/1.0\r\n\r\n", 421, true},
        // A huge body is refused from its headers, never read.
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 300000000\r\n\r\nabc", 405, true},
        {"PUT / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 0\r\n\r\n", 405, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 5\r\n\r\nhello", 413, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         413, true},
        // A request line or header longer than any real one is dropped unanswered, not kept.
        {"GET /" + std::string(20000, 'a'), 0, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n", 0,
         true},
    };
    for (const auto& [request, status, refused] : cases) {
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.connected());
        connection.send(request);  // the server may drop it before the last byte
        EXPECT_EQ(connection.status(), status) << request.substr(0, 80);
        // Only refusals are checked for a close; an answered HTTP/1.1 connection may stay open for
        // a further request.
        if (refused) {
            EXPECT_TRUE(connection.closedByServer()) << request.substr(0, 80);
        }
    }
}

TEST_F(LoopbackServerTest, AnswersWhileFortySlowClientsTrickleTheirHeaders) {
    // Each slow client sends one header byte every 2 s and reconnects when
    // the server drops it, so the server always has about 40 of them.
    constexpr int kSlowClients = 40;
    // Guards done and is the lock that all slow clients wait on. Each holds it while connecting
    // and sending and gives it up only inside wait_for, so they take turns.
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<int> started{0};
    std::vector<std::thread> slow;
    const std::string request = "GET / HTTP/1.1\r\nHost: " + ours() + "\r\n\r\n";
    for (int i = 0; i < kSlowClients; ++i) {
        slow.emplace_back([&] {
            bool counted = false;
            std::unique_lock lock(mutex);
            while (!done) {
                RawConnection connection(server_.port());
                for (std::size_t sent = 0; !done && sent < request.size(); ++sent) {
                    if (!connection.send(request.substr(sent, 1))) break;
                    // A client counts once, however often it reconnects. The wait below tests for
                    // exactly 40, which a second count could overshoot.
                    if (!counted) {
                        counted = true;
                        ++started;
                        wake.notify_all();
                    }
                    // Sleeps 2 s between bytes but returns at once when done is set. With a
                    // five-digit port the request is 41 bytes, so a full header would take about
                    // 82 s.
                    wake.wait_for(lock, std::chrono::seconds(2), [&] { return done; });
                }
            }
        });
    }
    {
        // The real request must not go out until all 40 clients have sent a first byte, or it
        // might meet an idle server and prove nothing.
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return started == kSlowClients; });
    }

    httplib::Client client("127.0.0.1", server_.port());
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(10));
    const auto response = client.Get("/");

    {
        // Setting done under the mutex keeps a client from testing it, finding it false and going
        // to sleep just after the notification.
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    // Joined before the assertions, because a failing ASSERT returns from the test and would
    // destroy threads that are still joinable.
    for (auto& thread : slow) thread.join();
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "hello");
}

TEST_F(LoopbackServerTest, CutsAClientThatStopsMidHeader) {
    RawConnection connection(server_.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send("GET / HTTP/1.1\r\nHo"));
    // The server has to hang up within the 10 s receive timeout of RawConnection; a longer silence
    // makes this false.
    EXPECT_TRUE(connection.closedByServer());
}

TEST_F(LoopbackServerTest, QueuesABurstOfConnections) {
    int kernelCap = 4096;
    // Linux cuts a listen backlog down to this value, so the test asks for no more: a cap of 128
    // expects 128, one of 4096 expects 1000. If the file cannot be opened, kernelCap keeps its
    // 4096.
    std::ifstream("/proc/sys/net/core/somaxconn") >> kernelCap;
    EXPECT_GE(server_.queuedConnectionLimit(), std::min(1000, kernelCap));
}

/// A socket listening on a port the way a default httplib server does.
class SharedPortHolder {
public:
    SharedPortHolder() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        int yes = 1;
        // The option has to be set before bind, since the kernel looks at it when the port is
        // claimed.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd_, 5);
        // The address was bound with port 0, so the port the kernel chose has to be read back; it
        // arrives in network byte order.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SharedPortHolder() { ::close(fd_); }
    [[nodiscard]] int port() const noexcept { return port_; }

private:
    int fd_;
    int port_ = 0;
};

TEST(LoopbackServerBindTest, RefusesAPortAnotherServerHolds) {
    LoopbackServer first;
    ASSERT_EQ(first.bindLoopback(0), std::nullopt);
    SharedPortHolder sharing;  // would let a second SO_REUSEPORT socket in
    ASSERT_GT(sharing.port(), 0);
    // Both holders must be refused alike: a LoopbackServer, and a socket that is itself willing to
    // share its port. Each round takes a fresh server, so a failed bind cannot influence the next.
    for (const int port : {first.port(), sharing.port()}) {
        LoopbackServer second;
        const auto error = second.bindLoopback(port);
        ASSERT_TRUE(error) << port;
        EXPECT_NE(error->find("127.0.0.1:" + std::to_string(port)), std::string::npos) << *error;
        EXPECT_NE(error->find("already in use"), std::string::npos) << *error;
    }
}

}  // namespace
}  // namespace race_app
