// Course followers: one frame of 200 runners following a curved course.
//
//   build/native/bench/follower_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"

namespace {

void FollowersOneFrame(benchmark::State& state) {
    engine::TypeRegistry registry;
    engine::World world(registry);
    auto& course = world.createObject("course").addComponent<engine::SplineCourse>();
    // The 50 points lie 8 units apart along z, from 0 to 392, while x swings up to 10 units either
    // side.
    for (int i = 0; i < 50; ++i)
        course.points.push_back({10.0f * std::sin(0.3f * static_cast<float>(i)), 0.0f,
                                 8.0f * static_cast<float>(i)});
    course.rebuild();
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto& f = world.createObject("r" + std::to_string(i)).addComponent<engine::SplineFollower>();
        f.course = &course;
        f.followSpeed = 0.01f;  // stays on the course for the whole run
        // The cast keeps the division from truncating to 0 for every follower. With 200 of them,
        // number 50 starts at 0.25 and the last at 0.995, so no start reaches 1.
        f.startPosition = static_cast<double>(i) / count;
        f.motionOffset = {0.5f, 1.0f};
    }
    // A zero-length step runs the first frame before timing begins.
    world.step(0.0f);
    for (auto _ : state) world.step(1.0f / 60.0f);
    // One item is one follower in one frame.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(FollowersOneFrame)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
