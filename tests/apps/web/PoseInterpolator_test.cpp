#include "apps/web/PoseInterpolator.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace race_web {
namespace {

bool sameBits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Scene {
    engine::TypeRegistry registry;
    engine::World world{registry};
    engine::Object& runner = world.createObject("Runner");
    engine::Object& hand = world.createObject("Hand", &runner);
    engine::Object& post = world.createObject("Post");
};

TEST(PoseInterpolatorTest, APictureBetweenTwoStepsLeavesTheWorldAsItWas) {
    Scene scene;
    PoseInterpolator poses;
    scene.runner.setLocalPosition({0.0f, 0.0f, 0.1f});
    scene.post.setLocalPosition({5.0f, 0.0f, 0.0f});
    poses.capture(scene.world);
    // A step: the runner moves by a third of a unit, its hand and the post stay.
    const glm::vec3 after{0.0f, 0.0f, 0.1f + 1.0f / 3.0f};
    scene.runner.setLocalPosition(after);
    poses.capture(scene.world);

    glm::vec3 drawn{-1.0f};
    glm::vec3 handDrawn{-1.0f};
    poses.drawBlended(0.25, [&] {
        drawn = scene.runner.localPosition();
        handDrawn = scene.hand.position();
    });
    EXPECT_FLOAT_EQ(drawn.z, 0.1f + 0.25f / 3.0f);
    EXPECT_FLOAT_EQ(handDrawn.z, drawn.z) << "children go with their parent";
    EXPECT_TRUE(sameBits(scene.runner.localPosition(), after)) << "put back bit for bit";
    EXPECT_EQ(scene.post.localPosition().x, 5.0f);

    // A second picture before the next step (a fast display) blends again.
    poses.drawBlended(0.75, [&] { drawn = scene.runner.localPosition(); });
    EXPECT_FLOAT_EQ(drawn.z, 0.1f + 0.75f / 3.0f);
    EXPECT_TRUE(sameBits(scene.runner.localPosition(), after));
}

TEST(PoseInterpolatorTest, WhatChangedSinceTheStepOrAHierarchyChangeShowsAsItIs) {
    Scene scene;
    PoseInterpolator poses;
    poses.capture(scene.world);
    scene.runner.setLocalPosition({0.0f, 0.0f, 1.0f});
    poses.capture(scene.world);
    scene.runner.setLocalPosition({0.0f, 0.0f, 7.0f});  // written between frames: a teleport
    glm::vec3 drawn{-1.0f};
    poses.drawBlended(0.5, [&] { drawn = scene.runner.localPosition(); });
    EXPECT_EQ(drawn.z, 7.0f);

    // A re-parent between the two steps: the lists no longer pair up.
    poses.capture(scene.world);
    scene.post.setParent(&scene.runner);
    scene.runner.setLocalPosition({0.0f, 0.0f, 8.0f});
    poses.capture(scene.world);
    poses.drawBlended(0.5, [&] { drawn = scene.runner.localPosition(); });
    EXPECT_EQ(drawn.z, 8.0f);
}

}  // namespace
}  // namespace race_web
