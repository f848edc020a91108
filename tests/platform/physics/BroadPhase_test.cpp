/*
 * Holds BroadPhase to a plain all-against-all search over random boxes. Statics are loaded once
 * with setStatics and then queried by findPairs with a fresh list of moving proxies each step, so
 * the tests reuse one instance to show that earlier calls do not leak into later answers. Shape
 * numbers are handed out in separate ranges or parities, which lets a test tell from a number
 * alone which group a shape came from.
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

// Centres are squeezed in y and stretched in z: a spread of 5 gives x within 5, y within 1 and z
// within 15 of the origin. Shapes are numbered upwards from firstShape, so callers must leave room
// between groups; 300 statics from 0 end at 299, well below moving shapes from 1000.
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

// The reference answer. Each moving box is tried against the later moving ones and against all
// statics, while two statics are never compared. Pairs are stored smaller number first, so (9, 0)
// and (0, 9) are one entry.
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

// The set would hide a pair given twice, so the length of the raw list goes out through `reported`
// for the caller to compare.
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
    // The narrow spread crowds the boxes and the wide one thins them out. The second setStatics
    // must replace the first set entirely, as the reference knows only the current one.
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

TEST(PhysicsBroadPhase, RestlessStaticsPairAsSortedStaticsWould) {
    // Scenery handed in each step gives the very pairs, in the very order, that it gives
    // among the sorted statics: with moving proxies only, never with another static.
    std::mt19937 rng(5);
    // Numbers 0 to 119 are statics, 500 to 529 restless and 1000 to 1149 moving.
    const auto statics = randomProxies(rng, 120, 0, 20.0f);
    const auto restless = randomProxies(rng, 30, 500, 20.0f);
    std::vector<BroadPhase::Proxy> all = statics;
    all.insert(all.end(), restless.begin(), restless.end());
    BroadPhase sorted;
    BroadPhase split;
    sorted.setStatics(all);
    split.setStatics(statics);
    for (int step = 0; step < 3; ++step) {
        const auto moving = randomProxies(rng, 150, 1000, 20.0f);
        std::vector<BroadPhase::Pair> expected;
        std::vector<BroadPhase::Pair> found;
        sorted.findPairs(moving, expected);
        split.findPairs(moving, restless, found);
        // Fatal on a mismatch, because the loop below indexes both lists by the length of one.
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].moving, expected[k].moving) << "pair " << k;
            EXPECT_EQ(found[k].other, expected[k].other) << "pair " << k;
        }
        // Keeps the comparison from passing on pairs that involve no restless shape at all.
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const BroadPhase::Pair& p) {
            return p.other >= 500 && p.other < 1000;
        })) << "the fixture pairs some restless static";
    }
}

TEST(PhysicsBroadPhase, PairsComeInOneOrderWhateverTheInputOrderAndPastSteps) {
    // Bounds on a coarse grid (many ties), creeping or jumping between steps, now and then a
    // NaN or another proxy: each step, the same proxies listed in another order (in a broad
    // phase with another past) give the same pairs in the same order, sorted by the shapes'
    // indices, with a moving shape as `moving`, and exactly the overlapping pairs.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grid(0, 30);
    std::uniform_int_distribution<int> fate(0, 999);
    const auto box = [&] {
        const glm::vec3 low(grid(rng), grid(rng) * 0.1f, grid(rng));
        return Aabb{low, low + 2.0f};
    };
    std::vector<BroadPhase::Proxy> statics;
    // Statics get even numbers and moving shapes odd ones, which the parity check on `moving`
    // below relies on.
    for (std::uint32_t i = 0; i < 60; ++i) statics.push_back({box(), 2 * i});
    std::vector<BroadPhase::Proxy> moving;
    for (std::uint32_t i = 0; i < 80; ++i) moving.push_back({box(), 2 * i + 1});
    BroadPhase inOrder;
    BroadPhase shuffled;
    inOrder.setStatics(statics);
    std::vector<BroadPhase::Proxy> staticsShuffled = statics;
    std::shuffle(staticsShuffled.begin(), staticsShuffled.end(), rng);
    shuffled.setStatics(staticsShuffled);
    for (int step = 0; step < 300; ++step) {
        // Out of 1000 rolls, 5 replace the box, 195 shift its lower x bound by half a unit and one
        // sets a NaN. Only `min` is shifted, so the box changes width instead of travelling. A NaN
        // stays in place until a later roll replaces the whole box.
        for (auto& p : moving) {
            const int roll = fate(rng);
            if (roll < 5) p.box = box();
            else if (roll < 200) p.box.min.x += (roll % 2 != 0 ? 0.5f : -0.5f);
            else if (roll == 200) p.box.min.z = std::nanf("");
        }
        // Stays odd and unused: step 49 gives 2 * 1049 + 1 = 2099, above the first 80 shapes,
        // which end at 159.
        if (step % 50 == 49) moving.push_back({box(), 2u * (1000u + static_cast<std::uint32_t>(step)) + 1u});
        std::vector<BroadPhase::Proxy> reordered = moving;
        std::shuffle(reordered.begin(), reordered.end(), rng);
        std::vector<BroadPhase::Pair> a;
        std::vector<BroadPhase::Pair> b;
        inOrder.findPairs(moving, a);
        shuffled.findPairs(reordered, b);
        ASSERT_EQ(a.size(), b.size()) << "step " << step;
        PairSet found;
        for (std::size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(a[k].moving, b[k].moving) << "step " << step << ", pair " << k;
            ASSERT_EQ(a[k].other, b[k].other) << "step " << step << ", pair " << k;
            ASSERT_EQ(a[k].moving % 2, 1u) << "a static shape as `moving`";
            if (k > 0) {
                // Strictly less, so this rules out repeats as well as disorder. Moving 5 with
                // other 2 counts as (2, 5) and must come before moving 3 with other 8, which
                // counts as (3, 8).
                ASSERT_LT(std::minmax(a[k - 1].moving, a[k - 1].other),
                          std::minmax(a[k].moving, a[k].other));
            }
            found.insert(std::minmax(a[k].moving, a[k].other));
        }
        ASSERT_EQ(found, bruteForce(statics, moving)) << "step " << step;
    }
}

}  // namespace
}  // namespace engine::physics
