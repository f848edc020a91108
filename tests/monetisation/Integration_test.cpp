/*
 * Runs the Integration component through whole launches of the game and compares what it leaves
 * behind: log lines, settings and the list of SDK calls. A Launch fills the configuration record
 * and stops the clock before its scene opens; the test then calls Initialized, InitSDK, StartSDK
 * or the milestone methods itself. Registration, initialisation and spent milestones are
 * remembered in the store, so a later launch is played by building a new Launch on the same store.
 * The component's instance is process-wide, so one Launch must be gone before the next is built.
 */
#include <gtest/gtest.h>

#include "MonetisationHarness.h"
#include "monetisation/Integration.h"
#include "platform/core/Log.h"

namespace monetisation {
namespace {

using test::Harness;
using test::objectWith;
using Lines = std::vector<std::string>;

/// One launch of the game with the integration in its scene; the settings
/// store is kept across launches.
class Launch {
public:
    // The record and the clock are set before the scene opens, so the component finds both in
    // place from the start. A failed open is recorded with EXPECT, because GoogleTest's fatal
    // assertions cannot be used in a constructor.
    Launch(engine::SettingsStore& store, const APIData& values, int secondOfMinute = 0)
        : harness_({}, &store) {
        *harness_.record = values;
        harness_.device().clock().setFixedTime(test::localTime(12, 0, secondOfMinute));
        const auto error = harness_.open("[" + objectWith("Integration", "Integration", R"("apiData": "apidata")") + "]");
        EXPECT_FALSE(error) << *error;
    }
    Integration& integration() { return *Integration::instance; }
    engine::SdkCallLog& sdk() { return harness_.sdk(); }
    Harness& harness() { return harness_; }

private:
    // Owns the world, so destroying the Launch also ends the component and makes room for the next
    // one. The store is only borrowed and must outlive it.
    Harness harness_;
};

// Builds a record with one registration limit per service and one ad count for all four. A service
// registers when the clock's second is at or below its limit, so 59 admits every second from 0 to
// 59 and -1 admits none.
APIData thresholds(int singular, int kochava, int tenjin, int adjust, int adCount) {
    APIData d;
    d.SingularTime = singular;
    d.KochavaTime = kochava;
    d.TenjinTime = tenjin;
    d.AdjustTime = adjust;
    d.SingularAdCount = d.KochavaAdCount = d.TenjinAdCount = d.AdjustAdCount = adCount;
    d.TenjinId = "TENJINKEY";
    d.AdjustId = "adjusttoken";
    return d;
}

// At second 30 Singular is exactly on its limit of 30 and registers; at 31 it is one past it and
// does not. Kochava (59) registers both times, Tenjin (-1) and Adjust (0) neither time. A refusal
// is stored but not logged.
TEST(IntegrationRegistration, TheSecondsOfTheLocalClockDecideOncePerInstall) {
    struct Case {
        int second;
        const char* singular;
        Lines log;
    };
    const Case cases[] = {
        {30, "Registered",
         {"Greeneye", "Singular time   30  Singular ad count   3", "Blueeye",
          "Kochava time   59  Kochava ad count   3"}},
        {31, "NotRegistered", {"Blueeye", "Kochava time   59  Kochava ad count   3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        engine::MemorySettingsStore store;
        Launch launch(store, thresholds(30, 59, -1, 0, 3), c.second);
        engine::LogCapture log;
        launch.integration().Initialized();
        EXPECT_EQ(log.lines(), c.log);
        EXPECT_EQ(store.getString("Singular", ""), c.singular);
        EXPECT_EQ(store.getString("Kochava", ""), "Registered");
        EXPECT_EQ(store.getString("Tenjin", ""), "NotRegistered");
        EXPECT_EQ(store.getString("Adjust", ""), "NotRegistered");
        EXPECT_TRUE(launch.sdk().calls().empty());
    }
}

// The second launch swaps the limits, so at second 10 a fresh decision would register Tenjin and
// Adjust and refuse Singular. The stored answers win instead: NotRegistered is as final as
// Registered.
TEST(IntegrationRegistration, ALaterLaunchOnlySaysItIsNotTheFirst) {
    engine::MemorySettingsStore store;
    { Launch(store, thresholds(59, 59, -1, -1, 3), 10).integration().Initialized(); }
    Launch second(store, thresholds(-1, -1, 59, 59, 3), 10);
    engine::LogCapture log;
    second.integration().Initialized();
    EXPECT_EQ(log.lines(), (Lines{"Singular Not opening first time", "Kochava Not opening first time",
                                  "Tenjin Not opening first time", "Adjust Not opening first time"}));
    EXPECT_EQ(store.getString("Singular", ""), "Registered");
    EXPECT_EQ(store.getString("Tenjin", ""), "NotRegistered");
}

// Nothing sets AdClose, so the close count equals the ad count of 0 at both launches. Initialized
// therefore initialises Adjust by itself, with no separate InitSDK call, and does so again in the
// next launch although AdjustRegInit is already 1.
TEST(IntegrationInit, AnAdCountOfZeroStartsAdjustAtEveryLaunchWhileNoInterstitialCloses) {
    engine::MemorySettingsStore store;
    APIData values = thresholds(-1, -1, -1, 59, 0);
    // The first three calls come from Initialized, which starts Adjust and sends its event. The
    // last comes from StartSDK, which finds AdjustRegInit set and starts Adjust once more without
    // an event.
    const std::vector<std::string> adjustStep = {"Adjust.start(adjusttoken, production)",
                                                 "Adjust.trackEvent(whiteeye)", "Analytics.logEvent(Whiteeye)",
                                                 "Adjust.start(adjusttoken, production)"};
    {
        Launch first(store, values);
        engine::LogCapture log;
        first.integration().Initialized();
        first.integration().StartSDK();
        EXPECT_EQ(log.lines(), (Lines{"Whiteeye", "Adjust time   59  Adjust ad count   0", "Adjust Init",
                                      "Adjust Event Trigger"}));
        EXPECT_EQ(first.sdk().texts(), adjustStep);
        EXPECT_EQ(store.getInt("AdjustRegInit", 0), 1);
    }
    Launch next(store, values);
    engine::LogCapture log;
    next.integration().Initialized();
    next.integration().StartSDK();
    EXPECT_EQ(log.lines(), (Lines{"Singular Not opening first time", "Kochava Not opening first time",
                                  "Tenjin Not opening first time", "Adjust Not opening first time", "Adjust Init",
                                  "Adjust Event Trigger"}));
    EXPECT_EQ(next.sdk().texts(), adjustStep);
}

// With an ad count of 3, closes 1 and 2 do nothing, close 3 initialises, and close 4 adds nothing
// because the counts are compared for equality. Adjust has the limit -1, so it is not registered
// and is passed over. Kochava is registered but causes no call or log line here.
TEST(IntegrationInit, ARegisteredServiceIsInitialisedWhenTheCloseCountEqualsItsAdCount) {
    engine::MemorySettingsStore store;
    Launch launch(store, thresholds(59, 59, 59, -1, 3));
    launch.integration().Initialized();
    engine::LogCapture log;
    for (int closes = 1; closes <= 4; ++closes) {
        store.setInt("AdClose", closes);
        launch.integration().InitSDK();
        if (closes < 3) {
            EXPECT_TRUE(launch.sdk().calls().empty());
        }
    }
    EXPECT_EQ(log.lines(), (Lines{"Singular Initialization", "GREENEYE"}));
    EXPECT_EQ(launch.sdk().texts(),
              (Lines{"Singular.initialize()", "Singular.event(GreenEye)", "Analytics.logEvent(Blackeye)",
                     "Tenjin.getInstance(TENJINKEY)", "Tenjin.connect(TENJINKEY)", "Tenjin.sendEvent(TENJINKEY, Pinkeye)",
                     "Analytics.logEvent(Pinkeye)"}));
    EXPECT_EQ(store.getInt("SingularRegInit", 0), 1);
    EXPECT_EQ(store.getInt("TenjinRegInit", 0), 1);
    EXPECT_EQ(store.getInt("AdjustRegInit", 0), 0);
    EXPECT_TRUE(launch.integration().tenjinInstance);
}

// Five closes are already stored when the services register. Neither 5 nor the later counts 6, 7
// and 8 equal the ad count of 3, so the services stay registered without being initialised.
TEST(IntegrationInit, AServiceRegisteredAfterItsCountHasPassedIsNeverInitialised) {
    engine::MemorySettingsStore store;
    store.setInt("AdClose", 5);
    Launch launch(store, thresholds(59, 59, 59, 59, 3));
    launch.integration().Initialized();
    for (int closes = 6; closes <= 8; ++closes) {
        store.setInt("AdClose", closes);
        launch.integration().InitSDK();
    }
    EXPECT_TRUE(launch.sdk().calls().empty());
    EXPECT_EQ(store.getString("Singular", ""), "Registered");
}

// Initialized is not called here: StartSDK goes by the stored RegInit flags and needs no
// registration entry in the store. It starts the flagged services without the events that go with
// a first initialisation.
TEST(IntegrationStart, ServicesStartedInEarlierRunsStartAgainSilently) {
    engine::MemorySettingsStore store;
    store.setInt("SingularRegInit", 1);
    store.setInt("TenjinRegInit", 1);
    store.setInt("AdjustRegInit", 1);
    APIData values = thresholds(0, 0, 0, 0, 3);
    // Adjust starts in its sandbox environment with 7, so the switch is not limited to the value
    // 1.
    values.Sandbox = 7;
    {
        Launch launch(store, values);
        engine::LogCapture log;
        launch.integration().StartSDK();
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(launch.sdk().texts(), (Lines{"Singular.initialize()", "Tenjin.getInstance(TENJINKEY)",
                                               "Tenjin.connect(TENJINKEY)", "Adjust.start(adjusttoken, sandbox)"}));
        EXPECT_TRUE(launch.integration().tenjinInstance);
    }

    engine::MemorySettingsStore fresh;
    Launch never(fresh, values);
    never.integration().StartSDK();
    EXPECT_TRUE(never.sdk().calls().empty());
    EXPECT_FALSE(never.integration().tenjinInstance);
}

// Builds a record whose event names tell service, kind and index apart, such as sl0 or ts1. The
// services share one threshold list per kind: SingularTriggerLevelReached for levels and
// kochavaTriggerSessionReached for sessions.
APIData milestones(std::vector<int> levels, std::vector<int> sessions) {
    APIData d;
    auto names = [](const char* prefix, std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    };
    d.SingularTriggerLevelReachedEventname = names("sl", levels.size());
    d.FirebaseTriggeredLevelReachedEventname = names("fl", levels.size());
    d.AdjustTriggeredLevelReachedEventname = names("al", levels.size());
    d.TenjinTriggeredLevelReachedEventname = names("tl", levels.size());
    d.SingularTriggerSessionReachedEventname = names("ss", sessions.size());
    d.FirebaseTriggeredSessionReachedEventname = names("fs", sessions.size());
    d.AdjustTriggeredSessionReachedEventname = names("as", sessions.size());
    d.TenjinTriggeredSessionReachedEventname = names("ts", sessions.size());
    // The lists are moved only after their sizes have been used above; a moved-from vector could
    // give too few names.
    d.SingularTriggerLevelReached = std::move(levels);
    d.kochavaTriggerSessionReached = std::move(sessions);
    d.TenjinId = "T";
    return d;
}

// The thresholds are 1 and 3. Level 1 fires index 0, level 2 falls short of 3 and finds index 0
// spent, and level 3 fires index 1. No service was started, so Singular is asked for its state but
// gets no event and Tenjin is left out, while Firebase and Adjust are called regardless.
TEST(IntegrationMilestones, LevelMilestonesFireOncePerInstallWhenTheirThresholdIsReached) {
    engine::MemorySettingsStore store;
    Launch launch(store, milestones({1, 3}, {}));
    engine::LogCapture log;
    auto& integration = launch.integration();

    integration.OnLevelReached(1);
    EXPECT_EQ(launch.sdk().texts(), (Lines{"Analytics.logEvent(fl0)", "Singular.isInitialized()", "Adjust.trackEvent(al0)"}));
    EXPECT_EQ(log.lines(), (Lines{"Firebase Level Triggered fl0", "Event Level Triggered sl0"}));
    // A stored 0 marks the milestone as spent; the default of 1 makes a missing key fail the
    // check.
    EXPECT_EQ(store.getInt("EventLevelReached0", 1), 0);

    launch.sdk().clear();
    log.clear();
    integration.OnLevelReached(2);
    integration.OnLevelReached(1);
    EXPECT_TRUE(launch.sdk().calls().empty());
    EXPECT_TRUE(log.lines().empty());

    integration.OnLevelReached(3);
    EXPECT_EQ(log.lines(), (Lines{"Firebase Level Triggered fl1", "Event Level Triggered sl1"}));
    EXPECT_EQ(store.getInt("EventLevelReached1", 1), 0);
}

// The thresholds 3 and 1 are out of order and level 5 passes both, so one call fires both, by
// index and not by size. StartSDK has started Singular and Tenjin from their flags, so they get
// events too.
TEST(IntegrationMilestones, OneCallFiresEveryDueMilestoneInIndexOrderToEveryStartedService) {
    engine::MemorySettingsStore store;
    store.setInt("SingularRegInit", 1);
    store.setInt("TenjinRegInit", 1);
    Launch launch(store, milestones({3, 1}, {}));
    launch.integration().StartSDK();
    launch.sdk().clear();
    engine::LogCapture log;
    launch.integration().OnLevelReached(5);
    EXPECT_EQ(launch.sdk().texts(),
              (Lines{"Analytics.logEvent(fl0)", "Singular.isInitialized()", "Singular.event(sl0)",
                     "Adjust.trackEvent(al0)", "Tenjin.sendEvent(T, tl0)", "Analytics.logEvent(fl1)",
                     "Singular.isInitialized()", "Singular.event(sl1)", "Adjust.trackEvent(al1)",
                     "Tenjin.sendEvent(T, tl1)"}));
    EXPECT_EQ(log.lines(), (Lines{"Singular Level Triggered sl0", "Firebase Level Triggered fl0",
                                  "Event Level Triggered sl0", "Singular Level Triggered sl1",
                                  "Firebase Level Triggered fl1", "Event Level Triggered sl1"}));
}

// Session 5 reaches the thresholds 5 and 2 but not 9. Indices 0 and 1 fire and are marked as
// spent, while index 2 gets no key and stays due. Tenjin was not started, so no ts name appears.
TEST(IntegrationMilestones, SessionMilestonesWalkTheKochavaThresholds) {
    engine::MemorySettingsStore store;
    store.setInt("SingularRegInit", 1);
    Launch launch(store, milestones({}, {5, 2, 9}));
    launch.integration().StartSDK();
    launch.sdk().clear();
    engine::LogCapture log;
    launch.integration().OnSessionReached(5);
    EXPECT_EQ(launch.sdk().texts(),
              (Lines{"Analytics.logEvent(fs0)", "Singular.isInitialized()", "Singular.event(ss0)",
                     "Adjust.trackEvent(as0)", "Analytics.logEvent(fs1)", "Singular.isInitialized()",
                     "Singular.event(ss1)", "Adjust.trackEvent(as1)"}));
    EXPECT_EQ(log.lines(), (Lines{"Singular Level Triggered ss0", "Kochava Session Triggered 5", "0  th session event",
                                  "Singular Level Triggered ss1", "Kochava Session Triggered 2",
                                  "1  th session event"}));
    EXPECT_EQ(store.getInt("EventSessionReached0", 1), 0);
    EXPECT_EQ(store.getInt("EventSessionReached1", 1), 0);
    EXPECT_FALSE(store.hasKey("EventSessionReached2"));
    log.clear();
    launch.integration().OnSessionReached(5);
    EXPECT_TRUE(log.lines().empty());
}

// Unlike the milestones, a count must equal its entry and is not marked as spent. Each call with 2
// matches the first two entries and fires a and b, so two such calls give four events; 1 matches
// nothing.
TEST(IntegrationMilestones, EveryMatchingInterstitialCountEntryFiresEachTime) {
    engine::MemorySettingsStore store;
    APIData values;
    values.AdCount = {2, 2, 3};
    values.AdCountEventName = {"a", "b", "c"};
    Launch launch(store, values);
    launch.integration().AdcountImpression(2);
    launch.integration().AdcountImpression(1);
    launch.integration().AdcountImpression(2);
    EXPECT_EQ(launch.sdk().texts(), (Lines{"Analytics.logEvent(a)", "Analytics.logEvent(b)", "Analytics.logEvent(a)",
                                           "Analytics.logEvent(b)"}));
}

TEST(IntegrationMilestones, EmptyOrShortListsFireNothingTheyDoNotHave) {
    {
        engine::MemorySettingsStore store;
        Launch empty(store, APIData{});
        engine::LogCapture log;
        empty.integration().OnLevelReached(100);
        empty.integration().OnSessionReached(100);
        empty.integration().AdcountImpression(0);
        EXPECT_TRUE(empty.sdk().calls().empty());
        EXPECT_TRUE(log.lines().empty());
    }

    // A record made in code may break the authored-data rule: nothing is read past a list's end.
    engine::MemorySettingsStore other;
    APIData shortNames = milestones({1}, {});
    // Firebase and Singular still have their names for this threshold, so only Adjust's event
    // drops out. The single ad count name below has no count set beside it and fires nothing.
    shortNames.AdjustTriggeredLevelReachedEventname.clear();
    shortNames.AdCountEventName = {"x"};
    Launch launch(other, shortNames);
    launch.integration().OnLevelReached(1);
    launch.integration().AdcountImpression(0);
    EXPECT_EQ(launch.sdk().texts(), (Lines{"Analytics.logEvent(fl0)", "Singular.isInitialized()"}));
}

// The component listed first takes the singleton, and the other's object is gone by the time open
// returns. The survivor outlives the change to the scene Next, where Third meets it and is
// destroyed in turn.
TEST(IntegrationSingleton, ALaterCopyDestroysItselfAndTheFirstSurvivesSceneLoads) {
    Harness harness;
    const std::string two = "[" + objectWith("First", "Integration", R"("apiData": "apidata")") + ", " +
                            objectWith("Second", "Integration", R"("apiData": "apidata")") + "]";
    ASSERT_FALSE(harness.open(two));
    ASSERT_TRUE(Integration::instance);
    EXPECT_EQ(Integration::instance->object().name(), "First");
    EXPECT_EQ(harness.world().find("Second"), nullptr);
    ASSERT_FALSE(harness.open("[" + objectWith("Third", "Integration", R"("apiData": "apidata")") + "]", "Next"));
    EXPECT_EQ(Integration::instance->object().name(), "First");
    EXPECT_EQ(harness.world().find("Third"), nullptr);
}

}  // namespace
}  // namespace monetisation
