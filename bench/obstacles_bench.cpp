// Cost of one frame of a course lined with moving obstacles: half of them
// shuttling "enemy" blocks, half lasers casting one ray each per frame, with a
// few runner bodies on the floor.
//
//   build/native/bench/obstacles_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "apps/sim/session/GameTypes.h"
#include "obstacles/laser.h"
#include "obstacles/stickObs.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/LineRenderer.h"

namespace {

// The types are registered on the first call and shared by all later runs, so no run repeats the
// registration.
const engine::TypeRegistry& registry() {
    static const engine::TypeRegistry types = [] {
        engine::TypeRegistry r;
        race_app::registerGameTypes(r);
        return r;
    }();
    return types;
}

/// Markers 8 units apart across the course, one obstacle every 2 units along it.
void addObstacle(engine::World& world, int i) {
    const float z = 2.0f * static_cast<float>(i);
    engine::Object& left = world.createObject("Left");
    left.setPosition({-4, 1, z});
    engine::Object& right = world.createObject("Right");
    right.setPosition({4, 1, z});
    engine::Object& o = world.createObject(std::to_string(i + 1));
    // Starting x cycles from -4 to 3, between the markers at -4 and 4, so neighbours start out of
    // line: obstacle 10 gets 10 % 8 - 4 = -2.
    o.setPosition({static_cast<float>(i % 8) - 4.0f, 1, z});
    o.setTag("enemy");
    auto& box = o.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    // Even indices become shuttling blocks and return here; only odd ones go on to the laser
    // set-up and the resized box.
    if (i % 2 == 0) {
        auto& stick = o.addComponent<obstacles::stickObs>();
        stick.startPos = &left;
        stick.lastPos = &right;
        return;
    }
    box.size = {0.3f, 3.0f, 0.6f};
    engine::Object& ray = world.createObject("RayPos", &o);
    // The ray starts 2 units above the obstacle's centre, at y = 3, and points down at the floor,
    // whose top is y = 0.
    ray.setPosition(o.position() + glm::vec3(0, 2, 0));
    o.addComponent<engine::LineRenderer>().points.resize(2);
    auto& beam = o.addComponent<obstacles::laser>();
    beam.rayPos = &ray;
    beam.startPos = &left;
    beam.LastPos = &right;
    beam.directions = obstacles::laser::Directions::Down;
}

void BM_ObstacleCourseFrame(benchmark::State& state) {
    engine::World world(registry());
    // Declared after the world, so it is destroyed first, while the world it was given still
    // exists.
    engine::PhysicsSystem physics(world);
    const int count = static_cast<int>(state.range(0));
    engine::Object& floor = world.createObject("Floor");
    floor.setPosition({0, -0.5f, static_cast<float>(count)});
    // The floor reaches 2 units past z = 0 and z = 2 * count: for 10 obstacles it spans -2 to 22,
    // and they stand at 0 to 18.
    floor.addComponent<engine::BoxCollider>().size = {12, 1, 2.0f * static_cast<float>(count) + 4};
    for (int i = 0; i < count; ++i) addObstacle(world, i);
    for (int r = 0; r < 6; ++r) {
        engine::Object& runner = world.createObject("Runner");
        // Runners are spread by a third of count: for 10 obstacles z runs from 0 to about 16.7,
        // still over the floor.
        runner.setPosition({static_cast<float>(r) - 3.0f, 1, static_cast<float>(r * count) / 3.0f});
        runner.addComponent<engine::RigidBody>().freezeRotation = true;
        runner.addComponent<engine::CapsuleCollider>();
    }
    for (int i = 0; i < 10; ++i) world.step(1.0f / 60.0f);  // past the first frame's set-up
    for (auto _ : state) world.step(1.0f / 60.0f);
    // Halving rounds down, which matches the odd indices: 10 obstacles hold 5 lasers.
    state.SetLabel(std::to_string(count / 2) + " lasers");
}
BENCHMARK(BM_ObstacleCourseFrame)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
