#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/sim/session/GameSession.h"
#include "platform/ui/Slider.h"
#include "race/SliderScript.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race {
namespace {

/// The HUD's ranking of five meters whose values are set directly (meters
/// without a runner keep the value they are given).
class Ranking : public ::testing::Test {
protected:
    Ranking() : session({}) {
        gamemanager::resetRoundState();
        manager = &world().createObject("GameManager").addComponent<gamemanager>();
        engine::Object& meters = world().createObject("Meters");
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            engine::Object& meter = world().createObject(name, &meters);
            sliders.push_back(&meter.addComponent<engine::Slider>());
            meter.addComponent<SliderScript>();
        }
        hud = &world().createObject("Canvas").addComponent<canvasmanager>();
        hud->distanceMeter = &meters;
        world().step(0.02f);
        manager->gameStart = true;
    }

    engine::World& world() { return session.world(); }

    /// Gives meters A..E these values, lets the HUD rank them once and
    /// returns the ranking's names, first to last.
    std::string rankWith(const std::vector<float>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) sliders[i]->setValue(values[i]);
        world().step(0.02f);
        std::string order;
        for (const auto& meter : hud->sliders) order += meter->object().name();
        return order;
    }

    race_app::GameSession session;
    gamemanager* manager = nullptr;
    canvasmanager* hud = nullptr;
    std::vector<engine::Slider*> sliders;
};

// Frame after frame, as runners overtake: highest first, and meters with equal
// values in the order of the frame before (not the scene's).
TEST_F(Ranking, HighestFirstWithTiesInTheLastFramesOrder) {
    const std::vector<std::pair<std::vector<float>, std::string>> frames{
        {{10, 20, 20, 5, 30}, "EBCAD"},  // B and C tie: scene order
        {{10, 20, 20, 5, 30}, "EBCAD"},  // nothing moved
        {{10, 20, 25, 30, 30}, "EDCBA"},  // C passes B, D catches E from behind it
        {{7, 7, 7, 7, 7}, "EDCBA"},      // all level: the order stays
        {{50, 40, 30, 20, 10}, "ABCDE"},  // the field turned round
        {{50, 40, 30, 20, 60}, "EABCD"},  // the last to the front
        {{0, 40, 30, 20, 60}, "EBCDA"},   // the second to the back
    };
    for (const auto& [values, expected] : frames) EXPECT_EQ(rankWith(values), expected);
}

}  // namespace
}  // namespace race
