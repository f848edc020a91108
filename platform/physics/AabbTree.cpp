#include "platform/physics/AabbTree.h"

#include <algorithm>

namespace engine::physics {

namespace {

constexpr std::uint32_t kLeafSize = 4;
/// Below this depth every split is a median split, which bounds the depth by
/// kMiddleSplitDepth + log2(n) < 64 (the query stack).
constexpr int kMiddleSplitDepth = 24;

}  // namespace

void AabbTree::build(const std::vector<Item>& items) {
    entries_.clear();
    nodes_.clear();
    if (items.empty()) return;
    entries_.reserve(items.size());
    for (const Item& item : items)
        entries_.push_back({item.box, 0.5f * (item.box.min + item.box.max), item.id});
    nodes_.reserve(2 * items.size());
    nodes_.emplace_back();
    buildNode(0, 0, static_cast<std::uint32_t>(entries_.size()), 0);
}

void AabbTree::buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end, int depth) {
    if (end - begin <= kLeafSize) {
        Aabb box = entries_[begin].box;
        for (std::uint32_t i = begin + 1; i < end; ++i) {
            box.min = glm::min(box.min, entries_[i].box.min);
            box.max = glm::max(box.max, entries_[i].box.max);
        }
        nodes_[node] = {box, begin, end - begin};
        return;
    }
    glm::vec3 low = entries_[begin].center;
    glm::vec3 high = low;
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        low = glm::min(low, entries_[i].center);
        high = glm::max(high, entries_[i].center);
    }
    // Split the widest spread of centres in the middle: one pass per level. Should all
    // centres fall on one side, or the tree grow deep, split at the median instead.
    const glm::vec3 spread = high - low;
    const int axis =
        spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const float middle = 0.5f * (low[axis] + high[axis]);
    const auto first = entries_.begin() + begin;
    const auto last = entries_.begin() + end;
    auto split = first;
    if (depth < kMiddleSplitDepth) {
        split = std::partition(first, last,
                               [axis, middle](const Entry& e) { return e.center[axis] < middle; });
    }
    if (split == first || split == last) {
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
    const Aabb& a = nodes_[left].box;
    const Aabb& b = nodes_[left + 1].box;
    nodes_[node] = {{glm::min(a.min, b.min), glm::max(a.max, b.max)}, left, 0};
}

}  // namespace engine::physics
