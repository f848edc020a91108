#include "platform/physics/AabbTree.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Lanes.h"
#include "platform/core/SameBits.h"

namespace engine::physics {

namespace {

constexpr std::uint32_t kLeafSize = 4;
/// Below this depth every split is a median split, which bounds the depth by
/// kMiddleSplitDepth + log2(n) < 64 (the query stack).
constexpr int kMiddleSplitDepth = 24;

/// glm::min and glm::max, component by component with the same comparisons (so the same
/// results, the sign of a zero included), without glm's call through a function pointer.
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
    looseRefits_ = 0;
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
    // Every slot is written before it is read: no need to clear them.
    splits_.resize(2 * items.size());
    centres_.resize(2 * items.size());
    const auto count = static_cast<std::uint32_t>(entries_.size());
    centres_[0] = centreBounds(0, count);
    buildNode(0, 0, count, 0);
    layOut();
}

bool AabbTree::refit(const std::vector<Item>& items) {
    // After loose refits the tree is no longer the one a build made.
    if (looseRefits_ > 0 || items.size() != built_.size() || items.empty()) return false;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id != built_[i]) return false;
    // Move the boxes, counting the moved entries so that a node can tell at once whether
    // any of its own moved.
    moved_.resize(entries_.size() + 1);
    moved_[0] = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        Entry& e = entries_[k];
        const Aabb& box = items[e.source].box;
        const bool moved = !sameBits(box, e.box);
        if (moved) {
            e.box = box;
            e.center = 0.5f * (box.min + box.max);
        }
        // The splits are checked below with comparisons only, in an order of their own,
        // which gives a build's answer for numbers but not for what is not one.
        if (!std::isfinite(e.center.x) || !std::isfinite(e.center.y) || !std::isfinite(e.center.z))
            return false;
        moved_[k + 1] = moved_[k] + (moved ? 1 : 0);
    }
    if (moved_.back() == 0) return true;
    bool same = true;
    // Children after their parents in the list: refit from the end, so that a node's
    // children are done when its split is checked.
    for (std::uint32_t node = static_cast<std::uint32_t>(nodes_.size()); node-- > 0;) {
        const Node& n = nodes_[node];
        if (n.count > 0) {
            if (moved_[n.first + n.count] == moved_[n.first]) continue;
            refitBox(node);
            centres_[node] = centreBounds(n.first, n.first + n.count);
            continue;
        }
        const Split& split = splits_[node];
        if (moved_[split.end] == moved_[split.begin]) continue;
        refitBox(node);
        const Aabb& left = centres_[n.first];
        const Aabb& right = centres_[n.first + 1];
        centres_[node] = {lower(left.min, right.min), upper(left.max, right.max)};
        if (!sameSplit(node)) {
            same = false;
            break;
        }
    }
    // Even refused, the tree must keep walking as it stands (its caller builds it next).
    copyBoxes();
    return same;
}

void AabbTree::update(const std::vector<Item>& items) {
    constexpr int kMostMisses = 4;  // at most 15 builds between two tries
    if (buildsBeforeRefit_ > 0) {
        --buildsBeforeRefit_;
    } else if (refit(items)) {
        refitMisses_ = 0;
        return;
    } else {
        refitMisses_ = std::min(refitMisses_ + 1, kMostMisses);
        buildsBeforeRefit_ = (1 << refitMisses_) - 1;
    }
    build(items);
}

void AabbTree::refitLoosely(const std::vector<Item>& items) {
    // Runners move some way in a frame: past this many frames a tree built afresh lets
    // their rays skip more than the refits save.
    constexpr int kMostLooseRefits = 8;
    bool same = looseRefits_ < kMostLooseRefits && !items.empty() && items.size() == built_.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) same = items[i].id == built_[i];
    if (!same) {
        build(items);
        looseRefits_ = 0;
        return;
    }
    // Only the walked copy moves: the binary tree's boxes are not read again before the next
    // build, since refit() refuses a tree refitted loosely. The leaves take the items' boxes,
    // then each node's lanes the joins of its children's, children first (they come after
    // their parents in the list).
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
    ++looseRefits_;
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

bool AabbTree::sameSplit(std::uint32_t node) const noexcept {
    // A median split orders entries by nth_element, which another set of centres may order
    // differently even with every item on its old side.
    if (splits_[node].median) return false;
    // The plane a build would choose now. The centre bounds come from joining boxes in an
    // order of their own, which only changes the sign of a zero in them, and no comparison
    // sees that.
    const Plane plane = splitPlane(centres_[node]);
    // The centres are finite here, so every left one lies below the middle when the highest
    // does, and no right one does when the lowest does not.
    const Node& n = nodes_[node];
    return centres_[n.first].max[plane.axis] < plane.middle &&
           !(centres_[n.first + 1].min[plane.axis] < plane.middle);
}

void AabbTree::refitBox(std::uint32_t node) noexcept {
    Node& n = nodes_[node];
    n.box = n.count > 0 ? leafBox(n.first, n.first + n.count) : innerBox(n.first);
}

void AabbTree::buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth) {
    if (end - begin <= kLeafSize) {
        nodes_[node] = {leafBox(begin, end), begin, end - begin};
        return;
    }
    const Plane plane = splitPlane(centres_[node]);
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
    splits_[node] = {begin, end, median};
    const auto left = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    centres_[left] = centreBounds(begin, mid);
    centres_[left + 1] = centreBounds(mid, end);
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
