/*
 * Plays whole rounds of level 1 with a seeded novice bot and checks the outcome against the
 * session's own counters. playLevelOne resets the round state, opens a session, lets the bot play
 * and copies out what the tests compare, since the session ends with the function. One test checks
 * the rules over many seeds, one checks that a seed fixes the round, and the last checks the
 * report's JSON on hand-built results without playing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "race/gamemanager.h"

namespace ai {
namespace {

using race::gamemanager;

/// What a round of level 1 played by a novice bot (one that wins some rounds
/// and loses others there; a casual player wins nearly all of them) came to,
/// and the round's state at its end.
struct PlayedRound {
    race_app::RoundResult result;
    int winPos = 0;
    int runners = 0;                 ///< runners that started the round
    std::string runnerAtDestroyed;   ///< the child at destroyObject, and its tag
    std::string tagAtDestroyed;
    std::string json;
};

PlayedRound playLevelOne(std::uint64_t seed) {
    // The round state is static per thread and outlives a session, so without this reset one
    // seed's round would leak into the next.
    gamemanager::resetRoundState();
    engine::LogCapture quiet;
    race_app::SessionOptions options;
    options.seed = seed;
    race_app::GameSession session(options);
    PlayedRound played;
    if (auto error = session.open(std::string(RACE_SOURCE_DIR) + "/levels", 1)) {
        // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a PlayedRound.
        ADD_FAILURE() << *error;
        return played;
    }
    played.runners = static_cast<int>(gamemanager::Instance->Particpants->childCount());
    const race_app::BotRoundOptions bot{seed, 180.0, 1.0 / 60.0, race_app::findBotSkill("novice")};
    if (auto error = race_app::playBotRound(session.world(), bot, played.result)) {
        ADD_FAILURE() << *error;
        return played;
    }
    played.winPos = gamemanager::Instance->winPos;
    // destroyObject is a sibling index under the participants root, so it is resolved while the
    // session is still alive. If there is no such child, both strings stay empty.
    if (const engine::Object* marked =
            gamemanager::Instance->Particpants->child(static_cast<std::size_t>(gamemanager::destroyObject))) {
        played.runnerAtDestroyed = marked->name();
        played.tagAtDestroyed = marked->tag();
    }
    played.json = race_app::RoundReport::json({played.result}, 1);
    return played;
}

TEST(BotRound, OverManySeedsTheBotWinsAndLosesAndEveryRoundKeepsTheRules) {
    int won = 0;
    int lost = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const PlayedRound r = playLevelOne(seed);
        const auto& q = r.result.qualified;
        const bool playerQualified = std::find(q.begin(), q.end(), "Player") != q.end();
        ASSERT_NE(r.result.outcome, "unfinished") << "seed " << seed;
        // One runner must always miss out: with 5 runners at most 4 places may be taken.
        EXPECT_LE(r.winPos, r.runners - 1) << "seed " << seed;
        EXPECT_EQ(static_cast<int>(q.size()), r.winPos) << "seed " << seed;
        if (r.result.outcome == "won") {
            ++won;
            EXPECT_TRUE(playerQualified) << "seed " << seed;
            // This has to be an ASSERT, as the lines after it dereference the optional.
            ASSERT_TRUE(r.result.eliminated) << "seed " << seed;
            EXPECT_EQ(r.result.eliminated->index, gamemanager::destroyObject) << "seed " << seed;
            EXPECT_GE(r.result.eliminated->index, 1) << "seed " << seed;
            EXPECT_EQ(r.runnerAtDestroyed, r.result.eliminated->name) << "seed " << seed;
            EXPECT_EQ(r.tagAtDestroyed, "AI") << "seed " << seed;  // never qualified
        } else {
            ++lost;
            EXPECT_FALSE(playerQualified) << "seed " << seed;
            // A loss is valid only once every place has gone to somebody else.
            EXPECT_EQ(r.winPos, r.runners - 1) << "seed " << seed;
            EXPECT_FALSE(r.result.eliminated) << "seed " << seed;
        }
    }
    // More than 30 of the 300 rounds must fall on each side, so neither branch above can pass by
    // hardly ever running.
    EXPECT_GT(won, 30);
    EXPECT_GT(lost, 30);
}

TEST(BotRound, TheSameSeedPlaysTheSameRound) {
    for (std::uint64_t seed : {7u, 8u}) {
        const std::string first = playLevelOne(seed).json;
        EXPECT_EQ(playLevelOne(seed).json, first) << "seed " << seed;
    }
    // Two different seeds must also differ in their reports, otherwise a seed that is ignored
    // would pass the check above.
    EXPECT_NE(playLevelOne(7).json, playLevelOne(8).json);
}

TEST(RoundReport, WritesTheRoundsInTheirFieldOrderWithNullForNobodyEliminated) {
    race_app::RoundResult won;
    won.level = 1;
    won.outcome = "won";
    won.qualified = {"Ava", "Player"};
    won.eliminated = race_app::EliminatedRunner{"Leo", 3};
    won.seconds = 41.25;
    // The lost round starts as a copy, so level, qualified and seconds repeat in the expected text
    // and only the fields set below change.
    race_app::RoundResult lost = won;
    lost.round = 2;
    lost.repeat = true;
    lost.outcome = "lost";
    lost.eliminated.reset();
    EXPECT_EQ(race_app::RoundReport::json({won, lost}, 2),
              R"({"rounds":[{"level":1,"round":1,"repeat":false,"outcome":"won",)"
              R"("qualified":["Ava","Player"],)"
              R"("eliminated":{"name":"Leo","index":3},"seconds":41.25},)"
              R"({"level":1,"round":2,"repeat":true,"outcome":"lost","qualified":["Ava","Player"],)"
              R"("eliminated":null,"seconds":41.25}],"stored_level":2})");
}

}  // namespace
}  // namespace ai
