#include <gtest/gtest.h>

#include <string>

#include "ObjectAt.h"
#include "apps/sim/session/GameSession.h"
#include "obstacles/laser.h"
#include "platform/core/World.h"
#include "platform/spline/SplineFollower.h"
#include "race/gamemanager.h"
#include "race/playerScript.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

/// Level 2's last laser, held still across the course: the player running
/// through it in the middle lane is knocked back only when the beam stands in
/// that lane (the gate's posts sit either side of the course line).
TEST(LevelTwo, TheLaserGateKnocksBackOnlyARunnerItsBeamMeets) {
    for (const float beamX : {4.0f, 0.0f}) {  // from the course line
        SCOPED_TRACE(beamX);
        gamemanager::resetRoundState();
        race_app::GameSession session({});
        ASSERT_FALSE(session.open(kLevels, 2));
        engine::World& world = session.world();
        world.step(0.02f);
        engine::Object& beam = test::objectAt(world, "Laser2/2");
        beam.getComponent<obstacles::laser>()->setEnabled(false);
        const float line = test::objectAt(world, "Laser2").position().x;
        beam.setPosition({line + beamX, beam.position().y, beam.position().z});

        engine::Object& player = test::objectAt(world, "partcipants/Player");
        auto& follower = *player.getComponent<engine::SplineFollower>();
        const double gate = follower.course->path()->nearest(beam.position());
        follower.setPosition(gate - 4.0 / follower.course->length());
        gamemanager::Instance->gameStart = true;
        gamemanager::Instance->dontmove = false;
        world.input().push({engine::TouchEvent::Kind::Down});
        bool knocked = false;
        for (int frame = 0; frame < 50; ++frame) {
            world.step(0.02f);
            knocked = knocked || player.getComponent<playerScript>()->hit;
        }
        EXPECT_EQ(knocked, beamX == 0.0f);
        if (beamX != 0.0f) {
            EXPECT_GT(follower.position(), gate);
        }
    }
}

}  // namespace
}  // namespace race
