/*
 * Drives the simulated analytics, attribution and advertising services and compares the text each
 * call leaves in a shared SdkCallLog. Services built on the same log write into one sequence, so
 * the order of calls across services can be checked as well as their arguments. Other tests cover
 * the dependency check, whose answer waits for a MainThreadQueue to be drained, the limit on kept
 * calls, and the number format used in the log texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/MainThreadQueue.h"
#include "platform/sdk/SimulatedAdjust.h"
#include "platform/sdk/SimulatedAnalytics.h"
#include "platform/sdk/SimulatedSingular.h"
#include "platform/sdk/SimulatedTenjin.h"

namespace engine {
namespace {

TEST(SimulatedSdks, EveryCallIsRecordedWithItsArgumentsInOrderAcrossServices) {
    SdkCallLog log;
    SimulatedAnalytics analytics(log);
    SimulatedSingular singular(log);
    SimulatedTenjin tenjin(log);
    SimulatedAdjust adjust(log);

    // Queries are logged like commands, so both isInitialized() calls appear in the expected list.
    // Adjust's started() leaves no line there.
    EXPECT_FALSE(singular.isInitialized());
    singular.initialize();
    EXPECT_TRUE(singular.isInitialized());
    singular.event("GreenEye");
    const auto instance = tenjin.getInstance("KEY1");
    instance->connect();
    instance->sendEvent("Pinkeye");
    // The same key gives the same instance, yet each lookup is logged again, which is why KEY1 is
    // counted twice at the end.
    EXPECT_EQ(tenjin.getInstance("KEY1"), instance);
    EXPECT_NE(tenjin.getInstance("KEY2"), instance);
    adjust.start({"token", AdjustEnvironment::Sandbox});
    EXPECT_TRUE(adjust.started());
    adjust.trackEvent("whiteeye");
    analytics.logEvent("Blackeye");
    // The revenue of 2 500 micro-units, as the ad controller computes it in single precision.
    const double amount = static_cast<double>(static_cast<float>(2500) / 1000000.0f);
    // 0.0025 has no exact float form, so widening the single-precision result to double gives the
    // long number in the expected texts. Computing it in double would log different digits.
    singular.adRevenue("Admob", "USD", amount);
    AdjustAdRevenue revenue;
    revenue.source = "admob_sdk";
    revenue.setRevenue(amount, "USD");
    revenue.adRevenueNetwork = "AdMob Network";
    adjust.trackAdRevenue(revenue);

    const std::vector<std::string> expected = {
        "Singular.isInitialized()",
        "Singular.initialize()",
        "Singular.isInitialized()",
        "Singular.event(GreenEye)",
        "Tenjin.getInstance(KEY1)",
        "Tenjin.connect(KEY1)",
        "Tenjin.sendEvent(KEY1, Pinkeye)",
        "Tenjin.getInstance(KEY1)",
        "Tenjin.getInstance(KEY2)",
        "Adjust.start(token, sandbox)",
        "Adjust.trackEvent(whiteeye)",
        "Analytics.logEvent(Blackeye)",
        "Singular.adRevenue(Admob, USD, 0.0024999999441206455)",
        "Adjust.trackAdRevenue(admob_sdk, 0.0024999999441206455, USD, AdMob Network)",
    };
    EXPECT_EQ(log.texts(), expected);
    EXPECT_EQ(log.texts("Adjust").size(), 3u);
    EXPECT_EQ(log.count("Tenjin.getInstance(KEY1)"), 2u);
}

TEST(SimulatedSdks, TheDependencyCheckCompletesWithTheSetStatusAtTheNextDrain) {
    SdkCallLog log;
    MainThreadQueue queue;
    SimulatedAnalytics analytics(log, &queue);
    // The second round shows that a status set later replaces the first one for the next check.
    for (const DependencyStatus status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
        analytics.setDependencyStatus(status);
        std::optional<DependencyStatus> got;
        analytics.checkAndFixDependencies([&](DependencyStatus s) { got = s; });
        // The callback must not run inside the call itself; the result arrives only when the queue
        // is drained.
        EXPECT_FALSE(got);
        queue.drain();
        EXPECT_EQ(got, status);
    }
    EXPECT_EQ(log.count("Analytics.checkAndFixDependencies()"), 2u);
}

TEST(SimulatedSdks, TheCallLogKeepsTheLatestCallsWithinItsLimit) {
    SdkCallLog log(3);
    SimulatedAnalytics analytics(log);
    for (const char* name : {"a", "b", "c", "d", "e"}) analytics.logEvent(name);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Analytics.logEvent(c)", "Analytics.logEvent(d)",
                                                     "Analytics.logEvent(e)"}));
    // Five calls against a limit of three: "a" and "b" are dropped and only counted as forgotten.
    EXPECT_EQ(log.forgotten(), 2u);
    EXPECT_EQ(log.count("Analytics.logEvent(a)"), 0u);
    // The default keeps a long scene's calls, and no more however long the run.
    SdkCallLog kept;
    SimulatedAnalytics many(kept);
    for (std::size_t i = 0; i < 3 * SdkCallLog::kKeptCalls; ++i) many.logEvent("e" + std::to_string(i));
    EXPECT_EQ(kept.calls().size(), SdkCallLog::kKeptCalls);
    // Numbering starts at 0, so the last call of the run carries the total minus one.
    EXPECT_EQ(kept.calls().back().text(), "Analytics.logEvent(e" + std::to_string(3 * SdkCallLog::kKeptCalls - 1) + ")");
}

TEST(SdkNumberText, ShortestTextThatReadsBack) {
    EXPECT_EQ(sdkNumberText(1.0), "1");
    EXPECT_EQ(sdkNumberText(0.5), "0.5");
    EXPECT_EQ(sdkNumberText(0.1), "0.1");
    // The float nearest to 0.0025 is a different double from 0.0025, so the short text would not
    // read back to the same value.
    EXPECT_EQ(sdkNumberText(static_cast<double>(0.0025f)), "0.0024999999441206455");
}

}  // namespace
}  // namespace engine
