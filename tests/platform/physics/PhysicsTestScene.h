#pragma once

#include "platform/physics/PhysicsWorld.h"

// Scene pieces shared by the physics tests: the game's fixed step, a floor whose top is
// y = 0, and a runner capsule (1.8 m tall, origin at its centre) with rotation frozen.
namespace engine::physics::test {

inline constexpr float kDt = 0.02f;
inline constexpr float kRunnerRadius = 0.35f;
inline constexpr float kRunnerHalfHeight = 0.55f;
inline constexpr float kRunnerStandY = kRunnerRadius + kRunnerHalfHeight;

inline ShapeId addFloor(PhysicsWorld& world) {
    ShapeDef floor = ShapeDef::box({50.0f, 0.5f, 50.0f});
    floor.position = {0.0f, -0.5f, 0.0f};
    return world.createStaticShape(floor);
}

struct Runner {
    BodyId body;
    ShapeId shape;
};

inline Runner addRunner(PhysicsWorld& world, const glm::vec3& position) {
    BodyDef def;
    def.position = position;
    def.mass = 70.0f;
    def.freezeRotation = glm::bvec3(true);
    const BodyId body = world.createBody(def);
    return {body, world.createShape(body, ShapeDef::capsule(kRunnerRadius, kRunnerHalfHeight))};
}

inline BodyId addBody(PhysicsWorld& world, const glm::vec3& position,
                      BodyType type = BodyType::Dynamic, bool useGravity = true) {
    BodyDef def;
    def.type = type;
    def.position = position;
    def.useGravity = useGravity;
    return world.createBody(def);
}

inline void run(PhysicsWorld& world, int steps) {
    for (int i = 0; i < steps; ++i) world.step(kDt);
}

}  // namespace engine::physics::test
