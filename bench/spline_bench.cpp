// Course queries a race frame makes per runner: position() and frame() on a
// 50-point course, at scattered course positions so the table search is not
// served by one hot cache line.
#include <cmath>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/spline/SplinePath.h"

namespace {

// Times four spline operations on one fixed 50-point course with Google Benchmark. The three query
// benchmarks build the course and a table of positions before their loops, so the timed part holds
// little beyond the query, while BM_Create puts the construction itself inside the loop.
engine::SplinePath fiftyPointCourse() {
    std::vector<glm::vec3> points;
    for (int i = 0; i < 50; ++i) {
        const float z = 8.0f * static_cast<float>(i);
        const float jog = (i % 3 == 0) ? 2.0f : 0.0f;  // uneven bends; the sines climb
        points.emplace_back(12.0f * std::sin(0.3f * static_cast<float>(i)) + jog,
                            3.0f * std::sin(0.11f * static_cast<float>(i)), z);
    }
    return *engine::SplinePath::create(points);
}

// A generator with a fixed seed, so each run visits the same positions. Dropping the low 8 bits of
// a 32-bit state leaves 24, and dividing by 2^24 gives values from 0 up to but not including 1.
std::vector<double> scatteredPositions() {
    std::vector<double> ts(1024);
    unsigned state = 12345u;
    for (double& t : ts) {
        state = state * 1664525u + 1013904223u;
        t = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    }
    return ts;
}

void BM_Position(benchmark::State& state) {
    const engine::SplinePath path = fiftyPointCourse();
    const std::vector<double> ts = scatteredPositions();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 1023 back to 0; it equals a modulo because the table size
        // is a power of two.
        benchmark::DoNotOptimize(path.position(ts[i++ & 1023u]));
    }
}
BENCHMARK(BM_Position);

void BM_Frame(benchmark::State& state) {
    const engine::SplinePath path = fiftyPointCourse();
    const std::vector<double> ts = scatteredPositions();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path.frame(ts[i++ & 1023u]));
    }
}
BENCHMARK(BM_Frame);

void BM_Nearest(benchmark::State& state) {
    const engine::SplinePath path = fiftyPointCourse();
    const std::vector<double> ts = scatteredPositions();
    std::size_t i = 0;
    for (auto _ : state) {
        const double t = ts[i++ & 1023u];
        // The query point lies off the curve, so the figure includes offsetPosition() as well as
        // nearest().
        benchmark::DoNotOptimize(path.nearest(path.offsetPosition(t, {1.0f, 0.5f})));
    }
}
BENCHMARK(BM_Nearest);

void BM_Create(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(fiftyPointCourse());
    }
}
BENCHMARK(BM_Create);

}  // namespace

BENCHMARK_MAIN();
