// Waypoint paths: sampling a path of many curve nodes, and one physics tick
// of many objects following their paths. Links game_paths.
//
//   build/native/bench/paths_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "paths/CarPath.h"
#include "paths/NodeScript.h"
#include "paths/PathsTypes.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace {

/// A path on a circle of nodes, every `curveEvery`-th of them a curve node
/// whose ends are derived as the editor's preview would.
paths::CarPath& makePath(engine::World& world, const std::string& name, int nodes, int curveEvery,
                         glm::vec3 centre) {
    engine::Object& car = world.createObject(name);
    car.setPosition(centre + glm::vec3(20, 0, 0));
    auto& path = car.addComponent<paths::CarPath>();
    engine::Object& holder = world.createObject(name + " nodes");
    path.NodeParent = &holder;
    for (int i = 0; i < nodes; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(nodes);
        engine::Object& node = world.createObject("Node", &holder);
        node.setPosition(centre + glm::vec3(20 * std::cos(angle), 0, 20 * std::sin(angle)));
        auto& script = node.addComponent<paths::NodeScript>();
        script.Car = &car;
        script.CurvePoint = curveEvery > 0 && i % curveEvery == 0;
        path.Nodes.emplace_back(&node);
    }
    for (int i = 0; i < nodes; ++i) {
        auto* script = path.Nodes[static_cast<std::size_t>(i)]->getComponent<paths::NodeScript>();
        const glm::vec3 p = script->object().position();
        const glm::vec3 before = path.Nodes[static_cast<std::size_t>((i + nodes - 1) % nodes)]->position();
        const glm::vec3 after = path.Nodes[static_cast<std::size_t>((i + 1) % nodes)]->position();
        script->CurveStartPoint = p + glm::normalize(before - p) * script->EntryDistance;
        script->CurveEndPoint = p + glm::normalize(after - p) * script->ExitDistance;
    }
    return path;
}

void SampleCurvePath(benchmark::State& state) {
    engine::TypeRegistry registry;
    paths::registerPathsTypes(registry);
    engine::World world(registry);
    world.setPlaying(false);  // no ticks: only the recalculation is measured
    const auto nodes = static_cast<int>(state.range(0));
    paths::CarPath& path = makePath(world, "car", nodes, 1, glm::vec3(0));
    world.editorRefresh();
    for (auto _ : state) {
        path.RecalculatePath();
        benchmark::DoNotOptimize(path.points.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(path.points.size()));
}
BENCHMARK(SampleCurvePath)->Arg(50)->Arg(100);

void PhysicsTickOfFollowers(benchmark::State& state) {
    engine::TypeRegistry registry;
    paths::registerPathsTypes(registry);
    engine::World world(registry);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        // Eight nodes, every other one a curve: 404 points a path.
        makePath(world, "car" + std::to_string(i), 8, 2, glm::vec3(60 * (i % 20), 0, 60 * (i / 20)));
    }
    world.step(0.02f);
    for (auto _ : state) world.step(0.02f);  // exactly one physics tick a frame
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(PhysicsTickOfFollowers)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
