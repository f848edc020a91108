#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectAt.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"
#include "race/gamemanager.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";
constexpr float kFrame = 1.0f / 60.0f;

/// The start of a shipped level, frame by frame at 60 frames a second: what
/// the player sees of the countdown and whether the runners may move yet.
class StartSignal : public ::testing::Test {
protected:
    StartSignal() : session({}) { gamemanager::resetRoundState(); }

    void open() {
        ASSERT_FALSE(session.loadGameData(kLevels));
        engine::SceneCatalog catalog;
        catalog.add("Boot", kLevels + "/boot.json");
        catalog.add("Level1", kLevels + "/level1.json");
        catalog.setPrefabFolder(kLevels + "/prefabs");
        session.world().setCatalog(catalog);
        const auto error = session.world().openScene(1);
        ASSERT_FALSE(error) << *error;
        session.world().step(kFrame);
    }

    /// The text of every countdown image and HUD sign on screen, joined.
    std::string shownSigns() {
        std::string shown;
        for (const char* path : {"Canvas/Countdown/Three", "Canvas/Countdown/Two", "Canvas/Countdown/One",
                                 "Canvas/UIPanel/Go"}) {
            engine::Object& sign = test::objectAt(session.world(), path);
            if (sign.activeInHierarchy()) shown += sign.getComponent<engine::Text>()->getText();
        }
        return shown;
    }

    race_app::GameSession session;
    engine::LogCapture log;
};

struct Moment {
    std::string signs;
    bool racing = false;
    friend bool operator==(const Moment&, const Moment&) = default;
};

TEST_F(StartSignal, TheCountdownCountsThreeTwoOneAndGoShowsWhenTheRunnersMayMove) {
    open();
    gamemanager::Instance->StartGameMethod();
    // Each change of what is shown, with the frame it came at.
    std::vector<std::pair<int, Moment>> changes;
    Moment last{"?", false};
    for (int frame = 0; frame < 6 * 60; ++frame) {
        const Moment now{shownSigns(), gamemanager::Instance->gameStart};
        if (!(now == last)) changes.emplace_back(frame, now);
        last = now;
        session.world().step(kFrame);
    }
    ASSERT_EQ(changes.size(), 6u);
    const std::vector<Moment> expected{{"3", false}, {"2", false}, {"1", false},
                                       {"", false},  {"GO!", true}, {"", true}};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(changes[i].second, expected[i]) << i;
    // A second an image; then the camera's glide to the race view is short,
    // and "GO!" comes the moment the race starts.
    EXPECT_NEAR(changes[1].first - changes[0].first, 60, 1);
    EXPECT_NEAR(changes[2].first - changes[1].first, 60, 1);
    EXPECT_LE(changes[4].first - changes[3].first, 18) << "the glide takes more than 0.3 s";
    EXPECT_GT(changes[5].first - changes[4].first, 30) << "GO! should stay long enough to be read";
    EXPECT_TRUE(log.contains("GO!"));
}

}  // namespace
}  // namespace race
