#include "platform/physics/BroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

namespace engine::physics {
namespace {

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
    EXPECT_TRUE(sweep(broadPhase, {}, reported).empty());
    EXPECT_EQ(sweep(broadPhase, {{shared, 9}}, reported), (PairSet{{0, 9}, {1, 9}, {2, 9}}));
}

}  // namespace
}  // namespace engine::physics
