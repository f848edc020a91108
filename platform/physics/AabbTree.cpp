#include "platform/physics/AabbTree.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Lanes.h"

namespace engine::physics {

namespace {

constexpr std::uint32_t kLeafSize = 4;
/// Below this depth every split is a median split, which bounds the depth by
/// kMiddleSplitDepth + log2(n) < 64 (the query stack).
constexpr int kMiddleSplitDepth = 24;

/// glm::min and glm::max, component by component, without glm's call through a function
/// pointer.
glm::vec3 lower(const glm::vec3& x, const glm::vec3& y) noexcept {
    return {y.x < x.x ? y.x : x.x, y.y < x.y ? y.y : x.y, y.z < x.z ? y.z : x.z};
}
glm::vec3 upper(const glm::vec3& x, const glm::vec3& y) noexcept {
    return {x.x < y.x ? y.x : x.x, x.y < y.y ? y.y : x.y, x.z < y.z ? y.z : x.z};
}

inline void putBox(FourBoxes& boxes, unsigned lane, const Aabb& box) noexcept {
    for (int axis = 0; axis < 3; ++axis) {
        boxes.min[axis][lane] = box.min[axis];
        boxes.max[axis][lane] = box.max[axis];
    }
}

/// The box around the lanes in use (always the first ones).
inline Aabb joinLanes(const FourBoxes& boxes, unsigned lanes) noexcept {
    Aabb box;
    for (int axis = 0; axis < 3; ++axis) {
        float low = boxes.min[axis][0];
        float high = boxes.max[axis][0];
        for (unsigned lane = 1; (lanes >> lane & 1u) != 0; ++lane) {
            low = boxes.min[axis][lane] < low ? boxes.min[axis][lane] : low;
            high = high < boxes.max[axis][lane] ? boxes.max[axis][lane] : high;
        }
        box.min[axis] = low;
        box.max[axis] = high;
    }
    return box;
}

}  // namespace

void AabbTree::build(const std::vector<Item>& items) {
    refits_ = 0;
    entries_.clear();
    nodes_.clear();
    built_.clear();
    wide_.clear();
    leaves_.clear();
    if (items.empty()) return;
    entries_.reserve(items.size());
    built_.reserve(items.size());
    for (const Item& item : items) {
        entries_.push_back({item.box, 0.5f * (item.box.min + item.box.max), item.id,
                            static_cast<std::uint32_t>(built_.size())});
        built_.push_back(item.id);
    }
    nodes_.reserve(2 * items.size());
    nodes_.emplace_back();
    buildNode(0, 0, static_cast<std::uint32_t>(entries_.size()), 0);
    layOut();
}

void AabbTree::update(const std::vector<Item>& items) {
    // Runners move some way in a frame: past this many frames a tree built afresh lets
    // their rays skip more than the refits save.
    constexpr int kMostRefits = 8;
    bool same = refits_ < kMostRefits && !items.empty() && items.size() == built_.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) same = items[i].id == built_[i];
    if (!same) {
        build(items);
        return;
    }
    // Only the walked copy moves: the binary tree's boxes are not read again before the next
    // build. The leaves take the items' boxes, then each node's lanes the joins of its
    // children's, children first (they come after their parents in the list).
    for (Leaf& leaf : leaves_) {
        for (unsigned lane = 0; (leaf.lanes >> lane & 1u) != 0; ++lane)
            putBox(leaf.boxes, lane, items[entries_[leaf.first + lane].source].box);
    }
    for (std::size_t node = wide_.size(); node-- > 0;) {
        Wide& w = wide_[node];
        for (unsigned lane = 0; (w.lanes >> lane & 1u) != 0; ++lane) {
            const std::int32_t child = w.child[lane];
            putBox(w.boxes, lane,
                   child < 0 ? joinLanes(leaves_[static_cast<std::uint32_t>(~child)].boxes,
                                         leaves_[static_cast<std::uint32_t>(~child)].lanes)
                             : joinLanes(wide_[static_cast<std::uint32_t>(child)].boxes,
                                         wide_[static_cast<std::uint32_t>(child)].lanes));
        }
    }
    ++refits_;
}

void AabbTree::layOut() {
    wide_.clear();
    leaves_.clear();
    if (nodes_[0].count > 0) {  // a single leaf: a root with one child
        wide_.emplace_back();
        wide_[0].child[0] = layOutNode(0);
        wide_[0].source[0] = 0;
        wide_[0].lanes = 1;
    } else {
        (void)layOutNode(0);
    }
    copyBoxes();
}

std::int32_t AabbTree::layOutNode(std::uint32_t node) {
    const Node& n = nodes_[node];
    if (n.count > 0) {
        Leaf leaf;
        leaf.first = n.first;
        leaf.lanes = (1u << n.count) - 1u;
        for (std::uint32_t i = 0; i < n.count; ++i) leaf.id[i] = entries_[n.first + i].id;
        leaves_.push_back(leaf);
        return ~static_cast<std::int32_t>(leaves_.size() - 1);
    }
    // The node's grandchildren, or a child itself where it is a leaf.
    std::uint32_t slots[4];
    unsigned count = 0;
    for (const std::uint32_t child : {n.first, n.first + 1}) {
        if (nodes_[child].count > 0) {
            slots[count++] = child;
        } else {
            slots[count++] = nodes_[child].first;
            slots[count++] = nodes_[child].first + 1;
        }
    }
    const auto index = static_cast<std::int32_t>(wide_.size());
    wide_.emplace_back();
    wide_[index].lanes = (1u << count) - 1u;
    for (unsigned lane = 0; lane < count; ++lane) {
        const std::int32_t child = layOutNode(slots[lane]);  // may move wide_
        wide_[index].child[lane] = child;
        wide_[index].source[lane] = slots[lane];
    }
    return index;
}

void AabbTree::copyBoxes() noexcept {
    // Lanes without a child get an empty box (never tested: the lanes mask leaves them out).
    for (Wide& w : wide_) {
        for (unsigned lane = 0; lane < 4; ++lane) {
            const bool used = (w.lanes >> lane & 1u) != 0;
            putBox(w.boxes, lane, used ? nodes_[w.source[lane]].box : Aabb{});
        }
    }
    for (Leaf& leaf : leaves_) {
        for (unsigned lane = 0; lane < 4; ++lane) {
            const bool used = (leaf.lanes >> lane & 1u) != 0;
            putBox(leaf.boxes, lane, used ? entries_[leaf.first + lane].box : Aabb{});
        }
    }
}

void AabbTree::buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth) {
    if (end - begin <= kLeafSize) {
        nodes_[node] = {leafBox(begin, end), begin, end - begin};
        return;
    }
    const Plane plane = splitPlane(centreBounds(begin, end));
    const int axis = plane.axis;
    const float middle = plane.middle;
    const auto first = entries_.begin() + begin;
    const auto last = entries_.begin() + end;
    auto split = first;
    if (depth < kMiddleSplitDepth) {
        split = std::partition(first, last,
                               [axis, middle](const Entry& e) { return e.center[axis] < middle; });
    }
    const bool median = split == first || split == last;
    if (median) {
        split = first + (end - begin) / 2;
        std::nth_element(first, split, last, [axis](const Entry& a, const Entry& b) {
            return a.center[axis] < b.center[axis];
        });
    }
    const auto mid = static_cast<std::uint32_t>(split - entries_.begin());
    const auto left = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    buildNode(left, begin, mid, depth + 1);
    buildNode(left + 1, mid, end, depth + 1);
    nodes_[node] = {innerBox(left), left, 0};
}

AabbTree::Plane AabbTree::splitPlane(const Aabb& centres) noexcept {
    // Split the widest spread of centres in the middle. Should all centres fall on one side,
    // or the tree grow deep, buildNode splits at the median instead.
    const glm::vec3 spread = centres.max - centres.min;
    const int axis =
        spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    return {axis, 0.5f * (centres.min[axis] + centres.max[axis])};
}

Aabb AabbTree::centreBounds(std::uint32_t begin, std::uint32_t end) const noexcept {
    // lower and upper on four lanes at once.
    using lanes::Lanes;
    Lanes low = lanes::of(entries_[begin].center);
    Lanes high = low;
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        const Lanes c = lanes::of(entries_[i].center);
        low = c < low ? c : low;
        high = high < c ? c : high;
    }
    return {lanes::vec3(low), lanes::vec3(high)};
}

Aabb AabbTree::leafBox(std::uint32_t begin, std::uint32_t end) const noexcept {
    Aabb box = entries_[begin].box;
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        box.min = lower(box.min, entries_[i].box.min);
        box.max = upper(box.max, entries_[i].box.max);
    }
    return box;
}

Aabb AabbTree::innerBox(std::uint32_t left) const noexcept {
    const Aabb& a = nodes_[left].box;
    const Aabb& b = nodes_[left + 1].box;
    return {lower(a.min, b.min), upper(a.max, b.max)};
}

}  // namespace engine::physics
