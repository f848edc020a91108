/*
 * Runs the ad controller inside a real scene, against a simulated ad network, a fake store, a
 * settable clock and a captured log. The scene is opened, an ad method is called, and frames are
 * stepped: a frame delivers the network's answers, and the controller's status lines follow a
 * frame behind the event they describe. Many checks therefore depend on how many steps came before
 * them. Results are read from the network's list of calls, the SDK call records, the store and the
 * log. The fixture's services and ad units must be set before the scene opens, because the first
 * loads are requested during the opening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MonetisationHarness.h"
#include "monetisation/GoogleAdMobController.h"
#if !defined(__EMSCRIPTEN__)
#include "platform/ads/NativeAdDelivery.h"
#endif
#include "platform/ads/QueuedAdDelivery.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Log.h"
#include "platform/device/AppConfig.h"

namespace monetisation {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Set as a configuration value and expected back in the SDK's list of test devices, after the
// simulator entry.
constexpr const char* kTestDevice = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kBannerUnit = "ca-app-pub-0000000000000000/1111111111";

/// The ad controller with the integration in one scene, on a simulated
/// network. By default the network answers through the main-thread queue
/// alone (at the next frame); `threaded` gives it the native worker thread.
class AdController : public ::testing::Test {
protected:
    // The network is built from the harness's main-thread queue, so `h` has to be declared before
    // `network`: members are initialised in the order of their declaration, whatever the order
    // written here.
    explicit AdController(bool threaded = false)
        : network(h.world().mainThread(), delivery(threaded, h.world().mainThread())) {
        // The record is filled before any scene opens. A test that needs other values, such as ads
        // disabled from the start, changes them between this constructor and open().
        h.record->isAdEnabled = true;
        h.record->interstitialAndroidAdID = "inter-unit";
        h.record->rewardedAndroidAdID = "rewarded-unit";
        h.record->appOpenAndroidAdID = "appopen-unit";
        config.set(engine::config_keys::kAdTestDeviceId, kTestDevice);
        config.set(engine::config_keys::kBannerUnitId, kBannerUnit);
        // This keyword comes back as keywords=[kw] in the text of the load calls, so a request
        // that lost it would no longer match the expected strings.
        config.set("adRequestKeyword", "kw");
        h.world().setService<engine::AppConfig>(&config);
        h.world().setService<engine::AdSdk>(&network);
    }

    // The web build has no worker to give, so there the flag is ignored and the queue is used; the
    // cast keeps the parameter from being reported as unused.
    static std::unique_ptr<engine::AdDelivery> delivery(bool threaded, engine::MainThreadQueue& queue) {
#if !defined(__EMSCRIPTEN__)
        if (threaded) return std::make_unique<engine::NativeAdDelivery>(queue);
#endif
        static_cast<void>(threaded);
        return std::make_unique<engine::QueuedAdDelivery>(queue);
    }

    // Opens both objects without running a frame: the first loads have been requested when this
    // returns, but their answers are still waiting. It may be called twice in one test, which
    // replaces the scene.
    void open() {
        const auto error =
            h.open("[" + test::objectWith("AdMob", "GoogleAdMobController", R"("apiData": "apidata")") + ", " +
                   test::objectWith("Integration", "Integration", R"("apiData": "apidata")") + "]");
        // The message dereferences the error, which is sound because the streamed part is
        // evaluated only when the assertion fails, that is, when there is an error.
        ASSERT_FALSE(error) << *error;
    }
    /// Opened, with the first interstitial and rewarded ad loaded.
    void openLoaded() {
        open();
        // One frame is enough here because the queued delivery answers both loads at the next
        // frame. With the worker thread there is no such fixed frame, so the threaded test waits
        // for a condition instead.
        h.step();
        ASSERT_TRUE(ads().canShowInterstitialad);
        ASSERT_TRUE(ads().canShowRewardad);
    }
    // Valid once open() has created the controller; before that the static pointer may be null,
    // which one test below uses to decide whether to open.
    GoogleAdMobController& ads() { return *GoogleAdMobController::AdmobManager; }

    // Counts calls whose whole text is equal, so unit, orientation and keywords are part of what
    // is checked. The network's list is not cleared within a test: counts include the loads made
    // at the opening.
    [[nodiscard]] long requests(const std::string& call) const {
        const auto all = network.requests();
        return std::count(all.begin(), all.end(), call);
    }
    [[nodiscard]] long loadsOfInterstitials() const { return requests("loadInterstitial(inter-unit, keywords=[kw])"); }
    [[nodiscard]] std::vector<std::string> analytics() { return h.sdk().texts("Analytics"); }
    /// Where a line first is in the log, or -1.
    [[nodiscard]] long lineAt(const std::string& line) const {
        const auto& lines = log.lines();
        const auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : it - lines.begin();
    }
    // The first frame puts the ad on the screen, without which closeAd() has nothing to close; the
    // second delivers the close. On return the next interstitial has been requested but has not
    // come in, so a caller that wants to show it must step once more.
    void showInterstitialAndClose(std::function<void()> callback = {}) {
        ads().ShowInterstitialAd(std::move(callback));
        h.step();
        ASSERT_TRUE(network.closeAd());
        h.step();
    }
    /// Loads an app-open ad with the device clock at `hour`:00 today.
    void loadAppOpenAt(int hour) {
        // The clock is fixed before the request and stays fixed through the frame that delivers
        // the ad, so the load time is exact whichever of the two moments the controller takes it
        // from.
        h.device().clock().setFixedTime(test::localTime(hour, 0, 0));
        ads().RequestAndLoadAppOpenAd();
        h.step();
        ASSERT_TRUE(ads().appOpenAd);
    }
    // The controller reacts to the notice in posted work, so the frame is needed before a test
    // looks at the screen or the store.
    void foregroundAt(std::chrono::system_clock::time_point when) {
        h.device().clock().setFixedTime(when);
        ads().OnAppStateChanged(engine::AppState::Foreground);
        h.step();
    }

    test::Harness h;
    engine::AppConfig config;
    engine::SimulatedAdNetwork network;
    engine::LogCapture log;
};

TEST_F(AdController, SetsTheSdkUpAndLoadsOneInterstitialAndOneRewardedAd) {
    // Starts at 1 so that the reset to 0 is visible; the later read defaults to -1, so a missing
    // key cannot pass for a reset one.
    h.store().setInt("RewardedWatched", 1);
    open();
    // No frame has run yet: the whole sequence is issued while the scene opens, and the two loads
    // do not wait for the answer to initialize().
    EXPECT_EQ(network.requests(),
              (std::vector<std::string>{
                  "setiOSAppPauseOnBackground(true)",
                  "setRequestConfiguration(testDeviceIds=[SIMULATOR, " + std::string(kTestDevice) +
                      "], childDirected=unspecified)",
                  "initialize()",
                  "loadInterstitial(inter-unit, keywords=[kw])",
                  "loadRewarded(rewarded-unit, keywords=[kw])",
              }));
    EXPECT_EQ(analytics(), std::vector<std::string>{"Analytics.logEvent(Interstitial_Requested)"});
    EXPECT_EQ(lineAt("Requesting Interstitial ad."), -1);  // status lines wait for the next frame
    h.step();
    EXPECT_EQ(h.store().getInt("RewardedWatched", -1), 0);
    EXPECT_GE(lineAt("Initialization complete."), 0);
    EXPECT_LT(lineAt("Requesting Interstitial ad."), lineAt("Requesting Rewarded ad."));
    EXPECT_TRUE(ads().canShowInterstitialad);
    EXPECT_TRUE(ads().canShowRewardad);
    EXPECT_EQ(ads().version, "2.1");
    // The answers arrived in the previous frame and set the flags there; the lines that report
    // them are written in this one.
    h.step();
    EXPECT_GE(lineAt("Interstitial ad loaded."), 0);
    EXPECT_GE(lineAt("Rewarded ad loaded."), 0);
}

// The first controller outlives the scene change, so the second scene brings a second copy.
// Comparing the pointer from before shows that the newcomer gave way, and the single initialize()
// shows it did so before touching the SDK.
TEST_F(AdController, ALaterCopyRemovesItselfAndSetsNothingUp) {
    open();
    GoogleAdMobController* first = &ads();
    open();
    h.step();
    EXPECT_EQ(&ads(), first);
    EXPECT_EQ(h.world().findComponents<GoogleAdMobController>().size(), 1u);
    EXPECT_EQ(requests("initialize()"), 1);
}

TEST_F(AdController, WithAdsDisabledNothingLoadsUntilTheFirstShowWhoseCallbackRunsAtOnce) {
    h.record->isAdEnabled = false;
    // An arbitrary value that must survive: the reset made at start-up belongs to the enabled
    // case.
    h.store().setInt("RewardedWatched", 7);
    open();
    h.step();
    EXPECT_TRUE(network.requests().empty());
    EXPECT_EQ(h.store().getInt("RewardedWatched", 0), 7);

    int calls = 0;
    // Nothing is loaded, so the caller is released inside the call, and the same call requests an
    // interstitial although ads are disabled. The frame after it brings that ad in for the second
    // show.
    ads().ShowInterstitialAd([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loadsOfInterstitials(), 1);
    h.step();
    ads().ShowInterstitialAd([&] { ++calls; });
    EXPECT_EQ(calls, 1);  // this one is shown: its callback waits for the close
    EXPECT_EQ(requests("show(interstitial#1)"), 1);
}

TEST_F(AdController, WithNothingReadyTheCallbackRunsInsideTheCallAndANewLoadStarts) {
    // Scripted before open(), since the load it is meant for is requested during the opening. Two
    // frames follow: one for the error to arrive, one for its status line.
    network.scriptLoad(engine::AdFormat::Interstitial, {engine::ScriptedLoad::Outcome::Error, "No connection"});
    open();
    h.step();
    h.step();
    EXPECT_GE(lineAt("Interstitial ad failed to load with error: No connection"), 0);
    EXPECT_FALSE(ads().canShowInterstitialad);
    h.sdk().clear();
    log.clear();

    bool ran = false;
    ads().ShowInterstitialAd([&] { ran = true; });
    EXPECT_TRUE(ran);
    // Both events are recorded within the call, the new request first. The log has the opposite
    // order a frame later, with the not-ready line directly before the requesting one.
    EXPECT_EQ(analytics(), (std::vector<std::string>{"Analytics.logEvent(Interstitial_Requested)",
                                                     "Analytics.logEvent(Interstitial_NotReady)"}));
    EXPECT_EQ(loadsOfInterstitials(), 2);
    EXPECT_TRUE(log.lines().empty());
    h.step();
    ASSERT_GE(lineAt("Interstitial ad is not ready yet."), 0);
    EXPECT_EQ(lineAt("Requesting Interstitial ad."), lineAt("Interstitial ad is not ready yet.") + 1);
    EXPECT_TRUE(ads().canShowInterstitialad);  // the new load came in
}

// No fill is an answer with neither an ad nor an error. It has its own analytics event and a
// status line without an error text, and leaves the ready flag unset.
TEST_F(AdController, AnEmptyLoadIsReportedAsNoFill) {
    network.scriptLoad(engine::AdFormat::Interstitial, {engine::ScriptedLoad::Outcome::NoFill, {}});
    open();
    h.step();
    h.step();
    EXPECT_EQ(h.sdk().count("Analytics.logEvent(Interstitial_NoFill)"), 1u);
    EXPECT_GE(lineAt("Interstitial ad failed to load."), 0);
    EXPECT_FALSE(ads().canShowInterstitialad);
}

TEST_F(AdController, TheCloseRunsItsStepsInOrderWithTheCallbackBeforeTheInterstitialCountEvents) {
    // With 2 closes stored, this close is the third: 2 + 1 = 3 meets both SingularAdCount and the
    // one entry of AdCount, whose event name stands at the same index. One close thus triggers
    // both milestones, and their order around the callback can be compared.
    h.store().setInt("AdClose", 2);
    h.store().setString("Singular", "Registered");
    h.record->SingularAdCount = 3;
    h.record->AdCount = {3};
    h.record->AdCountEventName = {"ad_count_3"};
    openLoaded();

    int calls = 0;
    int closesAtCallback = 0;
    long loadsAtCallback = 0;
    std::vector<std::string> sdkAtCallback;
    // The callback takes snapshots of the store, the requests and the SDK calls, because by the
    // time the frame ends the later steps have run too. It also writes a line of its own, whose
    // position in the log can be compared with the controller's lines.
    ads().ShowInterstitialAd([&] {
        ++calls;
        engine::Log::write("callback");
        closesAtCallback = h.store().getInt("AdClose", 0);
        loadsAtCallback = loadsOfInterstitials();
        sdkAtCallback = h.sdk().texts();
    });
    EXPECT_EQ(h.sdk().count("Analytics.logEvent(interstitial_shown)"), 1u);
    EXPECT_EQ(h.store().getInt("RewardedWatched", 0), 1);
    h.step();
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(network.closeAd());
    h.step();

    ASSERT_EQ(calls, 1);
    const long closed = lineAt("Ad closed");
    ASSERT_GE(closed, 0);
    EXPECT_EQ(lineAt("3 addcount cclose"), closed + 1);
    EXPECT_GT(lineAt("Singular Initialization"), closed + 1);  // InitSDK saw 3
    EXPECT_GT(lineAt("callback"), lineAt("Singular Initialization"));
    EXPECT_EQ(closesAtCallback, 3);
    EXPECT_EQ(loadsAtCallback, 2);  // the next interstitial was requested first
    EXPECT_NE(std::find(sdkAtCallback.begin(), sdkAtCallback.end(), "Singular.initialize()"), sdkAtCallback.end());
    // Absent from the snapshot but present once afterwards, which places the count event after the
    // callback.
    EXPECT_EQ(std::count(sdkAtCallback.begin(), sdkAtCallback.end(), "Analytics.logEvent(ad_count_3)"), 0);
    EXPECT_EQ(h.sdk().count("Analytics.logEvent(ad_count_3)"), 1u);
    EXPECT_EQ(requests("destroy(interstitial#1)"), 1);
    EXPECT_EQ(log.count("Interstitial ad closed."), 0u);
    h.step();
    EXPECT_EQ(log.count("Interstitial ad closed."), 2u);
    EXPECT_EQ(calls, 1);
}

// Adding one to the largest int would be signed overflow, which is undefined behaviour. The count
// must stay at the limit instead, and the log line prints that same number.
TEST_F(AdController, ACloseCountStoredAtTheLargestIntStaysThere) {
    h.store().setInt("AdClose", std::numeric_limits<int>::max());
    openLoaded();
    showInterstitialAndClose();
    EXPECT_EQ(h.store().getInt("AdClose", 0), std::numeric_limits<int>::max());
    EXPECT_GE(lineAt(std::to_string(std::numeric_limits<int>::max()) + " addcount cclose"), 0);
}

TEST_F(AdController, AFailedShowReleasesTheCallbackOnceWithoutCountingAClose) {
    openLoaded();
    // The scripted failure applies to one show, so the second show further down succeeds without
    // any change to the network.
    network.scriptShowFailure(engine::AdFormat::Interstitial, "Not in the foreground");
    int calls = 0;
    ads().ShowInterstitialAd([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    h.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(h.sdk().count("Analytics.logEvent(Interstitial_Failed)"), 1u);
    EXPECT_EQ(h.store().getInt("AdClose", 0), 0);
    h.step();
    EXPECT_GE(lineAt("Interstitial ad failed to show with error: Not in the foreground"), 0);

    // The slot is as it was: the next request shows the same interstitial.
    int again = 0;
    showInterstitialAndClose([&] { ++again; });
    EXPECT_EQ(requests("show(interstitial#1)"), 2);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(AdController, AShowBeforeTheNextLoadCompletesDoesNotShowTheClosedAd) {
    openLoaded();
    showInterstitialAndClose();
    // The close requested the next interstitial; it has not come in yet while
    // the closed one is still held and the flag still set.
    ASSERT_TRUE(ads().canShowInterstitialad);
    // Clears the analytics of the first show so that the counts below belong to the second. The
    // network's own list is kept, which is why show(interstitial#1) is still expected once. The
    // ready flag is true here, so the flag alone must not decide whether an ad is shown.
    h.sdk().clear();
    bool ran = false;
    ads().ShowInterstitialAd([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(requests("show(interstitial#1)"), 1);
    EXPECT_EQ(h.sdk().count("Analytics.logEvent(Interstitial_NotReady)"), 1u);
    EXPECT_EQ(h.sdk().count("Analytics.logEvent(interstitial_shown)"), 0u);
}

TEST_F(AdController, ASecondShowWhileOneIsOnTheScreenRunsItsOwnCallbackAndKeepsThePendingOne) {
    openLoaded();
    int first = 0;
    int second = 0;
    ads().ShowInterstitialAd([&] { ++first; });
    h.step();
    ads().ShowInterstitialAd([&] { ++second; });
    EXPECT_EQ(second, 1);
    EXPECT_EQ(loadsOfInterstitials(), 1);  // the ad on the screen is not destroyed
    ASSERT_TRUE(network.closeAd());
    h.step();
    h.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // One destroyed on the screen never closes: its callback runs at the destroy.
    h.step();
    int third = 0;
    ads().ShowInterstitialAd([&] { ++third; });
    EXPECT_EQ(third, 0);
    // The callback is released inside this call, with no frame between. The frames after it give a
    // late notification the chance to run it a second time.
    ads().DestroyInterstitialAd();
    EXPECT_EQ(third, 1);
    h.step(2);
    EXPECT_EQ(third, 1);
}

#if !defined(__EMSCRIPTEN__)  // the web build has no threads
// Answers come from a worker thread here, at no predictable frame, so tests wait with stepUntil()
// instead of counting steps.
class ThreadedAdController : public AdController {
protected:
    ThreadedAdController() : AdController(true) {}
};

TEST_F(ThreadedAdController, TheCallbackRunsOnceOnTheMainThreadWhenTheCloseComesFromAnotherThread) {
    open();
    ASSERT_TRUE(h.stepUntil([&] { return ads().interstitialAd != nullptr; }));
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    ads().ShowInterstitialAd([&] { ranOn.push_back(std::this_thread::get_id()); });
    ASSERT_TRUE(h.stepUntil([&] { return network.adOnScreen().has_value(); }));
    std::thread user([&] { network.closeAd(); });
    // After the join the close has been fully sent, yet the callback must not have run: it would
    // have run on the other thread and written to an unguarded vector. It has to wait for a frame
    // of the main thread.
    user.join();
    EXPECT_TRUE(ranOn.empty());
    ASSERT_TRUE(h.stepUntil([&] { return !ranOn.empty(); }));
    // A non-null interstitial is not enough, because the closed one is held until the next load
    // arrives; canShowAd() tells them apart. The ten frames that follow would expose a repeated
    // callback or count.
    ASSERT_TRUE(h.stepUntil([&] { return loadsOfInterstitials() == 2 && ads().interstitialAd->canShowAd(); }));
    h.step(10);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{mainThread});
    EXPECT_EQ(h.store().getInt("AdClose", 0), 1);
}

#endif

TEST_F(AdController, PaidImpressionsReportTheirRevenueInSinglePrecision) {
    // 2500 micros are 0.0025 units. The nearest single-precision value, widened back to double, is
    // 0.0024999999441206455; computing in double would give 0.0025 and different texts in the
    // reports below.
    EXPECT_EQ(revenueAmount(2500), 0.0024999999441206455);
    auto settings = network.settings();
    settings.paidValueMicros = 2500;
    settings.adSourceName = "TestAdapter";
    network.setSettings(settings);
    openLoaded();
    const struct {
        const char* text;
        std::function<void()> show;
    } formats[] = {
        {"Interstitial ad received a paid event.", [&] { ads().ShowInterstitialAd({}); }},
        {"Rewarded ad received a paid event.", [&] { ads().ShowRewardedAd(); }},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.text);
        h.sdk().clear();
        format.show();
        h.step();
        EXPECT_EQ(h.sdk().texts("Singular"),
                  std::vector<std::string>{"Singular.adRevenue(Admob, USD, 0.0024999999441206455)"});
        EXPECT_EQ(h.sdk().texts("Adjust"),
                  std::vector<std::string>{"Adjust.trackAdRevenue(admob_sdk, 0.0024999999441206455, USD, TestAdapter)"});
        h.step();
        // lineAt() compares whole lines, so the expected text ends right after the number, as the
        // controller writes it.
        EXPECT_GE(lineAt(std::string(format.text) + " (currency: USD, value: 2500"), 0);
        // Takes the ad off the screen before the next format is shown.
        network.closeAd();
        h.step();
    }
}

TEST_F(AdController, ARewardedAdRunsItsCallbackAtTheCloseAndMarksOnlyAGrantedReward) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        auto settings = network.settings();
        settings.grantReward = granted;
        network.setSettings(settings);
        // Only the first round opens the scene. The second uses the same controller and the
        // rewarded ad that the first round's close requested.
        if (!GoogleAdMobController::AdmobManager) openLoaded();
        // The first round leaves a 1 behind, which would otherwise look like a reward in the round
        // that grants none.
        h.store().setInt("RewardedWatched", 0);
        const long loadsBefore = requests("loadRewarded(rewarded-unit, keywords=[kw])");
        int calls = 0;
        ads().ShowRewardedAd([&] { ++calls; });
        h.step();
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(network.closeAd());
        h.step();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(h.store().getInt("RewardedWatched", 0), granted ? 1 : 0);
        EXPECT_EQ(requests("loadRewarded(rewarded-unit, keywords=[kw])"), loadsBefore + 1);
        h.step();
        EXPECT_EQ(lineAt("Rewarded ad granted a reward: 10") >= 0, granted);
        h.step();  // the next rewarded ad is in
        // Without this, the reward line of the first round would still be found in the second.
        log.clear();
    }
}

// Unlike an interstitial, a rewarded ad that is not ready does not run the callback: the caller is
// left without an answer, and only a new load is requested. The count of 2 is the load at the
// opening plus this one.
TEST_F(AdController, ARewardedShowWithNothingReadyRequestsOneAndDoesNotRunTheCallback) {
    network.scriptLoad(engine::AdFormat::Rewarded, {engine::ScriptedLoad::Outcome::Error, "Timeout"});
    open();
    h.step();
    EXPECT_FALSE(ads().canShowRewardad);
    bool ran = false;
    ads().ShowRewardedAd([&] { ran = true; });
    h.step();
    EXPECT_FALSE(ran);
    EXPECT_EQ(requests("loadRewarded(rewarded-unit, keywords=[kw])"), 2);
    EXPECT_GE(lineAt("Rewarded ad is not ready yet."), 0);
}

TEST_F(AdController, OnlyTheRewardedAdOnTheScreenActsOnItsNotificationsAndOnce) {
    openLoaded();
    const auto loads = [&] { return requests("loadRewarded(rewarded-unit, keywords=[kw])"); };
    // Keeps the first ad alive after the controller has moved on to the next, so that its
    // notifications can still be raised late.
    const std::shared_ptr<engine::RewardedAd> first = ads().rewardedAd;
    int waiting = 0;
    // Not ready while the slot fails: the callback is not run, now or by any later notification.
    network.scriptShowFailure(engine::AdFormat::Rewarded, "Not in the foreground");
    ads().ShowRewardedAd([&] { ++waiting; });
    h.step();
    EXPECT_EQ(waiting, 1);  // a failed show releases its caller, once
    h.step();
    EXPECT_GE(lineAt("Rewarded ad failed to show with error: Not in the foreground"), 0);

    // Notifications of an ad that is not on the screen: nothing is run, nothing requested.
    const long loadsBefore = loads();
    first->events.closed();
    first->events.closed();
    first->events.failedToShow(engine::AdError{"late"});
    h.step();
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(loads(), loadsBefore);
    EXPECT_EQ(lineAt("Rewarded ad closed."), -1);
    // Two closes were raised but one line is expected: a stray notification is logged once for its
    // ad.
    EXPECT_EQ(log.count("GoogleAdMobController: ignored a close of rewarded ad 1, which is not on the screen"), 1u);

    // The ad shown: its close runs the callback once and asks for one next ad.
    int shown = 0;
    ads().ShowRewardedAd([&] { ++shown; });
    h.step();
    ASSERT_TRUE(network.closeAd());
    h.step();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(loads(), loadsBefore + 1);
    h.step();
    ASSERT_NE(ads().rewardedAd, first);  // the next one is in

    // A repeated and a late close of the first ad, while the next is on the screen.
    int next = 0;
    ads().ShowRewardedAd([&] { ++next; });
    h.step();
    first->events.closed();
    h.step();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(loads(), loadsBefore + 1);
    ASSERT_TRUE(network.closeAd());
    h.step();
    EXPECT_EQ(next, 1);
    EXPECT_EQ(loads(), loadsBefore + 2);
}

TEST_F(AdController, ARewardedShowWhileOneIsOnTheScreenIsAnsweredAtOnceAndThePendingOneKept) {
    openLoaded();
    int first = 0;
    int second = 0;
    ads().ShowRewardedAd([&] { ++first; });
    h.step();
    // The refusal releases the second caller without replacing the first one's callback or
    // requesting another ad. The close then reaches the first caller alone.
    ads().ShowRewardedAd([&] { ++second; });
    EXPECT_EQ(second, 1);  // refused, before the call returned
    EXPECT_EQ(requests("loadRewarded(rewarded-unit, keywords=[kw])"), 1);
    ASSERT_TRUE(network.closeAd());
    h.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(h.store().getInt("RewardedWatched", 0), 1);  // the first one's reward
}

TEST_F(AdController, ARewardedCloseThatNeverComesReleasesItsCallerOnceAndTheNextAdLoads) {
    openLoaded();
    int calls = 0;
    ads().ShowRewardedAd([&] { ++calls; });
    // The number of quarter-second frames in the wait; a wait of 10 seconds, for example, would
    // give 40. The caller must still be waiting after one frame fewer, 9.75 seconds in that
    // example, and be released by two frames more. A quarter is exact in binary, so the summed
    // time does not drift.
    const int frames = static_cast<int>(GoogleAdMobController::kCloseWaitSeconds / 0.25);
    for (int i = 0; i < frames - 1; ++i) h.world().step(0.25f);
    EXPECT_EQ(calls, 0);
    h.world().step(0.25f);
    h.world().step(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(requests("loadRewarded(rewarded-unit, keywords=[kw])"), 2);
    // The simulated network still has the ad on its screen, so this close is really sent. It must
    // neither run the callback again nor request a third ad.
    ASSERT_TRUE(network.closeAd());  // the close after all: too late
    h.step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(requests("loadRewarded(rewarded-unit, keywords=[kw])"), 2);
    int again = 0;
    ads().ShowRewardedAd([&] { ++again; });
    h.step();
    ASSERT_TRUE(network.closeAd());
    h.step();
    EXPECT_EQ(again, 1);
}

TEST_F(AdController, AnAppOpenAdExpiresFourHoursAfterItsLoad) {
    openLoaded();
    const struct {
        int hour;
        int minute;
        bool shown;
    } notices[] = {{13, 59, true}, {14, 0, false}, {16, 30, false}};
    for (const auto& notice : notices) {
        SCOPED_TRACE(std::to_string(notice.hour) + ":" + std::to_string(notice.minute));
        loadAppOpenAt(10);
        // Neither 0 nor 1, so a write of either would show. A notice that shows the ad leaves the
        // 7, and one that finds it expired resets it to 0.
        h.store().setInt("RewardedWatched", 7);
        log.clear();
        foregroundAt(test::localTime(notice.hour, notice.minute, 0));
        EXPECT_EQ(log.lines().front(), "App State is Foreground");
        EXPECT_EQ(network.adOnScreen() == engine::AdFormat::AppOpen, notice.shown);
        EXPECT_EQ(h.store().getInt("RewardedWatched", -1), notice.shown ? 7 : 0);
        // The result is ignored because in the expired rounds there is no ad to close.
        network.closeAd();
        h.step();
    }
    // One load for each round, all from loadAppOpenAt(): neither showing, closing nor expiry
    // requests another.
    EXPECT_EQ(requests("loadAppOpen(appopen-unit, portrait, keywords=[kw])"), 3);
}

TEST_F(AdController, AnInterstitialShownMakesTheNextForegroundSkipItsAppOpenAd) {
    openLoaded();
    showInterstitialAndClose();
    // The interstitial left a 1 in the store. The first foreground notice uses it up, setting it
    // to 0 and showing nothing; the second finds 0 and shows the ad. Both come within minutes of
    // the load, so expiry plays no part.
    ASSERT_EQ(h.store().getInt("RewardedWatched", 0), 1);
    loadAppOpenAt(10);
    foregroundAt(test::localTime(10, 5, 0));
    EXPECT_FALSE(network.adOnScreen());
    EXPECT_EQ(h.store().getInt("RewardedWatched", -1), 0);
    foregroundAt(test::localTime(10, 6, 0));
    EXPECT_EQ(network.adOnScreen(), engine::AdFormat::AppOpen);
}

TEST_F(AdController, AppStateNoticesOnlyLogWhenAdsAreDisabledOrTheAppGoesToTheBackground) {
    h.record->isAdEnabled = false;
    open();
    // An explicit request loads even with ads disabled. An ad is therefore ready, and its absence
    // from the screen is due to the setting rather than to an empty slot.
    loadAppOpenAt(10);
    h.store().setInt("RewardedWatched", 5);
    foregroundAt(test::localTime(10, 1, 0));
    ads().OnAppStateChanged(engine::AppState::Background);
    h.step();
    EXPECT_TRUE(log.contains("App State is Foreground"));
    EXPECT_TRUE(log.contains("App State is Background"));
    EXPECT_FALSE(network.adOnScreen());
    EXPECT_EQ(h.store().getInt("RewardedWatched", 0), 5);

    h.record->isAdEnabled = true;
    ads().OnAppStateChanged(engine::AppState::Background);
    h.step();
    EXPECT_FALSE(network.adOnScreen());
    EXPECT_EQ(h.store().getInt("RewardedWatched", 0), 5);
}

TEST_F(AdController, TwoBannerRequestsLeaveOneBannerOfTheBuildsUnitAtTheTop) {
    open();
    ads().RequestBannerAd();
    ads().RequestBannerAd();
    EXPECT_EQ(network.liveBannerCount(), 1);
    EXPECT_EQ(requests("createBanner(" + std::string(kBannerUnit) + ", 320x50, top) = banner#1"), 1);
    // The second request destroys the first banner before its load is reported, which leaves two
    // requesting lines but one loaded line.
    EXPECT_EQ(requests("destroy(banner#1)"), 1);
    h.step();
    h.step();
    EXPECT_EQ(log.count("Requesting Banner ad."), 2u);
    EXPECT_EQ(log.count("Banner ad loaded."), 1u);  // the destroyed one falls silent

    config.set(engine::config_keys::kBannerUnitId, "");
    ads().RequestBannerAd();
    EXPECT_EQ(network.liveBannerCount(), 0);
    // Searched by the name of the setting, since lineAt() would need the full text of the line.
    EXPECT_NE(std::find_if(log.lines().begin(), log.lines().end(),
                           [](const std::string& l) { return l.find("bannerUnitId") != std::string::npos; }),
              log.lines().end());
}

TEST_F(AdController, TheAdInspectorReportsHowItOpenedAndTheConsentSceneOpensByName) {
    open();
    ads().OpenAdInspector();
    auto settings = network.settings();
    // Changed before any frame has run, yet the first call still reports success: the network
    // settles the outcome when the inspector is opened, not when the answer is delivered.
    settings.inspectorError = "Inspector unavailable";
    network.setSettings(settings);
    ads().OpenAdInspector();
    h.step();
    h.step();
    EXPECT_EQ(log.count("Opening Ad inspector."), 2u);
    EXPECT_TRUE(log.contains("Ad inspector opened successfully."));
    EXPECT_TRUE(log.contains("Ad inspector failed to open with error: Inspector unavailable"));

    const auto consent = std::filesystem::temp_directory_path() /
                         ("consent-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the scene is read.
    std::ofstream(consent) << R"({"name": "GoogleUmpScene", "objects": [{"name": "Form"}]})";
    // Extends a copy of the current catalog and sets it back, which keeps the scenes already
    // listed.
    engine::SceneCatalog catalog = h.world().catalog();
    catalog.add("GoogleUmpScene", consent.string());
    h.world().setCatalog(catalog);
    ads().LoadUmpScene();
    EXPECT_TRUE(h.world().loadPending());
    h.step();
    // Removed only after the frame, because LoadUmpScene() merely leaves a load pending and the
    // scene opens during the step.
    std::filesystem::remove(consent);
    EXPECT_EQ(h.world().activeSceneName(), "GoogleUmpScene");
    EXPECT_TRUE(GoogleAdMobController::AdmobManager);  // it lives on
}

}  // namespace
}  // namespace monetisation
