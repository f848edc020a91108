#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <type_traits>

namespace engine::physics {

namespace {

[[nodiscard]] glm::vec3 center(const Aabb& box) noexcept {
    return 0.5f * (box.min + box.max);
}

/// Calls f with the axis as a compile-time constant: a vector's runtime index is a branch,
/// and the sort and the sweep read one on every comparison.
template <class F>
void withAxis(int axis, F&& f) {
    switch (axis) {
        case 0:
            f(std::integral_constant<int, 0>{});
            break;
        case 1:
            f(std::integral_constant<int, 1>{});
            break;
        default:
            f(std::integral_constant<int, 2>{});
            break;
    }
}

}  // namespace

void BroadPhase::setStatics(const std::vector<Proxy>& statics) {
    statics_.assign(statics.begin(), statics.end());
    staticCenterSum_ = glm::vec3(0.0f);
    staticCenterSquares_ = glm::vec3(0.0f);
    for (const Proxy& p : statics_) {
        const glm::vec3 c = center(p.box);
        staticCenterSum_ += c;
        staticCenterSquares_ += c * c;
    }
    staticsSorted_ = false;
}

void BroadPhase::findPairs(std::vector<Proxy>& moving, std::vector<Pair>& out) {
    chooseAxis(moving);
    if (!staticsSorted_) {
        sortByAxis(statics_);
        staticsSorted_ = true;
    }
    sortByAxis(moving);
    sweep(moving, out);
}

void BroadPhase::chooseAxis(const std::vector<Proxy>& moving) {
    glm::vec3 sum = staticCenterSum_;
    glm::vec3 squares = staticCenterSquares_;
    for (const Proxy& p : moving) {
        const glm::vec3 c = center(p.box);
        sum += c;
        squares += c * c;
    }
    const float count = static_cast<float>(statics_.size() + moving.size());
    if (count < 1.0f) return;
    const glm::vec3 mean = sum / count;
    const glm::vec3 variance = squares / count - mean * mean;
    int axis = 0;
    if (variance.y > variance[axis]) axis = 1;
    if (variance.z > variance[axis]) axis = 2;
    // A small lead is not worth re-sorting the statics for.
    if (axis != axis_ && variance[axis] > 1.2f * variance[axis_]) {
        axis_ = axis;
        staticsSorted_ = false;
    }
}

void BroadPhase::sortByAxis(std::vector<Proxy>& proxies) const {
    withAxis(axis_, [&proxies](auto axis) {
        constexpr int kAxis = decltype(axis)::value;
        std::sort(proxies.begin(), proxies.end(), [](const Proxy& a, const Proxy& b) {
            return a.box.min[kAxis] < b.box.min[kAxis];
        });
    });
}

void BroadPhase::sweep(const std::vector<Proxy>& moving, std::vector<Pair>& out) {
    withAxis(axis_, [&](auto axis) { sweepAlong<decltype(axis)::value>(moving, out); });
}

template <int Axis>
void BroadPhase::sweepAlong(const std::vector<Proxy>& moving, std::vector<Pair>& out) {
    // Walks both sorted lists in order of their lower bounds. Each list keeps the proxies
    // whose interval is still open; expired ones are dropped when next scanned.
    activeStatics_.clear();
    activeMoving_.clear();
    std::size_t s = 0;
    std::size_t m = 0;
    while (m < moving.size() || (s < statics_.size() && !activeMoving_.empty())) {
        if (s < statics_.size() &&
            (m == moving.size() || statics_[s].box.min[Axis] < moving[m].box.min[Axis])) {
            if (activeMoving_.empty()) {
                // Nothing moving is open (so a moving proxy is still to come): the statics
                // up to it only join the open list.
                const float next = moving[m].box.min[Axis];
                do {
                    activeStatics_.push_back(static_cast<std::uint32_t>(s++));
                } while (s < statics_.size() && statics_[s].box.min[Axis] < next);
                continue;
            }
            scan<Axis, false>(activeMoving_, moving, statics_[s], out);
            activeStatics_.push_back(static_cast<std::uint32_t>(s++));
        } else {
            scan<Axis, true>(activeStatics_, statics_, moving[m], out);
            scan<Axis, true>(activeMoving_, moving, moving[m], out);
            activeMoving_.push_back(static_cast<std::uint32_t>(m++));
        }
    }
}

template <int Axis, bool EnteringMoves>
void BroadPhase::scan(std::vector<std::uint32_t>& active, const std::vector<Proxy>& list,
                      const Proxy& entering, std::vector<Pair>& out) {
    // Walks raw pointers: pushing pairs would otherwise reload the lists' pointers and sizes.
    const float start = entering.box.min[Axis];
    const Proxy* const proxies = list.data();
    std::uint32_t* const first = active.data();
    std::uint32_t* last = first + active.size();
    for (std::uint32_t* k = first; k != last;) {
        const Proxy& open = proxies[*k];
        if (open.box.max[Axis] < start) {
            *k = *--last;
            continue;
        }
        if (open.box.overlaps(entering.box)) {
            out.push_back(EnteringMoves ? Pair{entering.shape, open.shape}
                                        : Pair{open.shape, entering.shape});
        }
        ++k;
    }
    active.resize(static_cast<std::size_t>(last - first));
}

}  // namespace engine::physics
