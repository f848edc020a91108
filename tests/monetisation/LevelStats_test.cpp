/*
 * Checks how LevelStats turns finished levels into stored counts and passes those counts on to the
 * milestones of Integration. A test may seed the store, then calls open, which fills the record,
 * loads both components and steps one frame, and then calls UpdateLevelPlayed. Level counting and
 * session counting are switched separately by two scene fields. The level count is loaded once and
 * kept in the component, while the session count is read from the store at each call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "MonetisationHarness.h"
#include "monetisation/Integration.h"
#include "monetisation/LevelStats.h"
#include "platform/core/Log.h"

namespace monetisation {
namespace {

using test::Harness;
using test::objectWith;
using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so every test has its own harness and an empty
// store. Opening is left to the test and not done in SetUp, so that counts can be stored before
// LevelStats loads them.
class LevelStatsTest : public ::testing::Test {
protected:
    /// Opens the statistics with the integration; level milestone 0 at one
    /// level, session milestone 0 at five sessions.
    void open(bool levelBased, bool sessionBased) {
        APIData& d = *harness.record;
        d.SingularTriggerLevelReached = {1};
        d.SingularTriggerLevelReachedEventname = d.FirebaseTriggeredLevelReachedEventname =
            d.AdjustTriggeredLevelReachedEventname = d.TenjinTriggeredLevelReachedEventname = {"L1"};
        d.kochavaTriggerSessionReached = {5};
        d.SingularTriggerSessionReachedEventname = d.FirebaseTriggeredSessionReachedEventname =
            d.AdjustTriggeredSessionReachedEventname = d.TenjinTriggeredSessionReachedEventname = {"S5"};
        const std::string flags = std::string(R"("difficulty": "Hard", "Level_Based_Game": )") +
                                  (levelBased ? "true" : "false") + R"(, "Session_Based_Game": )" +
                                  (sessionBased ? "true" : "false");
        const auto error = harness.open("[" + objectWith("Integration", "Integration", R"("apiData": "apidata")") +
                                        ", " + objectWith("LevelStats", "LevelStats", flags) + "]");
        // A fatal failure here returns from open alone; the calling test still goes on.
        ASSERT_FALSE(error) << *error;
        harness.step();  // before the first frame: the level count is loaded
        ASSERT_TRUE(LevelStats::instance);
    }
    LevelStats& stats() { return *LevelStats::instance; }

    Harness harness;
};

// The key is the level number followed by the difficulty, so 4Easy, 4Hard and 0 count as three
// levels. Repeats add nothing to the count. The log was cleared after the first call, so the two
// repeats account for both "completed previously" lines.
TEST_F(LevelStatsTest, ALevelIsCountedOncePerLevelKeyAndReported) {
    open(true, false);
    engine::LogCapture log;
    stats().UpdateLevelPlayed("Easy", 4);
    EXPECT_EQ(log.lines(), (Lines{"Levels played   1", "Firebase Level Triggered L1", "Event Level Triggered L1"}));
    log.clear();
    stats().UpdateLevelPlayed("Easy", 4);
    EXPECT_EQ(log.lines(), (Lines{"level completed previously"}));
    stats().UpdateLevelPlayed("Hard", 4);  // same number, another difficulty: another key
    stats().UpdateLevelPlayed("", 0);
    stats().UpdateLevelPlayed("", 0);
    EXPECT_EQ(harness.store().getInt("LevelsPlayed", 0), 3);
    for (const char* key : {"4Easy", "4Hard", "0"}) EXPECT_EQ(harness.store().getInt(key, 0), 1) << key;
    EXPECT_EQ(log.count("level completed previously"), 2u);
    EXPECT_FALSE(harness.store().hasKey("SessionsPlayed"));
}

// The stored 7 is loaded by the frame that open steps, and the next new level makes it 8. Only the
// first log line is compared because 8 also passes the level threshold of 1 and fires that
// milestone.
TEST_F(LevelStatsTest, TheCountGoesOnFromTheStoredValue) {
    harness.store().setInt("LevelsPlayed", 7);
    open(true, false);
    EXPECT_EQ(stats().levelsPlayedCount(), 7);
    engine::LogCapture log;
    stats().UpdateLevelPlayed("Easy", 9);
    EXPECT_EQ(log.lines().front(), "Levels played   8");
    EXPECT_EQ(harness.store().getInt("LevelsPlayed", 0), 8);
}

// Adding one to the largest int would be signed overflow, which is undefined in C++, so both
// counts have to stop there. A second new level confirms that the count in memory stays put as
// well.
TEST_F(LevelStatsTest, CountsStoredAtTheLargestIntStayThere) {
    constexpr int kLargest = std::numeric_limits<int>::max();
    harness.store().setInt("LevelsPlayed", kLargest);
    harness.store().setInt("SessionsPlayed", kLargest);
    open(true, true);
    engine::LogCapture log;
    stats().UpdateLevelPlayed("Easy", 1);
    EXPECT_EQ(harness.store().getInt("LevelsPlayed", 0), kLargest);
    EXPECT_EQ(harness.store().getInt("SessionsPlayed", 0), kLargest);
    EXPECT_EQ(log.lines().front(), "Levels played   " + std::to_string(kLargest));
    EXPECT_TRUE(log.contains(std::to_string(kLargest)));
    stats().UpdateLevelPlayed("Easy", 2);
    EXPECT_EQ(stats().levelsPlayedCount(), kLargest);
}

// The 4 is stored after open and still gives 5, so the value is not one loaded earlier. Session 5
// fires the milestone; the next call reads 10, stores 11 and logs no event because the milestone
// is spent. With level counting off, no level key is written and both calls log "level completed
// previously".
TEST_F(LevelStatsTest, SessionsAreReadFromTheStoreAtEveryCall) {
    open(false, true);
    harness.store().setInt("SessionsPlayed", 4);
    engine::LogCapture log;
    stats().UpdateLevelPlayed("Easy", 1);
    EXPECT_EQ(log.lines(), (Lines{"level completed previously", "5", "Kochava Session Triggered 5",
                                  "0  th session event"}));
    EXPECT_FALSE(harness.store().hasKey("1Easy"));
    harness.store().setInt("SessionsPlayed", 10);  // the round navigation counts sessions too
    log.clear();
    stats().UpdateLevelPlayed("Easy", 1);
    EXPECT_EQ(log.lines(), (Lines{"level completed previously", "11"}));
    EXPECT_EQ(harness.store().getInt("SessionsPlayed", 0), 11);
}

TEST_F(LevelStatsTest, WithBothCountsOffACallOnlySaysSo) {
    open(false, false);
    engine::LogCapture log;
    stats().UpdateLevelPlayed("Easy", 1);
    EXPECT_EQ(log.lines(), (Lines{"level completed previously"}));
    EXPECT_FALSE(harness.store().hasKey("1Easy"));
    EXPECT_FALSE(harness.store().hasKey("LevelsPlayed"));
    EXPECT_FALSE(harness.store().hasKey("SessionsPlayed"));
    EXPECT_TRUE(harness.sdk().calls().empty());
}

// The copy carries a different setting, but the first component stays the instance, and the copy's
// object is gone once open returns.
TEST_F(LevelStatsTest, ALaterCopyDestroysItself) {
    open(true, true);
    LevelStats* first = LevelStats::instance.get();
    ASSERT_FALSE(harness.open("[" + objectWith("Copy", "LevelStats", R"("Level_Based_Game": false)") + "]", "Next"));
    EXPECT_EQ(LevelStats::instance.get(), first);
    EXPECT_EQ(harness.world().find("Copy"), nullptr);
}

}  // namespace
}  // namespace monetisation
