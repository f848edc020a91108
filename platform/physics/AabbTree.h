#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Raycast.h"

namespace engine::physics {

/// A bounding-volume tree over a set of boxes, built at once (middle splits, O(n log n)) and
/// queried by rays. The world keeps one for static shapes and one for moving shapes, each
/// brought up to date by the first query after a change: refitted (boxes moved, nodes joined
/// again) while the items stay the same, built again otherwise and after a few refits in a
/// row. The tree is built as a binary one; rays walk a copy laid out four children a node
/// (each binary node stands for its grandchildren), whose boxes are tested four at a time.
/// The order of the visits follows the tree's shape, so a caller that must give one answer
/// for boxes the ray enters at the same distance breaks such ties by a rule of its own.
class AabbTree {
  public:
    struct Item {
        Aabb box;
        std::uint32_t id = 0;
    };

    void build(const std::vector<Item>& items);
    /// A tree for these items: when they are the ones built from, in the same order, the
    /// boxes move and every node's box is joined again from its children (the splits stay as
    /// they were); a build follows after a few such refits, before the boxes have spread too
    /// far apart for a ray to skip much, and whenever the items are others.
    void update(const std::vector<Item>& items);
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

    /// Calls visit(id, maxDistance) for every item whose box the ray meets within maxDistance,
    /// nearest subtrees first. visit returns the new maxDistance (a hit shortens the ray).
    /// The direction must be unit length.
    template <typename Visit>
    void raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 Visit&& visit) const;

    /// raycast for a ray made ready, with the Flat that its withFlatAxes() passes on.
    template <unsigned Flat, typename Visit>
    void walk(const RaySlabs& ray, float maxDistance, Visit& visit) const;

  private:
    /// A node of the walked copy: up to four children's boxes, each child another such node or
    /// a leaf (child ~i: leaves_[i]).
    struct Wide {
        FourBoxes boxes;
        std::int32_t child[4];
        std::uint32_t source[4];  ///< The binary node each child stands for.
        unsigned lanes = 0;       ///< The lanes that hold a child.
    };
    /// A binary leaf's entries, a lane each.
    struct Leaf {
        FourBoxes boxes;
        std::uint32_t id[4];
        std::uint32_t first = 0;  ///< The first entry.
        unsigned lanes = 0;
    };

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
    struct Plane {
        int axis = 0;
        float middle = 0.0f;  ///< Centres below it go left.
    };

    /// Lays the walked copy out anew from the binary tree, or copies the boxes into it.
    void layOut();
    [[nodiscard]] std::int32_t layOutNode(std::uint32_t node);
    void copyBoxes() noexcept;
    [[nodiscard]] static int nearestLane(unsigned lanes, const lanes::Lanes& at) noexcept;
    void buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth);
    /// The middle of the widest spread of a node's centres.
    [[nodiscard]] static Plane splitPlane(const Aabb& centres) noexcept;
    [[nodiscard]] Aabb centreBounds(std::uint32_t begin, std::uint32_t end) const noexcept;
    /// The boxes of a leaf's entries and of an inner node's children, joined.
    [[nodiscard]] Aabb leafBox(std::uint32_t begin, std::uint32_t end) const noexcept;
    [[nodiscard]] Aabb innerBox(std::uint32_t left) const noexcept;

    std::vector<Wide> wide_;  ///< The root first.
    std::vector<Leaf> leaves_;
    std::vector<Node> nodes_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> built_;  ///< The ids built from, in the items' order.
    int refits_ = 0;                    ///< Refits since the last build.
};

template <typename Visit>
void AabbTree::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                       Visit&& visit) const {
    const RaySlabs ray(origin, direction);
    ray.withFlatAxes([&]<unsigned Flat>() { walk<Flat>(ray, maxDistance, visit); });
}

/// The lane of `lanes` (not empty) the ray enters first; the lowest such lane on a tie.
inline int AabbTree::nearestLane(unsigned lanes, const lanes::Lanes& at) noexcept {
    int nearest = __builtin_ctz(lanes);
    for (unsigned rest = lanes & (lanes - 1); rest != 0; rest &= rest - 1) {
        const int other = __builtin_ctz(rest);
        if (at[other] < at[nearest]) nearest = other;
    }
    return nearest;
}

template <unsigned Flat, typename Visit>
void AabbTree::walk(const RaySlabs& ray, float maxDistance, Visit& visit) const {
    if (wide_.empty()) return;
    // Children waiting, with the distance at which the ray enters them: one whose distance
    // the ray no longer reaches (a hit shortened it) fails the box test now, and is dropped.
    // The binary tree is less than 64 deep, so this one less than 32, and each node leaves at
    // most three more children waiting than it takes. Distances and children are kept apart
    // so that each is read back as it was written (a read across two writes waits for both).
    constexpr int kMostWaiting = 3 * 32 + 4;
    float waitingEnter[kMostWaiting];
    std::int32_t waitingChild[kMostWaiting];
    int top = 0;
    std::int32_t next = 0;  // the nearest child entered goes on at once, the others wait
    for (;;) {
        lanes::Lanes at;
        if (next < 0) {
            const Leaf& leaf = leaves_[static_cast<std::uint32_t>(~next)];
            unsigned lanes = ray.enterFour<Flat>(leaf.boxes, maxDistance, at) & leaf.lanes;
            while (lanes != 0) {  // nearest first
                const int lane = nearestLane(lanes, at);
                if (at[lane] > maxDistance) break;
                lanes &= ~(1u << lane);
                maxDistance = visit(leaf.id[lane], maxDistance);
            }
        } else {
            const Wide& node = wide_[static_cast<std::uint32_t>(next)];
            const unsigned lanes = ray.enterFour<Flat>(node.boxes, maxDistance, at) & node.lanes;
            if (lanes != 0) {
                const int nearest = nearestLane(lanes, at);
                // The others wait, the farther deeper in the stack.
                const int base = top;
                for (unsigned rest = lanes & ~(1u << nearest); rest != 0; rest &= rest - 1) {
                    const int lane = __builtin_ctz(rest);
                    const float enter = at[lane];
                    int slot = top++;
                    for (; slot > base && waitingEnter[slot - 1] < enter; --slot) {
                        waitingEnter[slot] = waitingEnter[slot - 1];
                        waitingChild[slot] = waitingChild[slot - 1];
                    }
                    waitingEnter[slot] = enter;
                    waitingChild[slot] = node.child[lane];
                }
                next = node.child[nearest];
                continue;
            }
        }
        do {
            if (top == 0) return;
            --top;
        } while (waitingEnter[top] > maxDistance);
        next = waitingChild[top];
    }
}

}  // namespace engine::physics
