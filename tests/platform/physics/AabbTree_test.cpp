#include "platform/physics/AabbTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace engine::physics {
namespace {

using Visits = std::vector<std::pair<std::uint32_t, float>>;

/// Every (id, distance limit) a ray hands to its visitor, in order. Each visit
/// shortens the ray a little by the id, so that later boxes get pruned.
Visits visitsOf(const AabbTree& tree, glm::vec3 origin, glm::vec3 direction) {
    Visits visits;
    tree.raycast(origin, direction, 60.0f, [&](std::uint32_t id, float limit) {
        visits.emplace_back(id, limit);
        return limit * (0.9f + 0.001f * static_cast<float>(id % 50));
    });
    return visits;
}

std::vector<AabbTree::Item> scatter(std::mt19937& random, int count) {
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.2f, 2.0f);
    std::vector<AabbTree::Item> items;
    for (int i = 0; i < count; ++i) {
        const glm::vec3 at(place(random), place(random) * 0.2f, place(random));
        const glm::vec3 half(size(random), size(random), size(random));
        items.push_back({{at - half, at + half}, static_cast<std::uint32_t>(i * 3 + 1)});
    }
    items[5].box = items[4].box;  // two boxes on the same spot: ties in every comparison
    return items;
}

// Refitting must leave exactly the tree a build would make: rays then visit the
// same boxes in the same order with the same limits, ties included. Small moves
// keep every split (the tree is refitted), large ones do not (it is built again).
TEST(AabbTree, RefitGivesTheTreeABuildWouldMake) {
    std::mt19937 random(7);
    std::vector<AabbTree::Item> items = scatter(random, 63);
    AabbTree refitted;
    refitted.build(items);
    AabbTree updated;  // refits or builds as it sees fit
    updated.build(items);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int refits = 0;
    int builds = 0;
    for (int step = 0; step < 200; ++step) {
        const float reach = step % 10 == 9 ? 15.0f : 0.05f;
        for (int moved = 0; moved < (step % 3 == 0 ? 3 : 63); ++moved) {
            AabbTree::Item& item = items[static_cast<std::size_t>(random()) % items.size()];
            const glm::vec3 offset(unit(random) * reach, unit(random) * reach, unit(random) * reach);
            item.box = {item.box.min + offset, item.box.max + offset};
        }
        if (refitted.refit(items)) {
            ++refits;
        } else {
            ++builds;
            refitted.build(items);
        }
        updated.update(items);
        AabbTree built;
        built.build(items);
        for (int ray = 0; ray < 20; ++ray) {
            const glm::vec3 origin(unit(random) * 25.0f, unit(random) * 3.0f, unit(random) * 25.0f);
            glm::vec3 direction(unit(random), unit(random) * 0.1f, unit(random));
            if (ray == 0) direction = {1.0f, 0.0f, 0.0f};  // parallel to two slabs
            direction = glm::normalize(direction);
            const Visits expected = visitsOf(built, origin, direction);
            ASSERT_EQ(visitsOf(refitted, origin, direction), expected) << "step " << step << ", ray " << ray;
            ASSERT_EQ(visitsOf(updated, origin, direction), expected) << "step " << step << ", ray " << ray;
        }
    }
    EXPECT_GT(refits, 0);
    EXPECT_GT(builds, 0);
}

// A loosely refitted tree visits in its own order, but the same boxes as a fresh build for
// a ray that does not shorten: every box the ray enters, and no other. Then an exact refit
// must refuse it, as it is no longer the tree a build made.
TEST(AabbTree, LooseRefitsVisitTheBoxesABuildWouldVisit) {
    std::mt19937 random(11);
    std::vector<AabbTree::Item> items = scatter(random, 50);
    AabbTree loose;
    loose.build(items);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto entered = [](const AabbTree& tree, glm::vec3 origin, glm::vec3 direction) {
        std::vector<std::uint32_t> ids;
        tree.raycast(origin, direction, 60.0f, [&](std::uint32_t id, float limit) {
            ids.push_back(id);
            return limit;
        });
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (int step = 0; step < 60; ++step) {
        for (AabbTree::Item& item : items) {  // everything runs along +Z, some far
            const float reach = item.id % 7 == 0 ? 3.0f : 0.3f;
            const glm::vec3 offset(unit(random) * 0.1f, 0.0f, reach * (1.0f + unit(random)));
            item.box = {item.box.min + offset, item.box.max + offset};
        }
        if (step == 30) items.pop_back();  // another set: built again
        loose.refitLoosely(items);
        AabbTree built;
        built.build(items);
        for (int ray = 0; ray < 20; ++ray) {
            const glm::vec3 origin(unit(random) * 25.0f, unit(random) * 3.0f, unit(random) * 25.0f - 10.0f);
            const glm::vec3 direction =
                glm::normalize(glm::vec3(unit(random) * 0.3f, unit(random) * 0.1f, 1.0f));
            ASSERT_EQ(entered(loose, origin, direction), entered(built, origin, direction))
                << "step " << step << ", ray " << ray;
        }
    }
    EXPECT_FALSE(loose.refit(items));
}

TEST(AabbTree, RefitRefusesAnotherSetOfItems) {
    std::mt19937 random(3);
    std::vector<AabbTree::Item> items = scatter(random, 20);
    AabbTree tree;
    tree.build(items);
    EXPECT_TRUE(tree.refit(items));
    std::vector<AabbTree::Item> fewer(items.begin(), items.end() - 1);
    EXPECT_FALSE(tree.refit(fewer));
    tree.build(items);
    std::swap(items[0], items[1]);
    EXPECT_FALSE(tree.refit(items)) << "the same items in another order build another tree";
    AabbTree empty;
    EXPECT_FALSE(empty.refit(items));
}

// Rays along an axis run parallel to the other two slabs: on those the origin alone decides,
// faces included. Boxes and origins on a whole-number grid make the expected set exact: the
// ray enters a box when the origin lies within it across the ray, and the box is not behind
// the origin nor farther than the limit along it.
TEST(AabbTree, RaysAlongAnAxisVisitExactlyTheBoxesTheyEnter) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cell(-6, 6);
    std::uniform_int_distribution<int> extent(0, 2);
    std::vector<AabbTree::Item> items;
    for (std::uint32_t i = 0; i < 120; ++i) {
        const glm::vec3 low(cell(random), cell(random), cell(random));
        const glm::vec3 size(extent(random), extent(random), extent(random));
        items.push_back({{low, low + size}, i});
    }
    AabbTree tree;
    tree.build(items);
    constexpr float kLimit = 5.0f;
    for (int ray = 0; ray < 400; ++ray) {
        const int axis = ray % 3;
        const float sign = ray % 6 < 3 ? 1.0f : -1.0f;
        glm::vec3 direction(0.0f);
        direction[axis] = sign;
        const glm::vec3 origin(cell(random), cell(random), cell(random));
        std::vector<std::uint32_t> expected;
        for (const AabbTree::Item& item : items) {
            bool across = true;
            for (int i = 0; i < 3; ++i) {
                if (i != axis)
                    across = across && origin[i] >= item.box.min[i] && origin[i] <= item.box.max[i];
            }
            const float near =
                sign > 0 ? item.box.min[axis] - origin[axis] : origin[axis] - item.box.max[axis];
            const float far =
                sign > 0 ? item.box.max[axis] - origin[axis] : origin[axis] - item.box.min[axis];
            if (across && far >= 0.0f && near <= kLimit) expected.push_back(item.id);
        }
        std::vector<std::uint32_t> visited;
        tree.raycast(origin, direction, kLimit, [&](std::uint32_t id, float limit) {
            visited.push_back(id);
            return limit;
        });
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, expected) << "ray " << ray;
    }
}

}  // namespace
}  // namespace engine::physics
