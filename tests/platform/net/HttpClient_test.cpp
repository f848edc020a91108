/*
 * Checks the behaviour of the HTTP client interface that needs no server: which addresses the
 * static URL check accepts, how a client that cannot fetch reports this through the queue, and how
 * limits of zero or below are replaced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UnavailableHttpClient.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// The scheme is matched in any letter case, and user, port, query and fragment are allowed. The
// host must not be empty, even when a port follows it, and a space or line break anywhere refuses
// the address.
TEST(HttpClientUrls, SupportedAddresses) {
    struct Case {
        const char* url;
        bool supported;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8089/config/remote.json", true},
        {"HTTPS://example.com", true},
        {"https://user@example.com/a?b#c", true},
        {"http://", false},
        {"http:///path", false},
        {"http://:80/", false},
        {"http://exa mple.com/", false},
        {"http://example.com/\n", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpClient::isSupportedUrl(c.url), c.supported) << c.url;
}

TEST(UnavailableHttpClientTest, EveryRequestEndsAsAConnectionErrorAtTheNextDrain) {
    UnavailableHttpClient client;
    MainThreadQueue queue;
    std::optional<HttpResponse> response;
    HttpRequest request = client.get("http://127.0.0.1/doc", queue, [&](HttpResponse r) { response = std::move(r); });
    // The completion must not run inside get(): a caller may rely on it coming from drain().
    EXPECT_FALSE(response);
    queue.drain();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, HttpResult::ConnectionError);
}

TEST(HttpSettingsTest, LimitsThatAreNotPositiveTakeTheirDefaults) {
    HttpSettings s;
    s.connectTimeout = 0ms;
    s.totalTimeout = -5ms;
    s.lowSpeedBytesPerSecond = 0;
    s.lowSpeedTime = 0s;
    s.maxBodyBytes = 0;
    // Compared with a default-constructed object and not with literals, so the test still holds
    // when a default changes.
    const HttpSettings fixed = s.sanitised();
    const HttpSettings defaults;
    EXPECT_EQ(fixed.connectTimeout, defaults.connectTimeout);
    EXPECT_EQ(fixed.totalTimeout, defaults.totalTimeout);
    EXPECT_EQ(fixed.lowSpeedBytesPerSecond, defaults.lowSpeedBytesPerSecond);
    EXPECT_EQ(fixed.lowSpeedTime, defaults.lowSpeedTime);
    EXPECT_EQ(fixed.maxBodyBytes, defaults.maxBodyBytes);
}

}  // namespace
}  // namespace engine
