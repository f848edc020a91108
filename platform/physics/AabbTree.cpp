#include "platform/physics/AabbTree.h"

#include <algorithm>

namespace engine::physics {

namespace {

constexpr std::uint32_t kLeafSize = 4;

[[nodiscard]] glm::vec3 center(const Aabb& box) noexcept { return 0.5f * (box.min + box.max); }

}  // namespace

void AabbTree::build(std::vector<Item> items) {
    items_ = std::move(items);
    nodes_.clear();
    if (items_.empty()) return;
    nodes_.reserve(2 * (items_.size() / kLeafSize + 1));
    nodes_.emplace_back();
    buildNode(0, 0, static_cast<std::uint32_t>(items_.size()));
}

void AabbTree::buildNode(std::uint32_t node, std::uint32_t begin, std::uint32_t end) {
    Aabb box = items_[begin].box;
    Aabb centers{center(box), center(box)};
    for (std::uint32_t i = begin + 1; i < end; ++i) {
        box.min = glm::min(box.min, items_[i].box.min);
        box.max = glm::max(box.max, items_[i].box.max);
        centers.min = glm::min(centers.min, center(items_[i].box));
        centers.max = glm::max(centers.max, center(items_[i].box));
    }
    nodes_[node].box = box;
    if (end - begin <= kLeafSize) {
        nodes_[node].first = begin;
        nodes_[node].count = end - begin;
        return;
    }
    // Median split across the widest spread of centres.
    const glm::vec3 spread = centers.max - centers.min;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                     [axis](const Item& a, const Item& b) { return center(a.box)[axis] < center(b.box)[axis]; });
    const auto left = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    nodes_[node].first = left;
    nodes_[node].count = 0;
    buildNode(left, begin, mid);
    buildNode(left + 1, mid, end);
}

}  // namespace engine::physics
