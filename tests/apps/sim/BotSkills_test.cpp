/*
 * Measures how often bots of different skill are knocked back on a small course with one sweeping
 * shuttle, and checks start times and sight predictions on their own, without playing a round.
 * Most of the round tests go through playShuttle, which gives JSON records to count in.
 * hitsPlaying drives a session itself, because it takes a skill altered by the test that no name
 * in the table would find.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FixtureRounds.h"
#include "apps/sim/BalanceRounds.h"
#include "apps/sim/BalanceSummary.h"
#include "apps/sim/session/BotPlayer.h"
#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/BotSight.h"
#include "apps/sim/session/GameSession.h"
#include "race/gamemanager.h"

namespace race_app {
namespace {

using Json = nlohmann::ordered_json;

// A straight course with one shuttle that sweeps the whole width fast. A
// runner put back at the restart point and running on without stopping
// meets it at the same phase of its sweep every time: a loop.
const std::string kShuttle = std::string(RACE_SOURCE_DIR) + "/tests/apps/sim/fixtures/shuttle";
constexpr int kSeeds = 6;

std::vector<Json> playShuttle(const std::vector<const BotSkill*>& skills) {
    return test::playFixtureRounds(kShuttle, skills, kSeeds);
}

long long playerHits(const Json& round) {
    return std::count_if(round["knockbacks"].begin(), round["knockbacks"].end(),
                         [](const Json& k) { return k["runner"] == "player"; });
}

/// The player's knock-backs over the seeds of one skill.
long long playerHits(const std::vector<Json>& rounds, std::string_view skill) {
    // Rounds of other skills are passed over, so one list of mixed rounds serves every skill. A
    // name that does not occur gives 0.
    long long hits = 0;
    for (const Json& round : rounds)
        if (round["skill"] == skill) hits += playerHits(round);
    return hits;
}

TEST(BotSkills, TheExpertPassesTheSweepingShuttleThatTheHoldBotRunsIntoAgainAndAgain) {
    const auto rounds = playShuttle({findBotSkill("hold"), findBotSkill("expert")});
    ASSERT_EQ(rounds.size(), 2u * kSeeds);
    int holdLoops = 0;
    for (const Json& round : rounds) {
        if (round["skill"] == "expert") {
            EXPECT_EQ(playerHits(round), 0) << "seed " << round["seed"];
            continue;
        }
        for (const Json& loop : round["loops"]) {
            // The other runners can be caught by the shuttle too, and their loops say nothing
            // about the bot.
            if (loop["runner"] != "player") continue;
            ++holdLoops;
            EXPECT_EQ(loop["name"], "Player");
            EXPECT_EQ(loop["obstacle"], 1);
            EXPECT_EQ(loop["kind"], "stickObs");
            EXPECT_GT(loop["times"].get<int>(), kLoopKnockBacks);
        }
    }
    EXPECT_GE(holdLoops, kSeeds / 2) << "the hold bot is caught in the shuttle's loop in most rounds";
    const Json& hit = *std::find_if(rounds.begin(), rounds.end(), [](const Json& r) { return playerHits(r) > 0; });
    const Json& first = *std::find_if(hit["knockbacks"].begin(), hit["knockbacks"].end(),
                                      [](const Json& k) { return k["runner"] == "player"; });
    EXPECT_EQ(first["path"], "Shuttle/1");
    // 37.3 / 80 is about 0.466 of the course, and the tolerance of 0.03 is 2.4 units of its 80.
    EXPECT_NEAR(first["at"].get<double>(), 37.3 / 80.0, 0.03) << "where on the course";
}

TEST(BotSkills, EachSkillInTheTableIsHitNoMoreThanTheOneBeforeIt) {
    std::vector<const BotSkill*> all;
    // The pointers are used after this loop, so botSkills() has to return a table that outlives
    // it.
    for (const BotSkill& skill : botSkills()) all.push_back(&skill);
    ASSERT_EQ(all.size(), 5u);
    const auto rounds = playShuttle(all);
    std::vector<long long> hits;
    for (const BotSkill* skill : all) hits.push_back(playerHits(rounds, skill->name));
    // Read from back to front the counts must not fall, which means that from front to back they
    // never rise. Equal neighbours pass, as in 30, 4, 4, 1, 0.
    EXPECT_TRUE(std::is_sorted(hits.rbegin(), hits.rend())) << ::testing::PrintToString(hits);
    EXPECT_GT(hits.front(), 5 * hits[1]) << "letting go at all is the skill the level asks for";
    EXPECT_GT(hits[1], 0) << "a novice is still hit now and then";
    EXPECT_EQ(hits.back(), 0);
}

/// The player's knock-backs in rounds of the shuttle played by a bot of `skill`.
long long hitsPlaying(const BotSkill& skill) {
    long long hits = 0;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        // The round state is static, so each seed starts from a cleared one. The reset after the
        // loop keeps the last round from reaching later tests.
        race::gamemanager::resetRoundState();
        GameSession session({"", seed, ""});
        EXPECT_FALSE(session.open(kShuttle, 1));
        BotRoundOptions options;
        options.seed = seed;
        options.skill = &skill;
        RoundResult result;
        RoundTrace trace;
        EXPECT_FALSE(playBotRound(session.world(), options, result, &trace));
        hits += std::count_if(trace.knockBacks.begin(), trace.knockBacks.end(),
                              [](const KnockBackEvent& e) { return e.player; });
    }
    race::gamemanager::resetRoundState();
    return hits;
}

TEST(BotSkills, ABotThatActsLateRunsIntoWhatItSawTooLate) {
    // A copy, so that the later reaction stays out of the shared table. The first check shows no
    // hits with the skill unchanged, which leaves the delay as the only cause of those that
    // follow.
    BotSkill late = *findBotSkill("expert");
    EXPECT_EQ(hitsPlaying(late), 0);
    late.reaction = 0.8;
    EXPECT_GT(hitsPlaying(late), 0);
}

TEST(BotSkills, StartTimesAreDrawnFromTheSkillsRange) {
    const BotSkill& skill = *findBotSkill("casual");
    std::vector<double> starts;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) starts.push_back(BotPlayer(seed, skill).startAt());
    for (const double at : starts) {
        EXPECT_GE(at, skill.startEarliest);
        EXPECT_LE(at, skill.startLatest);
    }
    std::sort(starts.begin(), starts.end());
    // Twenty draws must spread over more than half of the range, which a constant or tightly
    // bunched start time would fail even while staying inside the limits.
    EXPECT_GT(starts.back() - starts.front(), 0.5 * (skill.startLatest - skill.startEarliest));
    EXPECT_EQ(BotPlayer(7, skill).startAt(), BotPlayer(7, skill).startAt());
}

TEST(BotSight, JudgesAShuttleToTurnBackOnlyWhereItWasSeenToTurn) {
    // The last argument of predict scales how far ahead it looks. With the turn seen, 4 + 5 * 1 =
    // 9 is 4 beyond the high end and folds back to 1; at half foresight 4 + 2.5 = 6.5 folds back
    // to 3.5.
    ObstacleTrack track;
    track.box = {{4.0f, 1.0f, 30.0f}, {1.0f, 1.0f, 0.5f}};
    track.velocity = {5.0f, 0.0f, 0.0f};
    track.low = {-5.0f, 1.0f, 30.0f};
    track.high = {5.0f, 1.0f, 30.0f};
    EXPECT_FLOAT_EQ(BotSight::predict(track, 1.0, 1.0).centre.x, 9.0f) << "no turn seen: it goes on";
    track.turnedHigh.x = true;
    EXPECT_FLOAT_EQ(BotSight::predict(track, 1.0, 1.0).centre.x, 1.0f) << "back from 5 by 4";
    EXPECT_FLOAT_EQ(BotSight::predict(track, 1.0, 0.0).centre.x, 4.0f) << "no foresight: where it is";
    EXPECT_FLOAT_EQ(BotSight::predict(track, 1.0, 0.5).centre.x, 3.5f) << "half of it: 6.5, back from 5";
    EXPECT_FLOAT_EQ(BotSight::predict(track, 1.0, 1.0).centre.z, 30.0f);
}

TEST(BotSight, BoxesOverlapOnlyWhenTheyMeetOnEveryAxis) {
    // The second triple holds half sizes, so two boxes of 1 meet while their centres are less than
    // 2 apart. A margin of 0.1 on both raises that to 2.2, which takes in 2.1.
    const WorldBox a{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    EXPECT_TRUE(overlaps(a, {{1.9f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, 0.0f));
    EXPECT_FALSE(overlaps(a, {{2.1f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, 0.0f));
    EXPECT_TRUE(overlaps(a, {{2.1f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, 0.1f)) << "the margin grows both";
    EXPECT_FALSE(overlaps(a, {{1.0f, 3.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, 0.0f));
}

}  // namespace
}  // namespace race_app
