#include "platform/physics/AabbTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace engine::physics {
namespace {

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

// A refitted tree visits in its own order, but the same boxes as a fresh build for a ray
// that does not shorten: every box the ray enters, and no other; also when the items change
// (it is built again).
TEST(AabbTree, RefitsVisitTheBoxesABuildWouldVisit) {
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
        loose.update(items);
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
