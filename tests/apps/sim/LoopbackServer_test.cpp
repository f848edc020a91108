#include "apps/sim/LoopbackServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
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
    [[nodiscard]] int fd() const noexcept { return fd_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// The status of the response's first line, or 0 when none came.
    int status() {
        std::string head;
        char byte = 0;
        while (head.find("\r\n") == std::string::npos && ::recv(fd_, &byte, 1, 0) == 1) head += byte;
        return head.starts_with("HTTP/1.1 ") ? std::atoi(head.c_str() + 9) : 0;
    }
    /// One whole answer (head and a body of its Content-Length), or what
    /// came of it before the connection closed or the receive timeout.
    std::string answer() {
        std::string bytes;
        char byte = 0;
        while (bytes.find("\r\n\r\n") == std::string::npos && ::recv(fd_, &byte, 1, 0) == 1) bytes += byte;
        const std::size_t length = bytes.find("\r\nContent-Length: ");
        if (length == std::string::npos) return bytes;
        std::size_t left = std::stoul(bytes.substr(length + 18));
        std::string body(left, '\0');
        while (left > 0) {
            const ssize_t got = ::recv(fd_, body.data() + body.size() - left, left, 0);
            if (got <= 0) break;
            left -= static_cast<std::size_t>(got);
        }
        return bytes + body.substr(0, body.size() - left);
    }
    /// Everything the server sends until it closes (or the receive timeout).
    std::string rest() {
        std::string bytes;
        char buffer[4096];
        for (ssize_t got = 0; (got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, got);
        return bytes;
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

/// A LoopbackServer answering "/" with "hello" and "/big" with 256 MiB
/// (made as they are sent), on a free port.
class LoopbackServerTest : public ::testing::Test {
protected:
    static constexpr std::size_t kBigSize = std::size_t{256} << 20;

    void SetUp() override {
        server_.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(kBigSize, "application/octet-stream",
                                          [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                              static const std::string piece(64 * 1024, 'b');
                                              return sink.write(piece.data(), std::min(length, piece.size()));
                                          });
        });
        ASSERT_EQ(server_.bindLoopback(0), std::nullopt);
        thread_ = std::thread([this] { server_.run(); });
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    [[nodiscard]] std::string ours() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    [[nodiscard]] std::string request(const std::string& path, const std::string& headers = "") const {
        return "GET " + path + " HTTP/1.1\r\nHost: " + ours() + "\r\n" + headers + "\r\n";
    }
    /// Clients that ask for /big and read nothing of it.
    [[nodiscard]] std::vector<std::unique_ptr<RawConnection>> holders(int count) const {
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<RawConnection>(server_.port()));
            held.back()->send(request("/big"));
        }
        return held;
    }

    LoopbackServer server_;
    std::thread thread_;
};

TEST_F(LoopbackServerTest, AnswersOnlyBodilessGetAndHeadForItsOwnHost) {
    const std::string port = std::to_string(server_.port());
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
        // One Host, as a browser sends: none or two (whichever comes first) is a bad request.
        {"GET / HTTP/1.0\r\n\r\n", 400, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: attacker.example\r\n\r\n", 400, true},
        {"GET / HTTP/1.1\r\nHost: attacker.example\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 400, true},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 400, true},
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

TEST_F(LoopbackServerTest, KeepsAConnectionForItsNextRequestsThenDropsItWhenIdle) {
    RawConnection connection(server_.port());
    ASSERT_TRUE(connection.connected());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(connection.send(request("/")));
        const std::string answer = connection.answer();
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << i;
        EXPECT_TRUE(answer.ends_with("\r\n\r\nhello")) << i;
        EXPECT_NE(answer.find("Keep-Alive: timeout=" + std::to_string(LoopbackServer::kIdleSeconds)),
                  std::string::npos);
    }
    // Two requests sent at once are answered in turn.
    ASSERT_TRUE(connection.send(request("/") + request("/")));
    EXPECT_TRUE(connection.answer().ends_with("hello"));
    EXPECT_TRUE(connection.answer().ends_with("hello"));
    // Idle past its time (the receive timeout, 10 s, is longer), it is closed.
    EXPECT_TRUE(connection.closedByServer());

    // A client that says it closes is not kept, nor one given an error.
    RawConnection closing(server_.port());
    ASSERT_TRUE(closing.send(request("/", "Connection: close\r\n")));
    EXPECT_TRUE(closing.answer().ends_with("hello"));
    EXPECT_TRUE(closing.closedByServer());
    RawConnection lost(server_.port());
    ASSERT_TRUE(lost.send(request("/nothing-here") + request("/")));
    EXPECT_EQ(lost.status(), 404);
    EXPECT_EQ(lost.rest().find("hello"), std::string::npos);
}

TEST_F(LoopbackServerTest, NeverTakesARefusedBodyForTheNextRequest) {
    const std::string smuggled = request("/");
    for (const std::string expect : {"", "Expect: 100-continue\r\n"}) {
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.send(request("/", "Content-Length: " + std::to_string(smuggled.size()) + "\r\n" +
                                                     expect) +
                                    smuggled));
        const std::string answers = connection.rest();
        EXPECT_NE(answers.find("HTTP/1.1 413"), std::string::npos) << expect;
        EXPECT_EQ(answers.find("hello"), std::string::npos) << expect;
    }
}

TEST_F(LoopbackServerTest, AnswersHonestClientsBesideClientsThatNeverRead) {
    // As many clients as workers, each asking for more than the socket
    // buffers hold and reading none of it: every worker is held.
    auto held = holders(LoopbackServer::kWorkerThreads);
    for (const auto& holder : held) ASSERT_TRUE(holder->connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::future<int>> honest;
    for (int i = 0; i < 5; ++i) {
        honest.push_back(std::async(std::launch::async, [this] {
            // Within the deadline of a write that makes no progress, and some.
            httplib::Client client("127.0.0.1", server_.port());
            client.set_connection_timeout(std::chrono::seconds(5));
            client.set_read_timeout(std::chrono::seconds(3 * LoopbackServer::kStallSeconds));
            const auto response = client.Get("/");
            return response && response->body == "hello" ? response->status : 0;
        }));
    }
    for (auto& answer : honest) EXPECT_EQ(answer.get(), 200);
    // A holder's connection is cut once its answer has made no progress for
    // kStallSeconds (sooner while others wait): the first never gets the
    // whole of /big, though it reads it now.
    std::this_thread::sleep_for(std::chrono::seconds(LoopbackServer::kStallSeconds + 1));
    std::size_t got = 0;
    char buffer[65536];
    for (ssize_t n = 0; (n = ::recv(held.front()->fd(), buffer, sizeof buffer, 0)) > 0;) got += n;
    EXPECT_LT(got, kBigSize);
}

TEST_F(LoopbackServerTest, StopsAtOnceWhileClientsHoldAnswers) {
    auto held = holders(8);
    // Let the answers fill the sockets' buffers.
    for (const auto& holder : held) ASSERT_TRUE(holder->connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto stopped = std::async(std::launch::async, [this] {
        server_.stop();
        thread_.join();
    });
    // Far longer than stopping takes: without deadlines it never stops.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    if (stopped.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        held.clear();  // lets a server that waits for its writes finish
        stopped.wait();
    }
}

TEST_F(LoopbackServerTest, QueuesABurstOfConnections) {
    int kernelCap = 4096;
    // Linux cuts a listen backlog down to this value, so the test asks for no more: a cap of 128
    // expects 128, one of 4096 expects 1000. If the file cannot be opened, kernelCap keeps its
    // 4096.
    std::ifstream("/proc/sys/net/core/somaxconn") >> kernelCap;
    EXPECT_GE(server_.queuedConnectionLimit(), std::min(1000, kernelCap));
}

/// `race serve` run as its own process, its output read for the port it took.
class ServeProcess {
public:
    explicit ServeProcess(const std::string& folder) {
        int output[2];
        if (::pipe(output) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            const std::string race = std::string(RACE_BINARY_DIR) + "/apps/sim/race";
            ::execl(race.c_str(), race.c_str(), "serve", "--port", "0", "--dir", folder.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(output[1]);
        std::string line;
        char byte = 0;
        while (line.find('\n') == std::string::npos && ::read(output[0], &byte, 1) == 1) line += byte;
        ::close(output[0]);
        const std::size_t at = line.find("127.0.0.1:");
        if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 10);
    }
    ~ServeProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    [[nodiscard]] int port() const noexcept { return port_; }
    /// Sends SIGTERM and waits at most `limit` for the process to end:
    /// its exit status, or -1 when it is still running.
    int terminate(std::chrono::seconds limit) {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool exited_ = false;
};

TEST(ServeCommandTest, SigtermStopsItWhileClientsHoldAnswers) {
    namespace fs = std::filesystem;
    const fs::path site = fs::temp_directory_path() / ("serve-hold-" + std::to_string(::getpid()));
    fs::create_directories(site);
    // More than the socket buffers take (a sparse file: no disk written).
    std::ofstream(site / "big.wasm").close();
    fs::resize_file(site / "big.wasm", std::uintmax_t{512} << 20);
    {
        ServeProcess serve(site.string());
        ASSERT_GT(serve.port(), 0);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawConnection>(serve.port()));
            held.back()->send("GET /big.wasm HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port()) +
                              "\r\n\r\n");
        }
        RawConnection trickling(serve.port());
        trickling.send("GET / HT");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Far longer than stopping takes: without deadlines it never stops.
        EXPECT_EQ(serve.terminate(std::chrono::seconds(10)), 0);
    }
    fs::remove_all(site);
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
