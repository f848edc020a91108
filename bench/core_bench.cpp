// One frame of the engine with many behaviours, the cost of calling frame
// ticks next to a hand-written loop doing the same work, and the cost of
// resuming waiting sequences by the kind of their wait.
//
//   build/native/bench/core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace {

/// A behaviour with a frame, late and physics tick doing a little work.
class Ticker : public engine::Component {
public:
    void onFrame() override { position += velocity * deltaTime(); }
    void onLateFrame() override { object().setLocalPosition(position); }
    void onPhysicsTick() override { velocity.y -= 9.81f * deltaTime(); }
    glm::vec3 position{0.0f};
    glm::vec3 velocity{1.0f, 0.0f, 0.0f};
};

void OneFrameWithBehaviours(benchmark::State& state) {
    engine::TypeRegistry registry;
    engine::World world(registry);
    const auto count = static_cast<int>(state.range(0));
    engine::Object& root = world.createObject("root");
    for (int i = 0; i < count; ++i)
        world.createObject("b" + std::to_string(i), &root).addComponent<Ticker>();
    world.step(0.0f);
    for (auto _ : state) world.step(0.02f);  // exactly one physics tick a frame
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(OneFrameWithBehaviours)->Arg(1000)->Arg(10000);

/// A behaviour with a frame tick only.
class Mover final : public engine::Component {
public:
    void onFrame() override { advance(deltaTime()); }
    void advance(float dt) { position += velocity * dt; }
    glm::vec3 position{0.0f};
    glm::vec3 velocity{1.0f, 0.0f, 0.0f};
};

// The world's frame-tick dispatch against the anchor: a plain loop over the
// same behaviours doing the same work, timed in the same run. "per_behaviour"
// is the frame's time per behaviour, "anchor_per_behaviour" the loop's.
void FrameTickDispatch(benchmark::State& state) {
    engine::TypeRegistry registry;
    engine::World world(registry);
    const auto count = static_cast<int>(state.range(0));
    std::vector<Mover*> movers;
    for (int i = 0; i < count; ++i)
        movers.push_back(&world.createObject("m" + std::to_string(i)).addComponent<Mover>());
    world.step(0.0f);
    const float dt = 0.01f;  // no physics tick falls in the measured frames
    world.time().fixedDeltaTime = 1e9f;
    double anchorSeconds = 0.0;
    for (auto _ : state) {
        world.step(dt);
        state.PauseTiming();
        const auto begin = std::chrono::steady_clock::now();
        for (Mover* m : movers) m->advance(dt);
        benchmark::ClobberMemory();
        anchorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.ResumeTiming();
    }
    const double calls = static_cast<double>(state.iterations()) * count;
    state.counters["per_behaviour"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["anchor_per_behaviour"] = anchorSeconds / calls;
}
BENCHMARK(FrameTickDispatch)->Arg(10000);

enum Kind : int { NextFrame, ZeroSeconds, EndOfFrame, PhysicsTick };

engine::WaitAwaiter waitOf(Kind kind) {
    switch (kind) {
        case NextFrame: return engine::waitNextFrame();
        case ZeroSeconds: return engine::waitSeconds(0.0);
        case EndOfFrame: return engine::waitEndOfFrame();
        case PhysicsTick: break;
    }
    return engine::waitPhysicsTick();
}

/// Waits, again and again, for one kind of wait.
class Waiter : public engine::Component {
public:
    engine::Sequence loop(Kind kind) {
        for (;;) co_await waitOf(kind);
    }
};

// Every sequence resumes once a frame (one physics tick a frame); the time
// per resume is "per_resume".
void ResumeWaitingSequences(benchmark::State& state) {
    engine::TypeRegistry registry;
    engine::World world(registry);
    const auto kind = static_cast<Kind>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    auto& waiter = world.createObject("w").addComponent<Waiter>();
    for (int i = 0; i < count; ++i) waiter.startSequence(waiter.loop(kind));
    world.step(0.0f);
    for (auto _ : state) world.step(world.time().fixedDeltaTime);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_resume"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ResumeWaitingSequences)
    ->ArgNames({"kind", "sequences"})
    ->Args({NextFrame, 10000})
    ->Args({ZeroSeconds, 10000})
    ->Args({EndOfFrame, 10000})
    ->Args({PhysicsTick, 10000});

}  // namespace

BENCHMARK_MAIN();
