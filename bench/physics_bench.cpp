// Cost of one physics step and of ray queries on a race-track-like scene: static obstacles
// of all three shapes on a long floor, dynamic runner capsules pushed forward every step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace engine::physics;

constexpr float kDt = 0.02f;
constexpr float kTrackWidth = 20.0f;

struct Track {
    PhysicsWorld world;
    std::vector<BodyId> runners;
    float length = 0.0f;
};

/// The track grows with the shape count so that density, and so contacts per shape, stay put.
void buildTrack(Track& track, int dynamicCount, int staticCount) {
    std::mt19937 rng(42);
    track.length = 0.25f * static_cast<float>(dynamicCount + staticCount);
    std::uniform_real_distribution<float> across(-0.5f * kTrackWidth, 0.5f * kTrackWidth);
    std::uniform_real_distribution<float> along(0.0f, track.length);
    std::uniform_real_distribution<float> size(0.2f, 1.0f);

    ShapeDef floor = ShapeDef::box({0.5f * kTrackWidth, 0.5f, 0.5f * track.length + 1.0f});
    floor.position = {0.0f, -0.5f, 0.5f * track.length};
    (void)track.world.createStaticShape(floor);
    for (int i = 1; i < staticCount; ++i) {
        ShapeDef def;
        switch (i % 3) {
            case 0:
                def = ShapeDef::box({size(rng), size(rng), size(rng)});
                break;
            case 1:
                def = ShapeDef::sphere(size(rng));
                break;
            default:
                def = ShapeDef::capsule(0.3f, size(rng));
                break;
        }
        def.position = {across(rng), 0.5f, along(rng)};
        def.isTrigger = i % 10 == 0;
        (void)track.world.createStaticShape(def);
    }
    for (int i = 0; i < dynamicCount; ++i) {
        BodyDef def;
        def.position = {across(rng), 1.0f, along(rng)};
        def.mass = 70.0f;
        def.freezeRotation = glm::bvec3(true);
        const BodyId body = track.world.createBody(def);
        (void)track.world.createShape(body, ShapeDef::capsule(0.35f, 0.55f));
        track.runners.push_back(body);
    }
    for (int i = 0; i < 50; ++i) track.world.step(kDt);  // settle onto the floor
}

/// What the game does to its runners each step: shove them towards run speed with a little
/// sideways jostle, and send the ones past the finish back to the start.
void driveRunners(Track& track, std::mt19937& rng) {
    std::uniform_real_distribution<float> sideways(-0.2f, 0.2f);
    for (const BodyId runner : track.runners) {
        const glm::vec3 p = track.world.position(runner);
        if (p.z > track.length || p.y < -1.0f)
            (void)track.world.setPosition(runner, {p.x, 1.0f, 0.0f});
        const float deltaV = std::clamp(6.0f - track.world.velocity(runner).z, 0.0f, 0.5f);
        (void)track.world.applyImpulse(runner, 70.0f * glm::vec3(sideways(rng), 0.0f, deltaV));
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    Track track;
    buildTrack(track, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::mt19937 rng(7);
    double contacts = 0.0;
    for (auto _ : state) {
        driveRunners(track, rng);  // a few hundred nanoseconds per 50 runners
        track.world.step(kDt);
        contacts += static_cast<double>(track.world.contactCount());
    }
    state.counters["shapes"] = static_cast<double>(track.world.shapeCount());
    state.counters["contacts"] = contacts / static_cast<double>(state.iterations());
    // The step's time per dynamic body (the driving included, as the game does it).
    state.counters["per_body"] = benchmark::Counter(
        static_cast<double>(track.runners.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"dynamic", "static"})
    ->Args({50, 500})
    ->Args({60, 500})
    ->Args({500, 500})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMicrosecond);

// The same steps for a fixed count: each repetition then plays the very same race from the
// start, so contact counts (and callgrind's instruction counts) do not shift with how fast the
// code is, and before/after figures compare the same work.
BENCHMARK(BM_PhysicsStep)
    ->Name("BM_PhysicsStepFixed")
    ->ArgNames({"dynamic", "static"})
    ->Args({50, 500})
    ->Args({60, 500})
    ->Args({500, 500})
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

/// A runner's look-ahead ray (4 m) from inside its own capsule, or an unlimited one.
void BM_PhysicsRaycast(benchmark::State& state) {
    Track track;
    buildTrack(track, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const float maxDistance = state.range(2) != 0 ? std::numeric_limits<float>::infinity() : 4.0f;
    std::size_t next = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const BodyId runner = track.runners[next++ % track.runners.size()];
        const auto hit =
            track.world.raycast(track.world.position(runner), {0.0f, 0.0f, 1.0f}, maxDistance);
        hits += hit.has_value() ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsRaycast)
    ->ArgNames({"dynamic", "static", "unlimited"})
    ->Args({50, 500, 0})
    ->Args({2000, 2000, 0})
    ->Args({2000, 2000, 1})
    ->Unit(benchmark::kMicrosecond);

/// The first ray after bodies moved also rebuilds the moving shapes' ray tree.
void BM_PhysicsRaycastAfterMove(benchmark::State& state) {
    Track track;
    buildTrack(track, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const BodyId runner = track.runners.front();
    const glm::vec3 start = track.world.position(runner);
    float wobble = 0.0f;
    for (auto _ : state) {
        wobble = wobble > 0.5f ? 0.0f : wobble + 0.01f;
        (void)track.world.setPosition(runner, start + glm::vec3(wobble, 0.0f, 0.0f));
        benchmark::DoNotOptimize(track.world.raycast(start, {0.0f, 0.0f, 1.0f}, 4.0f));
    }
}
BENCHMARK(BM_PhysicsRaycastAfterMove)
    ->ArgNames({"dynamic", "static"})
    ->Args({50, 500})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMicrosecond);

/// The game's pattern: after each step every runner looks 3 m ahead, past its own body; the
/// first of these rays brings the moving shapes' tree up to date (runners passing each other
/// make it build again rather than refit). Only the rays are timed.
void BM_PhysicsLookAheadAfterStep(benchmark::State& state) {
    Track track;
    buildTrack(track, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::mt19937 rng(7);
    std::size_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        driveRunners(track, rng);
        track.world.step(kDt);
        state.ResumeTiming();
        for (const BodyId runner : track.runners) {
            const auto hit = track.world.raycast(track.world.position(runner), {0.0f, 0.0f, 1.0f},
                                                 3.0f, RayFilter{runner});
            hits += hit.has_value() ? 1 : 0;
            benchmark::DoNotOptimize(hit);
        }
    }
    const double rays = static_cast<double>(state.iterations() * track.runners.size());
    state.counters["hitRate"] = static_cast<double>(hits) / rays;
    state.counters["per_ray"] = benchmark::Counter(
        static_cast<double>(track.runners.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsLookAheadAfterStep)
    ->ArgNames({"dynamic", "static"})
    ->Args({50, 500})
    ->Args({500, 500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
