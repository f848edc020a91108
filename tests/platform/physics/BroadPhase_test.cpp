/*
 * Compares the broad phase with slower reference answers on random boxes from fixed seeds. Pair
 * finding is checked against a test of each candidate pair, with pairs normalised to smaller shape
 * first so that both sides compare as sets. The axis order, which keeps state between calls, is
 * checked against a fresh std::sort after each round of changes.
 */
#include "platform/physics/BroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace engine::physics {
namespace {

// Boxes are built from a centre and positive half sizes, so min stays below max. Centres spread
// unevenly: with a spread of 5 they lie within 5 on x, 1 on y and 15 on z. Shapes are numbered
// upwards from firstShape.
std::vector<BroadPhase::Proxy> randomProxies(std::mt19937& rng, int count, std::uint32_t firstShape,
                                             float spread) {
    std::uniform_real_distribution<float> place(-spread, spread);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    std::vector<BroadPhase::Proxy> proxies;
    for (int i = 0; i < count; ++i) {
        const glm::vec3 c(place(rng), place(rng) * 0.2f, place(rng) * 3.0f);
        const glm::vec3 h(size(rng), size(rng), size(rng));
        proxies.push_back({{c - h, c + h}, firstShape + static_cast<std::uint32_t>(i)});
    }
    return proxies;
}

using PairSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

// The reference answer. Starting j at i + 1 meets each moving pair once, and statics are compared
// with moving boxes but not with each other.
PairSet bruteForce(const std::vector<BroadPhase::Proxy>& statics,
                   const std::vector<BroadPhase::Proxy>& moving) {
    PairSet pairs;
    for (std::size_t i = 0; i < moving.size(); ++i) {
        for (std::size_t j = i + 1; j < moving.size(); ++j) {
            if (moving[i].box.overlaps(moving[j].box)) {
                pairs.insert(std::minmax(moving[i].shape, moving[j].shape));
            }
        }
        for (const auto& s : statics) {
            if (moving[i].box.overlaps(s.box)) pairs.insert(std::minmax(moving[i].shape, s.shape));
        }
    }
    return pairs;
}

// The set would hide duplicates, so the raw number of reported pairs is passed out separately for
// the caller to compare.
PairSet sweep(BroadPhase& broadPhase, std::vector<BroadPhase::Proxy> moving,
              std::size_t& reported) {
    std::vector<BroadPhase::Pair> out;
    broadPhase.findPairs(moving, out);
    reported = out.size();
    PairSet pairs;
    for (const auto& p : out) pairs.insert(std::minmax(p.moving, p.other));
    return pairs;
}

TEST(PhysicsBroadPhase, FindsExactlyTheOverlappingPairsOnce) {
    std::mt19937 rng(7);
    BroadPhase broadPhase;
    for (const float spread : {5.0f, 40.0f}) {
        const auto statics = randomProxies(rng, 300, 0, spread);
        broadPhase.setStatics(statics);
        for (int round = 0; round < 3; ++round) {
            // Moving shapes are numbered from 1000 and statics from 0 to 299, so a shape number
            // belongs to one box. The statics stay set for all three rounds, and the second spread
            // replaces them in the same object.
            const auto moving = randomProxies(rng, 200, 1000, spread);
            std::size_t reported = 0;
            const PairSet found = sweep(broadPhase, moving, reported);
            EXPECT_EQ(found, bruteForce(statics, moving));
            EXPECT_EQ(reported, found.size()) << "a pair was reported twice";
        }
    }
}

TEST(PhysicsBroadPhase, NeverPairsStaticsWithEachOther) {
    BroadPhase broadPhase;
    const Aabb shared{{-1, -1, -1}, {1, 1, 1}};
    broadPhase.setStatics({{shared, 0}, {shared, 1}, {shared, 2}});
    std::size_t reported = 0;
    // Three identical statics overlap fully, yet without a moving box there is nothing to report.
    EXPECT_TRUE(sweep(broadPhase, {}, reported).empty());
    EXPECT_EQ(sweep(broadPhase, {{shared, 9}}, reported), (PairSet{{0, 9}, {1, 9}, {2, 9}}));
}

/// The shapes in the order std::sort puts the proxies in by their lower bound on the axis.
std::vector<std::uint32_t> sortedShapes(std::vector<BroadPhase::Proxy> proxies, int axis) {
    // std::sort is not stable, so the order of equal bounds depends on the input order. The
    // proxies must therefore come in the same order as those given to AxisOrder.
    std::sort(proxies.begin(), proxies.end(), [axis](const auto& a, const auto& b) {
        return a.box.min[axis] < b.box.min[axis];
    });
    std::vector<std::uint32_t> shapes;
    for (const auto& p : proxies) shapes.push_back(p.shape);
    return shapes;
}

TEST(PhysicsBroadPhase, AxisOrderKeepsStdSortsOrderAsBoundsMove) {
    // Bounds on a coarse grid, so that many are equal (ties are where an order kept from the
    // last call could differ from std::sort's), moving a little or jumping past others, now
    // and then a NaN, a proxy more or fewer, or another axis.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grid(0, 40);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> fate(0, 999);  // most bounds keep still in a call
    std::vector<BroadPhase::Proxy> proxies;
    for (std::uint32_t i = 0; i < 200; ++i) {
        const glm::vec3 low(grid(rng), grid(rng), grid(rng));
        proxies.push_back({{low, low + 1.0f}, i});
    }
    // Lives across all the calls, since what it keeps from one call to the next is what is being
    // tested.
    BroadPhase::AxisOrder order;
    int axis = 2;
    for (int call = 0; call < 5000; ++call) {
        const int change = pick(rng);
        // Out of 100 calls, about two draw an axis, one drops the last proxy and one adds a proxy.
        // New shapes are numbered from 1000 up, clear of the first 200.
        if (change < 2) axis = pick(rng) % 3;
        if (change == 2) proxies.pop_back();
        if (change == 3) proxies.push_back({{}, static_cast<std::uint32_t>(1000 + call)});
        for (auto& p : proxies) {
            const int roll = fate(rng);
            // One of the three coordinates is picked, so many changes miss the axis being sorted.
            // With 200 proxies a call makes on average 0.6 jumps and 3.4 creeps. A creep is a
            // quarter of a grid step, so four in one direction bring a bound back onto the grid
            // and into new ties.
            float& bound = p.box.min[pick(rng) % 3];
            if (roll < 3) bound = static_cast<float>(grid(rng));       // jumps, maybe onto another
            else if (roll < 20) bound += (roll % 2 != 0 ? 0.25f : -0.25f);  // creeps
            else if (roll == 20) bound = std::nanf("");
            else if (roll == 21 && std::isnan(bound)) bound = 0.0f;
            else if (roll == 22 && bound == 0.0f) bound = -0.0f;  // equal to +0, not less
        }
        std::vector<std::uint32_t> shapes;
        // The sort yields positions in the proxies, which are mapped to shapes to compare with the
        // reference.
        for (const std::uint32_t at : order.sort(proxies, axis))
            shapes.push_back(proxies[at].shape);
        ASSERT_EQ(shapes, sortedShapes(proxies, axis)) << "call " << call;
    }
}

}  // namespace
}  // namespace engine::physics
