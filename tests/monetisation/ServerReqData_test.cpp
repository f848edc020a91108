// Fetches from a loopback server: native builds only.
#if !defined(__EMSCRIPTEN__)

#include <gtest/gtest.h>

#include <map>

#include "MonetisationHarness.h"
#include "monetisation/FirebaseManager.h"
#include "monetisation/Integration.h"
#include "monetisation/LevelStats.h"
#include "monetisation/ServerReqData.h"
#include "platform/core/Log.h"
#include "platform/net/LoopbackServer.h"

namespace monetisation {
namespace {

using namespace std::chrono_literals;
using test::Harness;
using test::objectWith;

// These tests run on the game's own prefabs, so editing the "services" prefab can change their
// results.
const std::string kGamePrefabs = std::string(RACE_SOURCE_DIR) + "/levels/prefabs";
/// The game's boot objects, as the boot scene holds them.
const std::string kBootObjects = R"([{"prefab": "services"}])";

// The record as it stands before any fetch. Its numbers and strings differ from what the served
// documents give (29 against 10 or 0, for instance), so a test can tell an untouched record from
// an overwritten or reset one.
APIData authored() {
    APIData d;
    d.isAdEnabled = true;
    d.SingularTime = d.KochavaTime = d.TenjinTime = d.AdjustTime = 29;
    d.SingularAdCount = d.KochavaAdCount = d.TenjinAdCount = d.AdjustAdCount = 3;
    d.SingularAPIKey = "authored-key";
    d.TenjinId = "authored-tenjin";
    d.Sandbox = 1;
    d.shareURL = "authored share text";
    // The /time10 test expects these lists to survive a document that does not name them, although
    // the numbers and strings set above are reset.
    d.SingularTriggerLevelReached = {3};
    d.SingularTriggerLevelReachedEventname = d.FirebaseTriggeredLevelReachedEventname =
        d.AdjustTriggeredLevelReachedEventname = d.TenjinTriggeredLevelReachedEventname = {"L3"};
    return d;
}

// Limits short enough that a stuck request ends long before stepUntil gives up after 60 seconds.
// Tests about one particular limit copy these settings and change it.
engine::HttpSettings quick() {
    engine::HttpSettings s;
    s.connectTimeout = 2000ms;
    s.totalTimeout = 5000ms;
    s.lowSpeedBytesPerSecond = 1;
    s.lowSpeedTime = 5s;
    return s;
}

/// One launch: the boot objects fetch from `url` and the frames run until the fetch has ended.
class Boot {
public:
    // The authored values are written into the record object the harness already added to its
    // library, not into a new one, and this happens before the scene opens so the boot objects
    // start from them.
    Boot(const std::string& url, engine::HttpSettings http = quick(), const std::string& objects = kBootObjects)
        : harness_(MonetisationOptions{"", http, url}) {
        *harness_.record = authored();
        // Must come before open(), since the harness starts with an empty prefab folder of its own
        // where "services" would not be found.
        harness_.usePrefabFolder(kGamePrefabs);
        const auto error = harness_.open(objects);
        // The message is evaluated only when the check fails, so the empty optional of a
        // successful open is never dereferenced.
        EXPECT_FALSE(error) << *error;
        fetcher_ = harness_.world().findComponent<ServerReqData>();
        EXPECT_NE(fetcher_, nullptr);
        // A constructor cannot use the ASSERT macros, so a missing fetcher is recorded as a
        // failure above and the rest is skipped here.
        if (fetcher_ == nullptr) return;
        harness_.step();
        // Sampled after exactly one frame, so a test can show that the first frame did not block
        // until the server was done.
        finishedAtFirstFrame_ = fetcher_->fetchFinished();
        EXPECT_TRUE(harness_.stepUntil([this] { return fetcher_->fetchFinished(); }));
    }

    [[nodiscard]] const APIData& record() const { return *harness_.record; }
    [[nodiscard]] bool logged(const std::string& line) const { return log_.contains(line); }
    // Counts the lines that begin with "json". A search with rfind from position 0 can match only
    // at the start, so a line that has the word further on is not counted.
    [[nodiscard]] std::size_t jsonLines() const {
        std::size_t n = 0;
        for (const auto& line : log_.lines()) n += line.rfind("json", 0) == 0 ? 1 : 0;
        return n;
    }
    // Each Boot has a fresh in-memory store, so the key can only have been written during this
    // launch.
    [[nodiscard]] bool registrationRan() { return harness_.store().hasKey("Singular"); }
    [[nodiscard]] bool finishedAtFirstFrame() const noexcept { return finishedAtFirstFrame_; }
    Harness& harness() { return harness_; }
    const engine::LogCapture& log() const { return log_; }

private:
    // Declared before harness_ so that it is constructed first and destroyed last; the capture
    // then exists while the world is built and torn down.
    engine::LogCapture log_;
    Harness harness_;
    ServerReqData* fetcher_ = nullptr;
    bool finishedAtFirstFrame_ = false;
};

// A new fixture, and so a new server, is made for each test, which is why hits() counts the
// requests of one test only.
class FetchTest : public ::testing::Test {
protected:
    // Built once for the suite because of its size. The padding alone is 10485760 bytes, over the
    // default limit of 1048576 but under the 16777216 that one test allows.
    static void SetUpTestSuite() {
        const std::string pad(10 * 1024 * 1024, 'x');
        tenMegabytes = R"({"Time": 10, "URL": "big", "pad": ")" + pad + "\"}";
    }
    void SetUp() override {
        server.serve("/time10", 200, R"({"Time":10})");
        server.serve("/missing", 404, "<html><body>Not Found</body></html>", "text/html");
        server.serve("/error-json", 500, R"({"Time": 7, "URL": "from an error page"})");
        server.serve("/big", 200, tenMegabytes);
        // Cut off inside the string, so neither the quote nor the brace is closed.
        server.serve("/truncated", 200, R"({"Time": 10, "URL": "cut)");
        server.serve("/wrong-type", 200, R"({"Time": "10"})");
        server.serve("/fraction", 200, R"({"Time": 10.5})");
        // 4294967296 is 2 to the power 32, one more than the largest unsigned 32-bit value.
        server.serve("/too-large", 200, R"({"Time": 4294967296})");
        server.serve("/duplicates", 200, R"({"Time": 1, "URL": "first", "Time": 20})");
        // The byte E9 is a whole character in Latin-1, but in UTF-8 it needs continuation bytes,
        // and a quote follows instead.
        server.serve("/latin1", 200, "{\"Time\": 10, \"URL\": \"caf\xE9\"}");
        server.serve("/testing", 200, R"({"Time": 1, "AdjustAdCount": 9, "TestingTime": 5, "TestingCount": 2})");
        server.serve("/credentials", 200,
                     R"({"SingularAPIKey": "api-key-value", "SingularSecretKey": "secret-value", "TenjinId": "tenjin-value",)"
                     R"( "AdjustId": "adjust-value", "KochavaId": "kochava-value", "Time": 10})");
        server.serve("/credentials-page", 500,
                     "<pre>\x1B[2Jrequest: SingularSecretKey=secret-value&AdjustId=adjust-value</pre>\r\nok",
                     "text/html");
        server.hang("/hang");
        server.trickle("/trickle");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(server.start());
    }

    static inline std::string tenMegabytes;
    engine::test::LoopbackServer server;
};

TEST_F(FetchTest, ADocumentIsLoggedAppliedWholeAndThenRegistrationRuns) {
    Boot run(server.url("/time10"));
    APIData expected = authored();
    // "Time" reaches SingularTime alone. The other times fall from 29 to 0 instead of keeping
    // their authored value, as a plain merge would have left them.
    expected.SingularTime = 10;
    expected.KochavaTime = expected.TenjinTime = expected.AdjustTime = 0;
    expected.SingularAdCount = expected.KochavaAdCount = expected.TenjinAdCount = expected.AdjustAdCount = 0;
    expected.SingularAPIKey = expected.TenjinId = expected.shareURL = "";
    expected.Sandbox = 0;
    EXPECT_EQ(run.record(), expected);
    EXPECT_TRUE(run.logged(R"(json{"Time":10})"));
    // Registration at 12:00:00 with every threshold at least 0, then the ad count 0 is reached at once.
    EXPECT_TRUE(run.logged("Greeneye"));
    EXPECT_TRUE(run.logged("Singular time   10  Singular ad count   0"));
    EXPECT_EQ(run.harness().store().getString("Adjust", ""), "Registered");
    EXPECT_EQ(run.harness().sdk().count("Singular.initialize()"), 2u);  // by InitSDK, then by StartSDK
    EXPECT_EQ(server.hits(), 1);
}

TEST_F(FetchTest, FailuresLeaveTheAuthoredRecordAndEvaluateNoRegistration) {
    struct Case {
        const char* name;
        std::string url;
        bool jsonLine;  ///< a response arrived, so its body is logged
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(engine::test::LoopbackServer::closedPort()) + "/";
    // Three groups: no response at all, a body that is not valid JSON or is over the limit, and
    // valid JSON whose "Time" does not fit. In each the whole record must stay authored, with no
    // partial change.
    const Case cases[] = {
        {"refused", refused, false},
        {"not http", "file:///etc/passwd", false},
        {"404 with HTML", server.url("/missing"), true},
        {"10 MB over the body limit", server.url("/big"), true},
        {"truncated", server.url("/truncated"), true},
        {"wrong type", server.url("/wrong-type"), true},
        {"fraction", server.url("/fraction"), true},
        {"outside 32 bits", server.url("/too-large"), true},
        {"not UTF-8", server.url("/latin1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot run(c.url);
        EXPECT_EQ(run.record(), authored());
        EXPECT_EQ(run.jsonLines(), c.jsonLine ? 1u : 0u);
        EXPECT_FALSE(run.registrationRan());
        EXPECT_TRUE(run.harness().sdk().texts("Singular").empty());
    }
}

TEST_F(FetchTest, WhateverTheStatusTheBodyIsLoggedAndParsed) {
    {
        // The block ends this Boot before the next one starts, because only one harness may live
        // at a time.
        Boot html(server.url("/missing"));
        // Not JSON, so none of it is quoted: an error page may echo anything.
        EXPECT_TRUE(html.logged("json(not JSON: 35 bytes of markup)"));
        // Checks only how the last line begins, leaving the wording of the reason free.
        EXPECT_EQ(html.log().lines().back().rfind("remote configuration not applied: ", 0), 0u);
    }
    {
        Boot big(server.url("/big"));  // over the 1 MiB default
        EXPECT_TRUE(big.logged("json"));
        EXPECT_TRUE(big.logged("remote configuration not applied: response body larger than 1048576 bytes"));
    }
    // The status is 500, yet the document is applied and registration runs: what decides is
    // whether the body can be read as a configuration.
    Boot json(server.url("/error-json"));
    EXPECT_EQ(json.record().SingularTime, 7);
    EXPECT_EQ(json.record().shareURL, "from an error page");
    EXPECT_TRUE(json.registrationRan());
}

TEST_F(FetchTest, ServersThatNeverFinishAreEndedByThePlatformLimitsWhileFramesGoOn) {
    engine::HttpSettings hang = quick();
    hang.totalTimeout = 300ms;
    engine::HttpSettings trickle = quick();
    // Raised to 60 seconds so that the low speed rule, under 1000 bytes per second for one second,
    // is what ends the trickling server. The hanging one is ended by its total time of 300 ms.
    trickle.totalTimeout = 60s;
    trickle.lowSpeedBytesPerSecond = 1000;
    trickle.lowSpeedTime = 1s;
    for (const auto& [path, settings] : {std::pair{"/hang", hang}, std::pair{"/trickle", trickle}}) {
        SCOPED_TRACE(path);
        Boot run(server.url(path), settings);
        EXPECT_FALSE(run.finishedAtFirstFrame());  // the frame did not wait for the server
        EXPECT_EQ(run.record(), authored());
        EXPECT_EQ(run.jsonLines(), 0u);  // treated as a connection error
        EXPECT_FALSE(run.registrationRan());
    }
}

TEST_F(FetchTest, ALargeDocumentWithinARaisedLimitIsAppliedWhole) {
    engine::HttpSettings roomy = quick();
    // 16u << 20 is 16777216 bytes, which leaves room for the padding and the members around it.
    roomy.maxBodyBytes = 16u << 20;
    Boot run(server.url("/big"), roomy);
    EXPECT_EQ(run.record().SingularTime, 10);
    EXPECT_EQ(run.record().shareURL, "big");
}

// "Time" is 1 and then 20, so 20 stays; "URL", which stands between the two, is not disturbed.
TEST_F(FetchTest, DuplicateMembersTakeTheirLastValue) {
    Boot run(server.url("/duplicates"));
    EXPECT_EQ(run.record().SingularTime, 20);
    EXPECT_EQ(run.record().shareURL, "first");
}

// Only the logged text is repaired. The same document is among the failures above, where the
// record stays authored.
TEST_F(FetchTest, BytesThatAreNotUtf8AreLoggedAsReplacementCharacters) {
    Boot run(server.url("/latin1"));
    EXPECT_TRUE(run.logged("json{\"Time\": 10, \"URL\": \"caf\xEF\xBF\xBD\"}"));
}

TEST_F(FetchTest, CredentialsAreAppliedButNeverLoggedInTheClear) {
    // Searches every captured line, not just the json one, so a value that slipped into an error
    // message would be caught too.
    const auto expectNoSecret = [](const Boot& boot) {
        for (const auto& line : boot.log().lines()) {
            for (const char* secret : {"api-key-value", "secret-value", "tenjin-value", "adjust-value", "kochava-value"})
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    };
    {
        Boot run(server.url("/credentials"));
        EXPECT_EQ(run.record().SingularSecretKey, "secret-value");
        EXPECT_EQ(run.record().SingularAPIKey, "api-key-value");
        EXPECT_EQ(run.record().AdjustId, "adjust-value");
        EXPECT_TRUE(run.logged(R"(json{"SingularAPIKey": "***", "SingularSecretKey": "***", "TenjinId": "***",)"
                               R"( "AdjustId": "***", "KochavaId": "***", "Time": 10})"));
        expectNoSecret(run);
    }
    // An error page that echoes the request, with terminal escapes in it.
    Boot page(server.url("/credentials-page"));
    // The 80 bytes include the escape character and the \r\n, and none of them is quoted in the
    // log.
    EXPECT_TRUE(page.logged("json(not JSON: 80 bytes of markup)"));
    expectNoSecret(page);
}

// TestingTime 5 and TestingCount 2 win over the document's own Time 1 and AdjustAdCount 9.
TEST_F(FetchTest, TestModeGivesEveryServiceTheTestingValues) {
    Boot run(server.url("/testing"), quick(),
            R"([{"prefab": "services", "set": {"ServerReqData:ServerReqData": {"TestMode": true}}}])");
    const APIData& d = run.record();
    // The parentheses in std::vector<int>(4, 5) make four fives; braces would make the two
    // elements 4 and 5.
    EXPECT_EQ((std::vector<int>{d.SingularTime, d.KochavaTime, d.TenjinTime, d.AdjustTime}), (std::vector<int>(4, 5)));
    EXPECT_EQ((std::vector<int>{d.SingularAdCount, d.KochavaAdCount, d.TenjinAdCount, d.AdjustAdCount}),
              (std::vector<int>(4, 2)));
}

TEST_F(FetchTest, WithoutTheIntegrationTheDocumentIsStillApplied) {
    // The component's own url points elsewhere, yet the record gets the 10 from /time10: the
    // address in the harness options takes precedence.
    Boot run(server.url("/time10"), quick(),
            "[" + objectWith("Fetcher", "ServerReqData", R"("apiData": "apidata", "url": "http://127.0.0.1:1/")") + "]");
    EXPECT_EQ(run.record().SingularTime, 10);
    EXPECT_FALSE(run.registrationRan());
}

TEST_F(FetchTest, OnlyTheFirstFetcherEverFetches) {
    Boot run(server.url("/time10"));
    // open() returns an error text or nothing, so false means the second scene opened. The ten
    // frames that follow give a second fetcher time to send a request, if it were going to.
    ASSERT_FALSE(run.harness().open(kBootObjects, "Level1"));
    run.harness().step(10);
    EXPECT_EQ(server.hits(), 1);
    // Every boot object is persistent and single: the later copies destroyed themselves.
    std::map<std::string, int> roots;
    // Destroyed objects may still be listed among the roots, so only the living ones are counted.
    for (const engine::Object* root : run.harness().world().roots())
        if (root->alive()) ++roots[root->name()];
    // Looking up a name that was never counted yields 0, so a missing object fails here just as a
    // duplicate does.
    for (const char* name : {"ServerReqData", "Integration", "LevelStats", "FirebaseManager"})
        EXPECT_EQ(roots[name], 1) << name;
    // The destroyed copies must not have cleared the instance pointers that belong to the
    // survivors.
    EXPECT_TRUE(Integration::instance && LevelStats::instance && FirebaseManager::instance);
}

}  // namespace
}  // namespace monetisation

#endif
