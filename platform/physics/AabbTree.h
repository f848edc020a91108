#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Raycast.h"

namespace engine::physics {

/// A bounding-volume tree over a fixed set of boxes, built at once (middle splits, O(n log n))
/// and queried by rays. The world keeps one for static shapes, rebuilt when they change, and
/// one for moving shapes, rebuilt on the first query after a step.
class AabbTree {
  public:
    struct Item {
        Aabb box;
        std::uint32_t id = 0;
    };

    void build(const std::vector<Item>& items);
    /// Brings the tree to exactly what build(items) would make, by moving the boxes within
    /// the tree built last, when that gives the same tree: the same items in the same order,
    /// and every split that a moved box takes part in still sending each item to the side it
    /// went to (then the partitions come out the same, and so do the nodes' boxes). Returns
    /// false, leaving the tree to be built, when it would not. Rays then visit the same boxes
    /// in the same order as in a fresh build, so they meet the same shape even on ties.
    [[nodiscard]] bool refit(const std::vector<Item>& items);
    /// The tree of build(items), refitted when that works. After refits that failed (boxes
    /// that keep changing sides, as runners passing each other do) it builds at once for a
    /// while, doubling the while on each further failure, so that failing checks cost little.
    void update(const std::vector<Item>& items);
    /// A tree for rays whose answer does not depend on the order of the visits: when the
    /// items are the ones built from, in the same order, the boxes move and every node's box
    /// is joined again from its children, with no check of the splits; a build follows after
    /// a few such refits, before the boxes have spread too far apart for a ray to skip much.
    void refitLoosely(const std::vector<Item>& items);
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

    /// Calls visit(id, maxDistance) for every item whose box the ray meets within maxDistance,
    /// nearest subtrees first. visit returns the new maxDistance (a hit shortens the ray).
    /// The direction must be unit length.
    template <typename Visit>
    void raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 Visit&& visit) const;

    /// raycast for a ray made ready, parallel to the axes in Flat (its flatAxes()).
    template <unsigned Flat, typename Visit>
    void walk(const RaySlabs& ray, float maxDistance, Visit& visit) const;

  private:

    struct Entry {
        Aabb box;
        glm::vec3 center;
        std::uint32_t id;
        std::uint32_t source;  ///< Index of the item in the list built from.
    };
    struct Node {
        Aabb box;
        std::uint32_t first = 0;  ///< Leaf: first item. Inner: left child (right is first + 1).
        std::uint32_t count = 0;  ///< Items in a leaf; 0 for an inner node.
    };
    /// Which entries an inner node split, [begin, end), and how.
    struct Split {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        bool median = false;  ///< Split at the median: the order came from nth_element.
    };

    struct Plane {
        int axis = 0;
        float middle = 0.0f;  ///< Centres below it go left.
    };

    void buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth);
    /// The middle of the widest spread of a node's centres.
    [[nodiscard]] static Plane splitPlane(const Aabb& centres) noexcept;
    [[nodiscard]] Aabb centreBounds(std::uint32_t begin, std::uint32_t end) const noexcept;
    [[nodiscard]] bool sameSplit(std::uint32_t node) const noexcept;
    void refitBox(std::uint32_t node) noexcept;
    /// The boxes of a leaf's entries and of an inner node's children, joined in the order
    /// a build joins them (the order decides the sign of a zero).
    [[nodiscard]] Aabb leafBox(std::uint32_t begin, std::uint32_t end) const noexcept;
    [[nodiscard]] Aabb innerBox(std::uint32_t left) const noexcept;

    std::vector<Node> nodes_;
    std::vector<Entry> entries_;
    std::vector<Split> splits_;             ///< By node; only inner nodes' are used.
    /// By node: the bounds of its entries' centres, which choose its split. A build keeps
    /// them so that a refit checks a split from its children's bounds alone.
    std::vector<Aabb> centres_;
    std::vector<std::uint32_t> built_;      ///< The ids built from, in the items' order.
    std::vector<std::uint32_t> moved_;      ///< Refit: entries moved up to each entry.
    int refitMisses_ = 0;                   ///< Refits failed in a row (capped).
    int looseRefits_ = 0;                   ///< refitLoosely() since the last build.
    int buildsBeforeRefit_ = 0;
};

template <typename Visit>
void AabbTree::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                       Visit&& visit) const {
    const RaySlabs ray(origin, direction);
    ray.withFlatAxes([&]<unsigned Flat>() { walk<Flat>(ray, maxDistance, visit); });
}

template <unsigned Flat, typename Visit>
void AabbTree::walk(const RaySlabs& ray, float maxDistance, Visit& visit) const {
    if (nodes_.empty() || !ray.enter<Flat>(nodes_[0].box, maxDistance)) return;
    // The build keeps the depth below 64, and the stack never holds more than depth + 1.
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        if (node.count > 0) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                if (ray.enter<Flat>(entries_[i].box, maxDistance)) {
                    maxDistance = visit(entries_[i].id, maxDistance);
                }
            }
            continue;
        }
        const auto nearLeft = ray.enter<Flat>(nodes_[node.first].box, maxDistance);
        const auto nearRight = ray.enter<Flat>(nodes_[node.first + 1].box, maxDistance);
        // Push the farther child first so the nearer one is searched first.
        if (nearLeft && nearRight) {
            const bool leftFirst = *nearLeft <= *nearRight;
            stack[top++] = leftFirst ? node.first + 1 : node.first;
            stack[top++] = leftFirst ? node.first : node.first + 1;
        } else if (nearLeft) {
            stack[top++] = node.first;
        } else if (nearRight) {
            stack[top++] = node.first + 1;
        }
    }
}

}  // namespace engine::physics
