// Transfers over loopback with libcurl: native builds only.
#if !defined(__EMSCRIPTEN__)

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/MainThreadQueue.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/LoopbackServer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

/// Small limits so that every fault ends quickly.
HttpSettings quickSettings() {
    HttpSettings s;
    // The low-speed window equals the total timeout here, so a test that needs one particular
    // limit to act first sets that limit itself.
    s.connectTimeout = 2000ms;
    s.totalTimeout = 5000ms;
    s.lowSpeedBytesPerSecond = 1;
    s.lowSpeedTime = 5s;
    return s;
}

/// Runs a GET and drains the queue (as the frame loop would) until it completes.
struct Get {
    std::optional<HttpResponse> response;
    std::thread::id completedOn;
    int completions = 0;

    // Blocks until the completion has run or the guard expires. The callback stores through this,
    // and dropping the request handle cancels it, so the handle has to live through the whole
    // wait. Being declared after the queue, it is also destroyed before it.
    Get(HttpClient& client, const std::string& url) {
        MainThreadQueue queue;
        HttpRequest request = client.get(url, queue, [this](HttpResponse r) {
            response = std::move(r);
            completedOn = std::this_thread::get_id();
            ++completions;
        });
        // A guard against a hang, not a timing assertion: the limits above end every case sooner.
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        // The response is written by drain() on this same thread, so reading it here needs no
        // lock.
        while (!response && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(2ms);
            queue.drain();
        }
        // One further drain after the response, so that a second completion already waiting in the
        // queue would show up in the count.
        queue.drain();
    }
};

// Gives each test its own started server, with its own hit count. As a fixture member the server
// outlives the clients, which are local to the test bodies.
class HttpClientTest : public ::testing::Test {
protected:
    // Routes have to be registered before start(). A failed start is a fatal failure in SetUp, and
    // the test body is then not run.
    void SetUp() override {
        server.serve("/doc", 200, R"({"Time":10})");
        server.serve("/missing", 404, "<html><body>Not Found</body></html>", "text/html");
        server.serve("/broken", 500, R"({"error":"boom"})");
        server.serve("/empty", 204, "");
        // Exactly 65536 bytes, the size the body limit test puts its two limits around.
        server.serve("/big", 200, std::string(64 * 1024, ' '));
        server.redirect("/moved", "/doc");
        server.redirect("/to-file", "file:///etc/passwd");
        server.hang("/hang");
        server.trickle("/trickle");
        ASSERT_TRUE(server.start());
    }

    test::LoopbackServer server;
};

// Following the redirect, /moved reports the status and body of /doc and not those of the redirect
// itself. A 404 or 500 is a ProtocolError but still hands its body over. The path /nowhere has no
// route, so the server's own 404 with an empty body answers it.
TEST_F(HttpClientTest, ResponsesEndInTheirResultClassWithStatusAndBody) {
    struct Case {
        const char* path;
        HttpResult result;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {"/doc", HttpResult::Success, 200, R"({"Time":10})"},
        {"/moved", HttpResult::Success, 200, R"({"Time":10})"},
        {"/empty", HttpResult::Success, 204, ""},
        {"/missing", HttpResult::ProtocolError, 404, "<html><body>Not Found</body></html>"},
        {"/broken", HttpResult::ProtocolError, 500, R"({"error":"boom"})"},
        {"/nowhere", HttpResult::ProtocolError, 404, ""},
    };
    // One client serves all the cases in turn, so a failed request must not spoil the next one.
    CurlHttpClient client(quickSettings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Get get(client, server.url(c.path));
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(get.response);
        EXPECT_EQ(get.response->result, c.result);
        EXPECT_EQ(get.response->status, c.status);
        EXPECT_EQ(get.response->body, c.body);
        EXPECT_EQ(get.completions, 1);
        // The completion is run by whoever drains the queue: the main thread.
        EXPECT_EQ(get.completedOn, std::this_thread::get_id());
    }
}

TEST_F(HttpClientTest, ConnectionFailuresCarryNoStatusAndNoBody) {
    HttpSettings settings = quickSettings();
    // Well below the 5 s low-speed window, so the total timeout acts first.
    settings.totalTimeout = 300ms;  // ends the server that never answers
    CurlHttpClient client(settings);
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::LoopbackServer::closedPort()) + "/doc";
    // The two addresses fail at different stages: the first has no listener to connect to, the
    // second connects and then waits for an answer until the timeout.
    for (const std::string& url : {refused, server.url("/hang")}) {
        SCOPED_TRACE(url);
        const Get get(client, url);
        ASSERT_TRUE(get.response);
        EXPECT_EQ(get.response->result, HttpResult::ConnectionError);
        // No status line ever arrived, so the status stays 0, which tells this apart from an HTTP
        // error such as 404.
        EXPECT_EQ(get.response->status, 0);
        EXPECT_TRUE(get.response->body.empty());
        EXPECT_FALSE(get.response->error.empty());
    }
}

// The route sends one byte every 100 ms, about 10 bytes a second. That is above the 1 byte a
// second of the quick settings, so the limit is raised to 1000 to make the transfer count as slow
// for a full second.
TEST_F(HttpClientTest, ATricklingServerIsAbortedAsTooSlow) {
    HttpSettings settings = quickSettings();
    settings.totalTimeout = 60s;  // only the low-speed limit can end it
    settings.lowSpeedBytesPerSecond = 1000;
    settings.lowSpeedTime = 1s;
    CurlHttpClient client(settings);
    const Get get(client, server.url("/trickle"));
    ASSERT_TRUE(get.response);
    EXPECT_EQ(get.response->result, HttpResult::ConnectionError);
    // A total timeout would be a ConnectionError too, so the message is what shows which limit
    // ended the transfer.
    EXPECT_NE(get.response->error.find("slow"), std::string::npos) << get.response->error;
    // Some bytes had arrived by then, but a part of a body must not be handed over.
    EXPECT_TRUE(get.response->body.empty());
}

TEST_F(HttpClientTest, ABodyOverTheLimitIsADataProcessingErrorWithoutBody) {
    HttpSettings settings = quickSettings();
    // The limit is inclusive: a body of 65536 bytes fails with a limit of 65535 and succeeds with
    // 65536.
    for (const std::size_t limit : {std::size_t{64 * 1024} - 1, std::size_t{64 * 1024}}) {
        settings.maxBodyBytes = limit;
        CurlHttpClient client(settings);
        const Get get(client, server.url("/big"));
        ASSERT_TRUE(get.response);
        if (limit < 64 * 1024) {
            EXPECT_EQ(get.response->result, HttpResult::DataProcessingError);
            EXPECT_TRUE(get.response->body.empty());
        } else {
            EXPECT_EQ(get.response->result, HttpResult::Success);
            EXPECT_EQ(get.response->body.size(), 64u * 1024u);
        }
    }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect) {
    CurlHttpClient client(quickSettings());
    // Other schemes, an empty address and an http address without a host all still complete
    // through the queue, with a ConnectionError, and do not throw or stay silent.
    for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/doc", "", "http://", "gopher://x"}) {
        SCOPED_TRACE(url);
        const Get get(client, url);
        ASSERT_TRUE(get.response);
        EXPECT_EQ(get.response->result, HttpResult::ConnectionError);
    }
    // Has to be checked before the redirect below, whose first hop is a normal HTTP request and
    // adds a hit.
    EXPECT_EQ(server.hits(), 0);
    // The first address is acceptable, so the scheme has to be checked again for the redirect's
    // target.
    const Get redirected(client, server.url("/to-file"));
    ASSERT_TRUE(redirected.response);
    EXPECT_EQ(redirected.response->result, HttpResult::ConnectionError);
    EXPECT_TRUE(redirected.response->body.empty());
}

// Covers three moments of cancelling: by dropping the handle during a transfer, by cancel() right
// after the start, and by cancel() once the completion is queued. The queue and the counter are
// declared outside the block because they are used after the client is gone.
TEST_F(HttpClientTest, ACancelledRequestNeverCompletes) {
    MainThreadQueue queue;
    int completions = 0;
    {
        CurlHttpClient client(quickSettings());
        {
            HttpRequest request = client.get(server.url("/hang"), queue, [&](HttpResponse) { ++completions; });
            EXPECT_TRUE(request.active());
        }  // dropped here: cancelled
        HttpRequest cancelled = client.get(server.url("/doc"), queue, [&](HttpResponse) { ++completions; });
        cancelled.cancel();
        EXPECT_FALSE(cancelled.active());
        // Already posted to the queue when cancelled: dropped when the queue runs it.
        HttpRequest posted = client.get(server.url("/doc"), queue, [&](HttpResponse) { ++completions; });
        // Waits without draining, so that the completion of the third request is in the queue but
        // has not run.
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (queue.size() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(2ms);
        // Exactly one entry also means that neither of the two cancelled requests has posted
        // anything so far.
        ASSERT_EQ(queue.size(), 1u);
        posted.cancel();
    }  // the client waits for every worker: nothing is in flight after this
    queue.drain();
    EXPECT_EQ(completions, 0);
}

TEST_F(HttpClientTest, DestroyingTheClientEndsTransfersInFlight) {
    MainThreadQueue queue;
    bool completed = false;
    // Declared outside the block so that the handle outlives the client. The transfer is then
    // ended by the client's destructor and not by dropping the handle.
    HttpRequest request;
    {
        HttpSettings settings = quickSettings();
        // With both limits at an hour, neither of them can end the transfer in place of the
        // destructor.
        settings.totalTimeout = 3600s;
        settings.lowSpeedTime = 3600s;
        CurlHttpClient client(settings);
        request = client.get(server.url("/hang"), queue, [&](HttpResponse) { completed = true; });
    }  // would never return if the worker were not aborted
    queue.drain();
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace engine

#endif
