// The ad controller against an ad SDK that breaks its promises: load answers
// and interstitial notifications repeated, dropped, reordered, late (of an
// earlier ad or request), show failures, and notifications from other
// threads, in seeded random orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MonetisationHarness.h"
#include "monetisation/GoogleAdMobController.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/Log.h"

namespace monetisation {
namespace {

/// An ad SDK that answers nothing by itself: it keeps the load completions
/// it was given and the interstitials the controller showed, and the test
/// calls their notifications when, how often and from where it likes.
class ScriptedAdSdk final : public engine::AdSdk {
public:
    class Ad final : public engine::InterstitialAd {
    public:
        Ad(ScriptedAdSdk& sdk, int number) : sdk_(sdk), number_(number) {}
        [[nodiscard]] bool canShowAd() const override { return !shown_ && !destroyed_; }
        void show() override {
            shown_ = true;
            sdk_.shown.push_back(number_);
        }
        void destroy() override { destroyed_ = true; }
        [[nodiscard]] engine::ResponseInfo responseInfo() const override { return {"scripted"}; }
        [[nodiscard]] bool destroyed() const noexcept { return destroyed_; }

    private:
        ScriptedAdSdk& sdk_;
        int number_;
        bool shown_ = false;
        bool destroyed_ = false;
    };

    explicit ScriptedAdSdk(engine::MainThreadQueue& queue) : queue_(queue) {}

    void setiOSAppPauseOnBackground(bool) override {}
    void setRequestConfiguration(const engine::RequestConfiguration&) override {}
    void initialize(InitializationDone done) override {
        queue_.post([done = std::move(done)] { done({}); });
    }
    void postToMainThread(std::function<void()> work) override { queue_.post(std::move(work)); }
    void loadInterstitial(std::string_view, const engine::AdRequest&, LoadDone<engine::InterstitialAd> done) override {
        loads.push_back(std::move(done));
    }
    void loadRewarded(std::string_view, const engine::AdRequest&, LoadDone<engine::RewardedAd>) override {}
    void loadAppOpen(std::string_view, engine::ScreenOrientation, const engine::AdRequest&,
                     LoadDone<engine::AppOpenAd>) override {}
    std::shared_ptr<engine::BannerView> createBanner(std::string_view, engine::AdSize, engine::AdPosition) override {
        return nullptr;
    }
    void openAdInspector(InspectorDone) override {}

    std::shared_ptr<Ad> makeAd() {
        auto ad = std::make_shared<Ad>(*this, static_cast<int>(ads.size()) + 1);
        ads.push_back(ad);
        return ad;
    }

    /// Load completions not answered yet, oldest request first.
    std::deque<LoadDone<engine::InterstitialAd>> loads;
    /// Every interstitial served; number n is ads[n - 1].
    std::vector<std::shared_ptr<Ad>> ads;
    /// Numbers of the ads shown, in order.
    std::vector<int> shown;

private:
    engine::MainThreadQueue& queue_;
};

/// One caller's callback: how often it ran, where, and the close count then.
struct CallbackRecord {
    int runs = 0;
    std::thread::id thread;
    int adCloseAtRun = -1;
};

/// A notification of the shown ad, for the oracle: whether it is a close or
/// a show failure of that ad (the first of which decides the ad's fate).
struct Notice {
    enum class Kind { Other, Close, Failure } kind = Kind::Other;
    std::function<void()> call;
};

class AdControllerUnderFaults : public ::testing::Test {
protected:
    AdControllerUnderFaults() : sdk(h.world().mainThread()) {
        h.record->isAdEnabled = true;
        h.record->interstitialAndroidAdID = "inter-unit";
        h.world().setService<engine::AdSdk>(&sdk);
        const auto error =
            h.open("[" + test::objectWith("AdMob", "GoogleAdMobController", R"("apiData": "apidata")") + ", " +
                   test::objectWith("Integration", "Integration", R"("apiData": "apidata")") + "]");
        EXPECT_FALSE(error) << error.value_or("");
        h.step();
    }

    GoogleAdMobController& ads() { return *GoogleAdMobController::AdmobManager; }
    [[nodiscard]] int adClose() { return h.store().getInt("AdClose", 0); }
    [[nodiscard]] bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    /// Runs a notification on the main thread or, sometimes, on another
    /// thread; a frame follows the latter, so that what it posted has run
    /// before the next notification (the oracle's order is the order run).
    void notify(const std::function<void()>& call) {
        if (chance(0.15)) {
#if !defined(__EMSCRIPTEN__)  // the web build has no threads: all from the main thread there
            std::thread other(call);
            other.join();
#else
            call();
#endif
            h.step();
        } else {
            call();
        }
        if (chance(0.3)) h.step();
    }

    /// Answers the load completions waiting: fill, error, no fill, repeated,
    /// dropped, or kept for later (then answered after newer requests).
    void answerLoadsBadly() {
        std::vector<std::function<void()>> answers;
        std::deque<ScriptedAdSdk::LoadDone<engine::InterstitialAd>> kept;
        for (auto& done : sdk.loads) {
            const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
            if (roll < 0.08) continue;  // dropped
            if (roll < 0.14) {
                kept.push_back(done);
                continue;
            }
            std::function<void()> answer;
            if (roll < 0.22) {
                answer = [done] { done(nullptr, engine::AdError{"No connection"}); };
            } else if (roll < 0.28) {
                answer = [done] { done(nullptr, std::nullopt); };
            } else {
                answer = [done, ad = sdk.makeAd()] { done(ad, std::nullopt); };
            }
            answers.push_back(answer);
            if (chance(0.12)) answers.push_back(answer);
        }
        sdk.loads = std::move(kept);
        std::shuffle(answers.begin(), answers.end(), rng);
        for (const auto& answer : answers) notify(answer);
    }

    /// Answers every load completion waiting once, in order, with an ad.
    void answerLoadsFaithfully() {
        auto waiting = std::exchange(sdk.loads, {});
        for (auto& done : waiting) done(sdk.makeAd(), std::nullopt);
        h.step();
    }

    /// The notifications of a shown ad, as a misbehaving SDK sends them.
    std::vector<Notice> noticesOf(ScriptedAdSdk::Ad& ad) {
        engine::FullScreenAdEvents& events = ad.events;
        std::vector<Notice> notices;
        auto add = [&](Notice::Kind kind, std::function<void()> call, int copies) {
            for (int i = 0; i < copies; ++i) notices.push_back({kind, call});
        };
        const auto copies = [&] {
            const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
            return roll < 0.12 ? 0 : roll < 0.82 ? 1 : roll < 0.94 ? 2 : 3;
        };
        if (chance(0.12)) {
            add(Notice::Kind::Failure, [&events] { events.failedToShow(engine::AdError{"Not in the foreground"}); },
                copies());
            if (chance(0.2)) add(Notice::Kind::Close, [&events] { events.closed(); }, 1);
        } else {
            add(Notice::Kind::Other, [&events] { events.opened(); }, 1);
            add(Notice::Kind::Other, [&events] { events.impression(); }, 1);
            add(Notice::Kind::Other, [&events] { events.paid({2500, "USD"}); }, 1);
            add(Notice::Kind::Close, [&events] { events.closed(); }, copies());
        }
        std::shuffle(notices.begin(), notices.end(), rng);
        return notices;
    }

    /// One caller's request for an interstitial, through whatever the SDK
    /// does; afterwards the callback has run and the close count is checked.
    void faultyCycle() {
        answerLoadsBadly();
        const std::size_t shownBefore = sdk.shown.size();
        const int index = request();
        bool realClose = false;
        if (sdk.shown.size() > shownBefore) {
            std::vector<Notice> notices = noticesOf(*sdk.ads[sdk.shown.back() - 1]);
            // Late notices of earlier ads mix in.
            std::vector<std::function<void()>> stray;
            while (!late.empty() && chance(0.5)) {
                stray.push_back(late.front());
                late.pop_front();
            }
            // A close that comes late, while later ads are about.
            if (!notices.empty() && notices.back().kind == Notice::Kind::Close && chance(0.1)) {
                late.push_back(notices.back().call);
                notices.pop_back();
            }
            Notice::Kind fate = Notice::Kind::Other;
            for (const Notice& notice : notices) {
                if (!stray.empty() && chance(0.3)) {
                    notify(stray.back());
                    stray.pop_back();
                }
                if (fate == Notice::Kind::Other) fate = notice.kind;
                notify(notice.call);
            }
            for (const auto& call : stray) notify(call);
            realClose = fate == Notice::Kind::Close;
        }
        if (realClose) ++expectedCloses;
        awaitCallback(index);
        const CallbackRecord& record = callbacks[static_cast<std::size_t>(index)];
        ASSERT_EQ(record.runs, 1) << where();
        EXPECT_EQ(record.thread, mainThread) << where();
        EXPECT_EQ(record.adCloseAtRun, expectedCloses) << where();
        EXPECT_EQ(adClose(), expectedCloses) << where();
    }

    /// Lets frames run until the callback has run: the controller gives up
    /// on a close that never comes, sooner after a foreground notice.
    void awaitCallback(int index) {
        if (callbacks[static_cast<std::size_t>(index)].runs == 0 && chance(0.5))
            ads().OnAppStateChanged(engine::AppState::Foreground);
        for (int frame = 0; frame < 600 && callbacks[static_cast<std::size_t>(index)].runs == 0; ++frame)
            h.world().step(0.25f);
    }

    /// With the SDK behaving again, an interstitial is shown (at the latest
    /// after the one request a not-ready answer makes) and its close counted.
    void faithfulCycle() {
        answerLoadsFaithfully();
        const std::size_t shownBefore = sdk.shown.size();
        int index = request();
        if (sdk.shown.size() == shownBefore) {
            ASSERT_EQ(callbacks[static_cast<std::size_t>(index)].runs, 1) << where();
            answerLoadsFaithfully();
            index = request();
        }
        ASSERT_EQ(sdk.shown.size(), shownBefore + 1) << "no interstitial shown again; " << where();
        sdk.ads[sdk.shown.back() - 1]->events.closed();
        ++expectedCloses;
        ASSERT_EQ(callbacks[static_cast<std::size_t>(index)].runs, 1) << where();
        EXPECT_EQ(callbacks[static_cast<std::size_t>(index)].adCloseAtRun, expectedCloses) << where();
        h.step();
    }

    int request() {
        const int index = static_cast<int>(callbacks.size());
        callbacks.emplace_back();
        ads().ShowInterstitialAd([this, index] {
            CallbackRecord& record = callbacks[static_cast<std::size_t>(index)];
            ++record.runs;
            record.thread = std::this_thread::get_id();
            record.adCloseAtRun = adClose();
        });
        return index;
    }

    [[nodiscard]] std::string where() const {
        return "seed " + std::to_string(seed) + ", request " + std::to_string(callbacks.size());
    }

    test::Harness h;
    ScriptedAdSdk sdk;
    engine::LogCapture log;
    std::uint64_t seed = 0;
    std::mt19937_64 rng;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::deque<CallbackRecord> callbacks;
    std::deque<std::function<void()>> late;
    int expectedCloses = 0;
};

class AdControllerUnderFaultsSeeded : public AdControllerUnderFaults,
                                      public ::testing::WithParamInterface<std::uint64_t> {};

// 25 seeds x 400 faulty requests: 10,000 random orders, each followed by a
// request with the SDK behaving.
TEST_P(AdControllerUnderFaultsSeeded, EveryCallbackRunsOnceAfterTheCountOfARealCloseAndAdsComeBack) {
    seed = GetParam();
    rng.seed(seed);
    for (int cycle = 0; cycle < 400 && !HasFatalFailure(); ++cycle) {
        faultyCycle();
        if (HasFatalFailure()) return;
        faithfulCycle();
    }
    // What is still late arrives now and changes nothing.
    while (!late.empty()) {
        late.front()();
        late.pop_front();
    }
    h.step(3);
    for (std::size_t i = 0; i < callbacks.size(); ++i) ASSERT_EQ(callbacks[i].runs, 1) << "request " << i;
    EXPECT_EQ(adClose(), expectedCloses);
    // A stray notification is logged once for its ad.
    std::map<std::string, int> strays;
    for (const auto& line : log.lines())
        if (line.find("GoogleAdMobController: ignored") == 0) ++strays[line];
    for (const auto& [line, times] : strays) EXPECT_EQ(times, 1) << line;
}

INSTANTIATE_TEST_SUITE_P(Seeds, AdControllerUnderFaultsSeeded, ::testing::Range<std::uint64_t>(1, 26));

TEST_F(AdControllerUnderFaults, ARepeatedOrLateCloseNeitherCountsNorTouchesTheAdOnTheScreen) {
    answerLoadsFaithfully();
    const int first = request();
    auto& firstAd = *sdk.ads[sdk.shown.back() - 1];
    firstAd.events.closed();
    firstAd.events.closed();  // repeated
    EXPECT_EQ(callbacks[first].runs, 1);
    EXPECT_EQ(adClose(), 1);
    EXPECT_EQ(log.count("Ad closed"), 1u);
    EXPECT_EQ(sdk.loads.size(), 1u);  // one next request, not two

    answerLoadsFaithfully();
    const int second = request();
    ASSERT_EQ(sdk.shown.size(), 2u);
    firstAd.events.closed();  // late, while the next ad is on the screen
    EXPECT_EQ(callbacks[second].runs, 0);
    EXPECT_FALSE(sdk.ads[sdk.shown.back() - 1]->destroyed());
    EXPECT_TRUE(sdk.loads.empty());
    EXPECT_EQ(adClose(), 1);
    EXPECT_EQ(log.count("GoogleAdMobController: ignored a close of interstitial 1, which is not on the screen"),
              1u);
    sdk.ads[sdk.shown.back() - 1]->events.closed();
    EXPECT_EQ(callbacks[second].runs, 1);
    EXPECT_EQ(adClose(), 2);
}

TEST_F(AdControllerUnderFaults, ALostCloseIsRecoveredOnceWithoutACountAndTheNextAdShows) {
    struct Case {
        const char* name;
        bool foreground;
        float frameSeconds;
        int framesBefore;  // frames that must pass without recovery
    };
    const Case cases[] = {
        {"after the wait", false, 0.25f, static_cast<int>(GoogleAdMobController::kCloseWaitSeconds / 0.25) - 1},
        {"soon after a foreground notice", true, 0.1f,
         static_cast<int>(GoogleAdMobController::kForegroundGraceSeconds / 0.1) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerLoadsFaithfully();
        const int index = request();
        ASSERT_FALSE(sdk.shown.empty());
        auto& lost = *sdk.ads[sdk.shown.back() - 1];
        const int closes = adClose();
        if (c.foreground) {
            ads().OnAppStateChanged(engine::AppState::Foreground);
            h.world().step(c.frameSeconds);  // runs the posted reaction
        }
        for (int i = 0; i < c.framesBefore - (c.foreground ? 1 : 0); ++i) h.world().step(c.frameSeconds);
        EXPECT_EQ(callbacks[index].runs, 0);
        EXPECT_TRUE(sdk.loads.empty());
        h.world().step(c.frameSeconds);
        h.world().step(c.frameSeconds);
        EXPECT_EQ(callbacks[index].runs, 1);
        EXPECT_EQ(adClose(), closes);
        EXPECT_EQ(sdk.loads.size(), 1u);  // the next interstitial was requested
        lost.events.closed();             // the close after all: too late
        EXPECT_EQ(callbacks[index].runs, 1);
        EXPECT_EQ(adClose(), closes);
        faithfulCycle();
    }
}

}  // namespace
}  // namespace monetisation
