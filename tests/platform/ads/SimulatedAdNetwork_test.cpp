/*
 * Drives a simulated ad network through loads, shows, closes and banners, and compares the
 * callbacks that come back with expected lists. The network hands its answers to a delivery
 * object, which puts them on the main-thread queue, so a test sees nothing until frame() drains
 * that queue. Settings and scripted outcomes have to be in place before the load or show they
 * should affect. With queued delivery one frame is enough for work that is already due; with the
 * threaded delivery a worker is involved, so those tests poll with framesUntil() or call flush()
 * before they count on a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include "platform/ads/NativeAdDelivery.h"
#endif
#include "platform/ads/QueuedAdDelivery.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/MainThreadQueue.h"

namespace engine {
namespace {

/// A network answering through a queue that the test drains as frames.
class Network : public ::testing::Test {
protected:
    // The delivery and the network both take a reference to `queue`, so `queue` must stay declared
    // above `network`: members are built in declaration order and destroyed in reverse.
    explicit Network(bool threaded = false) : network(queue, delivery(threaded, queue)) {}

    static std::unique_ptr<AdDelivery> delivery(bool threaded, MainThreadQueue& queue) {
#if !defined(__EMSCRIPTEN__)
        if (threaded) return std::make_unique<NativeAdDelivery>(queue);
#endif
        // Where the threaded branch is compiled out, this is the only use of the parameter and
        // avoids an unused-parameter warning.
        static_cast<void>(threaded);
        return std::make_unique<QueuedAdDelivery>(queue);
    }

    void frame() { queue.drain(); }
    /// Frames until `done` holds; false if it never does (a guard for the worker, not a timing check).
    bool framesUntil(const std::function<bool()>& done) {
        // A steady clock keeps the limit at 30 seconds even if the system time is changed during
        // the run.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the first drain, so one that already holds returns true
        // without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    /// Loads an interstitial and records its events in `events`.
    std::shared_ptr<InterstitialAd> loadedInterstitial() {
        std::shared_ptr<InterstitialAd> loaded;
        // The callback writes to a local by reference, so the answer must arrive in the single
        // frame below. Call this helper only with settings that make the answer due at once; a
        // later answer would write to a variable that is gone.
        network.loadInterstitial("unit", {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
            loaded = std::move(ad);
        });
        frame();
        EXPECT_TRUE(loaded);
        // An ASSERT cannot be used in a function that returns a value, so a failed load is
        // recorded and null returned; callers assert on the result before using it.
        if (!loaded) return nullptr;
        // The handlers capture the fixture and not the ad, so the ad does not hold a reference to
        // itself through its own events.
        loaded->events.opened = [this] { events.push_back("opened"); };
        loaded->events.impression = [this] { events.push_back("impression"); };
        loaded->events.clicked = [this] { events.push_back("clicked"); };
        loaded->events.closed = [this] { events.push_back("closed"); };
        loaded->events.failedToShow = [this](const AdError& e) { events.push_back("failed: " + e.message); };
        loaded->events.paid = [this](const AdValue& v) {
            events.push_back("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode);
        };
        return loaded;
    }

    MainThreadQueue queue;
    SimulatedAdNetwork network;
    std::vector<std::string> events;
};

TEST_F(Network, LoadsAnswerAtTheNextFrameAsScriptedThenAsTheSettingsSay) {
    // Scripted outcomes are used up in order, one per load. With two scripted and three loads, the
    // third follows the settings and gets an ad.
    network.scriptLoad(AdFormat::Interstitial, {ScriptedLoad::Outcome::Error, "No connection"});
    network.scriptLoad(AdFormat::Interstitial, {ScriptedLoad::Outcome::NoFill, {}});
    std::vector<std::string> answers;
    auto record = [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
        // The error is tested first. A no-fill answer carries neither an ad nor an error, so it
        // must be told apart from both.
        answers.push_back(error ? "error " + error->message : ad ? "ad" : "neither");
    };
    for (int i = 0; i < 3; ++i) network.loadInterstitial("unit", {{"kw"}}, record);
    EXPECT_TRUE(answers.empty());  // never inside the call
    frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"error No connection", "neither", "ad"}));

    SimulatedAdSettings noFill;
    noFill.fill = false;
    network.setSettings(noFill);
    network.loadInterstitial("unit", {}, record);
    frame();
    EXPECT_EQ(answers.back(), "neither");
    // The oldest record is the first load, although scriptLoad() was called before it: scripting
    // is not recorded as a request.
    EXPECT_EQ(network.requests().front(), "loadInterstitial(unit, keywords=[kw])");
}

TEST_F(Network, AnAnswerWithLatencyWaitsForIt) {
    SimulatedAdSettings slow;
    // An hour is far longer than five frames can take, so the test proves the wait without
    // sleeping.
    slow.loadLatencySeconds = 3600.0;
    network.setSettings(slow);
    bool answered = false;
    network.loadRewarded("unit", {}, [&](auto, auto) { answered = true; });
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(answered);
}

TEST_F(Network, AShownAdOpensPaysAndClosesWhenTheUserClosesIt) {
    SimulatedAdSettings paying;
    paying.paidValueMicros = 2500;
    paying.currencyCode = "EUR";
    network.setSettings(paying);
    auto ad = loadedInterstitial();
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->canShowAd());
    EXPECT_FALSE(network.closeAd());  // nothing on the screen yet

    ad->show();
    // State changes inside show() itself, while the events wait for the next frame. Code that
    // checks right after show() already sees the ad as used and on the screen.
    EXPECT_FALSE(ad->canShowAd());
    EXPECT_EQ(network.adOnScreen(), AdFormat::Interstitial);
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid 2500 EUR"}));
    frame();
    EXPECT_EQ(events.size(), 3u);  // it stays until the user closes it

    // Both calls report success at once, and their two events are delivered by the one later frame
    // in the order of the calls.
    EXPECT_TRUE(network.clickAd());
    EXPECT_TRUE(network.closeAd());
    EXPECT_FALSE(network.adOnScreen());
    EXPECT_FALSE(network.closeAd());
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid 2500 EUR", "clicked", "closed"}));

    // A second show() does not fail in the call; the refusal arrives as a failedToShow event after
    // a frame.
    ad->show();  // an ad is shown once
    frame();
    EXPECT_EQ(events.back(), "failed: The ad has already been shown.");
}

TEST_F(Network, AShowFailureLeavesTheAdLoadedAndADestroyedAdFallsSilent) {
    network.scriptShowFailure(AdFormat::Interstitial, "Not in the foreground");
    auto ad = loadedInterstitial();
    ASSERT_TRUE(ad);
    ad->show();
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"failed: Not in the foreground"}));
    EXPECT_TRUE(ad->canShowAd());
    EXPECT_FALSE(network.adOnScreen());

    // The opening events are still queued when the ad is destroyed, so the frame must drop them:
    // the list keeps its one earlier entry.
    ad->show();
    ad->destroy();  // before its events arrive
    ad->destroy();
    frame();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(ad->canShowAd());
    EXPECT_FALSE(network.adOnScreen());
    // Keeping the result in one variable makes begin() and end() belong to the same vector. The
    // count of one shows that the second destroy() left no record.
    const auto calls = network.requests();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "destroy(interstitial#1)"), 1);
}

TEST_F(Network, ARewardedAdEarnsItsRewardBeforeClosingWhenTheSettingsGrantIt) {
    for (const bool grant : {true, false}) {
        SCOPED_TRACE(grant);
        SimulatedAdSettings settings;
        settings.grantReward = grant;
        settings.reward = {"gems", 2.5};
        network.setSettings(settings);
        // Each round loads its own ad, since an ad that has been shown cannot be shown again.
        std::shared_ptr<RewardedAd> ad;
        network.loadRewarded("unit", {}, [&](std::shared_ptr<RewardedAd> loaded, auto) { ad = loaded; });
        frame();
        ASSERT_TRUE(ad);
        std::vector<std::string> seen;
        ad->events.closed = [&] { seen.push_back("closed"); };
        ad->show([&](const Reward& r) { seen.push_back(r.type + " " + std::to_string(r.amount)); });
        frame();
        network.closeAd();
        frame();
        // std::to_string prints six decimals, so 2.5 becomes "2.500000". The comparison fixes the
        // order of reward and close, not the frame in which the reward arrives.
        const std::vector<std::string> expected =
            grant ? std::vector<std::string>{"gems 2.500000", "closed"} : std::vector<std::string>{"closed"};
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(Network, AnAdClosesByItselfWhenTheSettingsSaySo) {
    SimulatedAdSettings selfClosing;
    selfClosing.autoCloseSeconds = 0.0;
    network.setSettings(selfClosing);
    auto ad = loadedInterstitial();
    ASSERT_TRUE(ad);
    ad->show();
    // Polling keeps the test independent of which frame brings the close. The emptiness check must
    // come first, because back() on an empty vector is undefined.
    ASSERT_TRUE(framesUntil([&] { return !events.empty() && events.back() == "closed"; }));
}

TEST_F(Network, BannersAreCountedUntilDestroyedAndLoadIntoTheirEvents) {
    auto first = network.createBanner("banner-unit", AdSize::banner(), AdPosition::Top);
    auto second = network.createBanner("banner-unit", AdSize::banner(), AdPosition::Top);
    EXPECT_EQ(network.liveBannerCount(), 2);
    first->destroy();
    first->destroy();
    EXPECT_EQ(network.liveBannerCount(), 1);
    std::vector<std::string> seen;
    second->events.loaded = [&] { seen.push_back("loaded"); };
    second->events.impression = [&] { seen.push_back("impression"); };
    // The first loadAd() takes the scripted error and the second falls back to the settings, which
    // gives "loaded" and then "impression". Both report through the banner's own handlers, so
    // these must be set before the frame.
    network.scriptLoad(AdFormat::Banner, {ScriptedLoad::Outcome::Error, "Timeout"});
    second->events.loadFailed = [&](const AdError& e) { seen.push_back(e.message); };
    second->loadAd({});
    second->loadAd({});
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"Timeout", "loaded", "impression"}));
    EXPECT_EQ(network.requests().front(), "createBanner(banner-unit, 320x50, top) = banner#1");
}

TEST_F(Network, TheRecordOfCallsKeepsTheLatestWithinItsLimit) {
    for (std::size_t i = 0; i < SimulatedAdNetwork::kKeptRequests + 5; ++i) network.setiOSAppPauseOnBackground(i % 2 == 0);
    EXPECT_EQ(network.requests().size(), SimulatedAdNetwork::kKeptRequests);
    EXPECT_EQ(network.forgottenRequests(), 5u);
    network.keepRequests(2);
    network.initialize({});
    // The last loop index is the limit plus 4, so "true" here relies on the limit being even.
    EXPECT_EQ(network.requests(), (std::vector<std::string>{"setiOSAppPauseOnBackground(true)", "initialize()"}));
    // Five records were dropped in the loop, limit - 2 by keepRequests(2) and one more by
    // initialize(): 5 + (limit - 2) + 1 = limit + 4.
    EXPECT_EQ(network.forgottenRequests(), SimulatedAdNetwork::kKeptRequests + 4);
}

TEST_F(Network, NothingReachesTheQueueOnceStopped) {
    bool answered = false;
    network.loadInterstitial("unit", {}, [&](auto, auto) { answered = true; });
    // One flag covers three cases: an answer already pending at the stop, a load made after it and
    // a direct post after it.
    network.stop();
    network.loadInterstitial("unit", {}, [&](auto, auto) { answered = true; });
    network.postToMainThread([&] { answered = true; });
    frame();
    EXPECT_FALSE(answered);
}

#if !defined(__EMSCRIPTEN__)  // the web build has no threads
class ThreadedNetwork : public Network {
protected:
    ThreadedNetwork() : Network(true) {}
};

TEST_F(ThreadedNetwork, AnswersComeFromTheWorkerButRunOnTheMainThreadWhenTheQueueDrains) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::shared_ptr<InterstitialAd> ad;
    network.loadInterstitial("unit", {}, [&](std::shared_ptr<InterstitialAd> loaded, auto) {
        ranOn.push_back(std::this_thread::get_id());
        ad = loaded;
    });
    // The callback runs inside frame() on this thread, so `ad` can be read here without a lock.
    ASSERT_TRUE(framesUntil([&] { return ad != nullptr; }));
    bool closed = false;
    ad->events.closed = [&] {
        ranOn.push_back(std::this_thread::get_id());
        closed = true;
    };
    ad->show();
    // The user's close comes from another thread; its event waits for the queue.
    std::thread user([&] {
        while (!network.closeAd()) std::this_thread::yield();
    });
    // No frame runs between show() and the end of this join, so a close event can only be waiting
    // in the queue when `closed` is checked.
    user.join();
    EXPECT_FALSE(closed);  // not run on the user's thread
    ASSERT_TRUE(framesUntil([&] { return closed; }));
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{mainThread, mainThread}));
}

TEST_F(ThreadedNetwork, AfterAFlushWhatWasDueRunsAtTheNextFrame) {
    int answers = 0;
    for (int i = 0; i < 3; ++i) network.loadInterstitial("unit", {}, [&](auto, auto) { ++answers; });
    // Waits for the worker to hand over what is due, without draining the queue. Without it, a
    // single frame could come before some of the three answers.
    network.flush();
    EXPECT_EQ(answers, 0);
    frame();
    EXPECT_EQ(answers, 3);
}

#endif

}  // namespace
}  // namespace engine
