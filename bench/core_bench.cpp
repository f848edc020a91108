// One frame of the engine with many behaviours, and the cost of resuming
// many waiting sequences.
//
//   build/native/bench/core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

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

/// Waits a frame, again and again.
class Waiter : public engine::Component {
public:
    engine::Sequence loop() {
        for (;;) co_await engine::waitSeconds(0.0);
    }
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

void ResumeWaitingSequences(benchmark::State& state) {
    engine::TypeRegistry registry;
    engine::World world(registry);
    const auto count = static_cast<int>(state.range(0));
    auto& waiter = world.createObject("w").addComponent<Waiter>();
    for (int i = 0; i < count; ++i) waiter.startSequence(waiter.loop());
    world.step(0.0f);
    for (auto _ : state) world.step(0.01f);  // every sequence resumes once a frame
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ResumeWaitingSequences)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
