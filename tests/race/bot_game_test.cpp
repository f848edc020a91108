#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "apps/sim/session/BotGame.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/HeadlessFrame.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/core/Log.h"
#include "race/canvasmanager.h"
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
        // The store closes with the session: close it before removing its
        // files, or SQLite's journal files outlive the database.
        session.reset();
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(settingsFile.string() + suffix, ignored);
    }

    /// A run of the program starts: a new session on the same settings file,
    /// the boot scene open.
    race_app::GameSession& start(std::uint64_t seed) {
        gamemanager::resetRoundState();  // a new run of the app
        session = std::make_unique<race_app::GameSession>(race_app::SessionOptions{settingsFile.string(), seed, {}});
        EXPECT_FALSE(session->loadGameData(kLevels));
        engine::SceneCatalog catalog;
        catalog.add("Boot", kLevels + "/boot.json");
        catalog.add("Level1", kLevels + "/level1.json");
        catalog.add("GoogleUmpScene", kLevels + "/GoogleUmpScene.json");
        catalog.setPrefabFolder(kLevels + "/prefabs");
        session->world().setCatalog(catalog);
        const auto error = session->world().openScene(0);
        EXPECT_FALSE(error) << *error;
        return *session;
    }

    /// Plays rounds on from where the session is (each from a level scene
    /// that has come up), the bot of round r with seed + r - 1.
    std::vector<race_app::RoundResult> playOn(std::uint64_t seed, int rounds) {
        race_app::BotGameOptions options;
        options.seed = seed;
        options.rounds = rounds;
        std::vector<race_app::RoundResult> played;
        const auto gameError = race_app::playBotGame(session->world(), session->ads(), options, played);
        EXPECT_FALSE(gameError) << *gameError;
        return played;
    }

    /// One run of the program: a new session on the same settings file.
    std::vector<race_app::RoundResult> play(std::uint64_t seed, int rounds, int& storedLevel) {
        start(seed);
        auto played = playOn(seed, rounds);
        storedLevel = session->settings().getInt("Levels", 1);
        return played;
    }

    /// The display names of the runners of the level scene up, in sibling
    /// order, once they have taken them (before the scene's first frame).
    std::vector<std::string> fieldNames() {
        for (int frame = 0; frame < 10 && !canvasmanager::Instance; ++frame)
            race_app::stepHeadlessFrame(session->world(), 1.0f / 60.0f);  // the boot scene opens the level
        race_app::stepHeadlessFrame(session->world(), 1.0f / 60.0f);
        std::vector<std::string> names;
        for (const engine::Object* runner : session->world().find("partcipants")->children())
            names.push_back(runner->name());
        return names;
    }

    std::unique_ptr<race_app::GameSession> session;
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

TEST_F(BotGame, ARepeatedRoundRacesTheFirstRoundsRunnersUnderTheirNamesLessTheOneEliminated) {
    int repeats = 0;
    for (std::uint64_t seed = 1; seed <= 12 && repeats < 4; ++seed) {
        SCOPED_TRACE(seed);
        std::filesystem::remove(settingsFile);
        start(seed);
        const std::vector<std::string> first = fieldNames();
        const auto played = playOn(seed, 1);
        ASSERT_EQ(played.size(), 1u);
        if (played[0].outcome != "won") continue;  // a loss starts the level afresh
        ASSERT_TRUE(played[0].eliminated);
        const auto out = static_cast<std::size_t>(played[0].eliminated->index);
        ASSERT_LT(out, first.size());
        EXPECT_EQ(played[0].eliminated->name, first[out]);
        std::vector<std::string> expected = first;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(out));
        EXPECT_EQ(fieldNames(), expected);
        ++repeats;
    }
    EXPECT_GE(repeats, 2);
}

TEST_F(BotGame, EveryLevelWithAWonRoundIsCountedOnceUnderItsNumberAndTheDifficulty) {
    int stored = 0;
    const auto rounds = play(2, 12, stored);
    std::set<int> levelsWon;
    int wins = 0;
    for (const auto& round : rounds) {
        if (round.outcome != "won") continue;
        levelsWon.insert(round.level);
        ++wins;
    }
    ASSERT_GE(levelsWon.size(), 2u) << "the bot should get past level 1 in twelve rounds";
    engine::SettingsStore& store = session->settings();
    // Levels past the one level scene play on it, under their own numbers.
    for (const int level : levelsWon) EXPECT_EQ(store.getInt(std::to_string(level) + "Normal", 0), 1) << level;
    EXPECT_FALSE(store.hasKey(std::to_string(stored + 1) + "Normal"));
    EXPECT_FALSE(store.hasKey("0"));
    EXPECT_FALSE(store.hasKey("0Normal"));
    EXPECT_EQ(store.getInt("LevelsPlayed", 0), static_cast<int>(levelsWon.size()));
    // A session for every won round from the statistics, and one for the next
    // press that follows it.
    EXPECT_EQ(store.getInt("SessionsPlayed", 0), 2 * wins);
}

}  // namespace
}  // namespace race
