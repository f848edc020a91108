/*
 * Gives obstacle tests a small world to build in and step by hand. A test places objects and
 * colliders through the helpers, adds the component it studies, then advances time in fixed steps
 * and reads the result. World, physics, materials and log belong to the fixture, so each test
 * starts with new ones, while the type registry is shared.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "apps/sim/session/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MaterialLibrary.h"

namespace obstacles::test {

/// A world with every game class registered, physics and a material library;
/// obstacles are built in code.
class ObstacleWorld : public ::testing::Test {
protected:
    // Members are built in declaration order, so world exists before physics takes it.
    ObstacleWorld() : world(registry()), physics(world) {
        world.setService<engine::MaterialLibrary>(&materials);
    }

    static const engine::TypeRegistry& registry() {
        static const engine::TypeRegistry types = [] {
            engine::TypeRegistry r;
            race_app::registerGameTypes(r);
            return r;
        }();
        return types;
    }

    engine::Object& object(const std::string& name, glm::vec3 at = glm::vec3(0.0f),
                           engine::Object* parent = nullptr) {
        engine::Object& o = world.createObject(name, parent);
        o.setPosition(at);
        return o;
    }

    /// A static box collider of `size` at `at`.
    engine::Object& box(const std::string& name, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f)) {
        engine::Object& o = object(name, at);
        o.addComponent<engine::BoxCollider>().size = size;
        return o;
    }

    // The default step is 0.02 s, so 50 frames make one second of game time.
    void frames(int count, float dt = 0.02f) {
        for (int i = 0; i < count; ++i) world.step(dt);
    }

    engine::World world;
    engine::PhysicsSystem physics;
    engine::MaterialLibrary materials;
    engine::LogCapture log;
};

}  // namespace obstacles::test
