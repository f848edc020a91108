#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "apps/sim/session/BotGame.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/Log.h"
#include "race/gamemanager.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

/// Plays a headless game from the boot scene of the game's own data, with
/// level 1 as its one level scene, on a settings file kept across games.
class BotGame : public ::testing::Test {
protected:
    BotGame()
        : settingsFile(std::filesystem::temp_directory_path() /
                       ("bot-game-" + std::to_string(std::random_device{}()) + ".db")) {}
    ~BotGame() override {
        std::error_code ignored;
        std::filesystem::remove(settingsFile, ignored);
    }

    /// One run of the program: a new session on the same settings file.
    std::vector<race_app::RoundResult> play(std::uint64_t seed, int rounds, int& storedLevel) {
        gamemanager::resetRoundState();  // a new run of the app
        race_app::GameSession session({settingsFile.string(), seed, {}});
        EXPECT_FALSE(session.loadGameData(kLevels));
        engine::SceneCatalog catalog;
        catalog.add("Boot", kLevels + "/boot.json");
        catalog.add("Level1", kLevels + "/level1.json");
        catalog.add("GoogleUmpScene", kLevels + "/GoogleUmpScene.json");
        catalog.setPrefabFolder(kLevels + "/prefabs");
        session.world().setCatalog(catalog);
        const auto error = session.world().openScene(0);
        EXPECT_FALSE(error) << *error;
        race_app::BotGameOptions options;
        options.seed = seed;
        options.rounds = rounds;
        std::vector<race_app::RoundResult> played;
        const auto gameError = race_app::playBotGame(session.world(), session.ads(), options, played);
        EXPECT_FALSE(gameError) << *gameError;
        storedLevel = session.settings().getInt("Levels", 1);
        return played;
    }

    std::filesystem::path settingsFile;
};

TEST_F(BotGame, TenRoundsWinALevelAndTheNextRunStartsAtTheStoredLevel) {
    int stored = 0;
    const auto rounds = play(1, 10, stored);
    ASSERT_EQ(rounds.size(), 10u);
    int advances = 0;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rounds[i].round, static_cast<int>(i) + 1);
        ASSERT_NE(rounds[i].outcome, "unfinished");
        if (i == 0) continue;
        const auto& before = rounds[i - 1];
        // A level moves on only after a won repeated round, by one; a loss
        // starts it afresh; a won first round is followed by its repeat.
        if (before.outcome == "won" && before.repeat) {
            EXPECT_EQ(rounds[i].level, before.level + 1);
            ++advances;
        } else {
            EXPECT_EQ(rounds[i].level, before.level);
            EXPECT_EQ(rounds[i].repeat, before.outcome == "won");
        }
    }
    EXPECT_GE(advances, 1);
    const bool lastAdvances = rounds.back().outcome == "won" && rounds.back().repeat;
    EXPECT_EQ(stored, rounds.back().level + (lastAdvances ? 1 : 0));

#if !defined(__EMSCRIPTEN__)  // under node the web build's store has no localStorage to last in
    int storedAgain = 0;
    const auto next = play(1, 1, storedAgain);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next.front().level, stored);
    EXPECT_FALSE(next.front().repeat);
#endif
}

TEST_F(BotGame, TheSameSeedPlaysTheSameGame) {
    int stored = 0;
    const auto first = play(4, 4, stored);
    std::filesystem::remove(settingsFile);
    const auto second = play(4, 4, stored);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].outcome, second[i].outcome) << i;
        EXPECT_EQ(first[i].qualified, second[i].qualified) << i;
        EXPECT_EQ(first[i].seconds, second[i].seconds) << i;
    }
}

}  // namespace
}  // namespace race
