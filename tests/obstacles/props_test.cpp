/*
 * Checks three props by running them for a known time: a belt that scrolls its texture, an arm
 * that turns and a referee that looks at a marker. Each test adds the component to a bare object,
 * steps the world and reads the material or the facing direction.
 */
#include <gtest/gtest.h>

#include "obstacles/punch.h"
#include "obstacles/refree.h"
#include "obstacles/threadmill.h"
#include "platform/core/Object.h"
#include "platform/render/MeshRenderer.h"
#include "race/gamemanager.h"
#include "tests/obstacles/ObstacleWorld.h"

namespace obstacles::test {
namespace {

using Props = ObstacleWorld;

TEST_F(Props, TreadmillScrollsItsOwnMaterialByAFifthOfAUnitPerSecond) {
    materials.add(std::make_shared<engine::Material>("Belt"));
    engine::Object& belt = object("Belt");
    auto& renderer = belt.addComponent<engine::MeshRenderer>();
    renderer.materialName = "Belt";
    belt.addComponent<threadmill>();
    // At 0.2 units per second, 5 s move the y offset by a whole unit to -1, while x holds at 0.24.
    frames(250);  // 5 s
    EXPECT_NEAR(renderer.material().textureOffset().x, 0.24f, 1e-6f);
    EXPECT_NEAR(renderer.material().textureOffset().y, -1.0f, 1e-4f);
    EXPECT_EQ(materials.find("Belt")->textureOffset(), glm::vec2(0.0f));  // the asset is untouched
}

TEST_F(Props, PunchTurnsAQuarterTurnInAboutSixtyFourHundredths) {
    engine::Object& arm = object("5");
    arm.addComponent<punch>();
    // 89.6 degrees in 0.64 s is 140 degrees per second, or 2.8 a frame.
    frames(32);  // 0.64 s: 89.6 degrees
    const float angle = glm::degrees(std::acos(glm::dot(arm.forward(), glm::vec3(-1, 0, 0))));
    EXPECT_LT(angle, 1.0f);
    EXPECT_NEAR(arm.forward().y, 0.0f, 1e-5f);
}

TEST_F(Props, RefereeFacesPlayerPosWhereverItGoes) {
    engine::Object& referee = object("Referee", {0, 0, 0});
    referee.addComponent<refree>();
    frames(2);  // without a session it stands as it is
    EXPECT_EQ(referee.rotation(), glm::quat(1, 0, 0, 0));

    engine::Object& target = object("PlayerMarker", {10, 0, 0});
    // The session appears after the referee has already run, so the referee must look for it again
    // later.
    auto& session = object("GameManager").addComponent<race::gamemanager>();
    session.playerPos = &target;
    frames(1);
    EXPECT_NEAR(glm::distance(referee.forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    target.setPosition({0, 0, -10});
    frames(1);
    EXPECT_NEAR(glm::distance(referee.forward(), glm::vec3(0, 0, -1)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace obstacles::test
