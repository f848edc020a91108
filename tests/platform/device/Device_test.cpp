/*
 * Exercises the device services and the app configuration through their public calls, with lambdas
 * standing in for the front end and for listeners. Requests pass through the device, which filters
 * and records them before the handlers see them. Pause changes go out to registered listeners,
 * which may remove themselves or one another while being notified. The configuration reports
 * failure as an optional message, empty on success.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/Log.h"
#include "platform/core/TestBehaviours.h"
#include "platform/device/AppConfig.h"
#include "platform/device/Device.h"

namespace engine::test {
namespace {

TEST(DeviceTest, OnlyWebAddressesAreOpened) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.com/privacy", true},
        {"HTTP://example.com", true},
        {"https://play.google.com/store/apps/details?id=com.a.b", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"market://details?id=com.a.b", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com\n", false},
        {"", false},
    };
    Device device;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // A fresh capture for each row, so the count below belongs to one URL: none when opened,
        // one line when refused.
        LogCapture log;
        EXPECT_EQ(device.openUrl(c.url), c.opened) << c.url;
        EXPECT_EQ(log.lines().size(), c.opened ? 0u : 1u) << c.url;
        if (c.opened) expected.emplace_back(c.url);
    }
    EXPECT_EQ(device.openedUrls(), expected);
}

TEST(DeviceTest, RequestsReachTheFrontEndAndAreRecorded) {
    AppConfig config;
    config.set(config_keys::kApplicationIdentifier, "com.studio.race");
    Device device(&config);
    std::vector<std::string> frontEnd;
    // The handlers are given in the order vibrate, open, quit.
    device.setHandlers({[&] { frontEnd.push_back("vibrate"); },
                        [&](const std::string& url) { frontEnd.push_back("open " + url); },
                        [&] { frontEnd.push_back("quit"); }});
    device.vibrate();
    device.vibrate();
    device.openUrl("https://example.com");
    // Refused, so it must not appear in what the front end received.
    device.openUrl("file:///x");
    EXPECT_FALSE(device.quitRequested());
    device.quit();
    EXPECT_TRUE(device.quitRequested());
    EXPECT_EQ(device.vibrationCount(), 2);
    EXPECT_EQ(frontEnd, (std::vector<std::string>{"vibrate", "vibrate", "open https://example.com", "quit"}));
    EXPECT_EQ(device.applicationIdentifier(), "com.studio.race");
    EXPECT_EQ(Device().applicationIdentifier(), "");
}

TEST(DeviceTest, ClockCanBeFixedAndMoved) {
    Clock clock;
    EXPECT_FALSE(clock.isFixed());
    const auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    clock.setFixedTime(start);
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(clock.now(), start);
    clock.advance(std::chrono::minutes(90));
    EXPECT_EQ(clock.now(), start + std::chrono::minutes(90));
    clock.useSystemTime();
    EXPECT_FALSE(clock.isFixed());

    Clock running;
    const auto before = std::chrono::system_clock::now();
    // Advancing a running clock fixes it at the current time plus the step. Since "before" was
    // taken earlier, the fixed time is at least two hours past it.
    running.advance(std::chrono::hours(2));  // stops it two hours ahead
    EXPECT_TRUE(running.isFixed());
    EXPECT_GE(running.now(), before + std::chrono::hours(2));
}

TEST(DeviceTest, AppStateListenersHearChangesUntilRemoved) {
    Device device;
    std::vector<std::string> heard;
    // Declared ahead of the listener because the lambda captures it by reference; the id is
    // assigned once registration returns, before the first notification reads it.
    int selfRemoving = 0;
    const int a = device.onAppStateChanged([&](bool paused) { heard.push_back(paused ? "a paused" : "a resumed"); });
    selfRemoving = device.onAppStateChanged([&](bool) {
        heard.push_back("once");
        device.removeListener(selfRemoving);
    });
    device.setPaused(true);
    device.setPaused(true);  // no change: nothing heard
    device.setPaused(false);
    device.removeListener(a);
    device.setPaused(true);
    EXPECT_TRUE(device.isPaused());
    // The first pause reaches both listeners and the second one removes itself, so the resume is
    // heard by "a" alone. The last pause comes after "a" is removed and adds nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"a paused", "once", "a resumed"}));
}

TEST(DeviceTest, ListenerRemovedByAnotherDuringANotificationIsNotCalled) {
    Device device;
    int secondCalls = 0;
    int second = 0;
    // Registered first and so notified first: it removes the second listener while the same
    // notification is still under way, and that one must then be skipped.
    device.onAppStateChanged([&](bool) { device.removeListener(second); });
    second = device.onAppStateChanged([&](bool) { ++secondCalls; });
    device.setPaused(true);
    EXPECT_EQ(secondCalls, 0);
}

TEST(AppConfigTest, ReadsStringsAndRefusesOtherValues) {
    SceneFiles files;
    AppConfig config;
    const auto error = config.loadFile(files.write("config.json", R"({"privacyPolicyUrl": "https://a.b/p",
        "storeHost": "play.google.com"})"));
    // The message is dereferenced just when the assertion fails, which is when there is one.
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(config.get(config_keys::kPrivacyPolicyUrl), "https://a.b/p");
    EXPECT_EQ(config.get(config_keys::kBannerUnitId, "none"), "none");
    config.set(config_keys::kBannerUnitId, "unit-1");
    EXPECT_EQ(config.get(config_keys::kBannerUnitId), "unit-1");

    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"({"storeHost": 5})", "\"storeHost\": expected a string"},
        {R"({"adTestDeviceId": "x", "bannerUnitId": null})", "\"bannerUnitId\": expected a string"},
        {R"(["a"])", "expected an object"},
        {R"({"a": )", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // The second argument is the name that prefixes the error message.
        const auto bad = config.loadText(c.text, "config.json");
        ASSERT_TRUE(bad) << c.text;
        EXPECT_NE(bad->find("config.json: "), std::string::npos) << *bad;
        EXPECT_NE(bad->find(c.expected), std::string::npos) << *bad;
    }
    // The second row has a valid adTestDeviceId ahead of the null that gets it refused, so this
    // shows that entries read before the error are not kept.
    EXPECT_FALSE(config.has(config_keys::kAdTestDeviceId));  // a refused file sets nothing
    const auto missing = config.loadFile(files.folder() + "/none.json");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("none.json"), std::string::npos);
}

}  // namespace
}  // namespace engine::test
