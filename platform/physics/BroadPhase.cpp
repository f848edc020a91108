#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/core/Lanes.h"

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
    staticsChanged();
}

void BroadPhase::swapStatics(std::vector<Proxy>& statics) {
    statics_.swap(statics);
    staticsChanged();
}

void BroadPhase::staticsChanged() noexcept {
    // Lane-wise, each lane rounds as the glm::vec3 sums of center() did. Each bound is read
    // as four floats of the proxy, the one after it cleared.
    constexpr std::size_t kMin = offsetof(Proxy, box) + offsetof(Aabb, min);
    constexpr std::size_t kMax = offsetof(Proxy, box) + offsetof(Aabb, max);
    static_assert(kMin + 16 <= sizeof(Proxy) && kMax + 16 <= sizeof(Proxy));
    using Bits = std::int32_t __attribute__((vector_size(16)));
    const Bits xyz{-1, -1, -1, 0};
    const auto bound = [xyz](const Proxy& p, std::size_t offset) {
        Bits bits;
        std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&p) + offset, sizeof bits);
        bits &= xyz;
        lanes::Lanes l;
        std::memcpy(&l, &bits, sizeof l);
        return l;
    };
    lanes::Lanes sum{};
    lanes::Lanes squares{};
    for (const Proxy& p : statics_) {
        const lanes::Lanes c = 0.5f * (bound(p, kMin) + bound(p, kMax));
        sum += c;
        squares += c * c;
    }
    staticCenterSum_ = lanes::vec3(sum);
    staticCenterSquares_ = lanes::vec3(squares);
    staticsSorted_ = false;
}

void BroadPhase::findPairs(const std::vector<Proxy>& moving, std::vector<Pair>& out) {
    chooseAxis(moving);
    if (!staticsSorted_) {
        staticOrder_.sort(statics_, axis_);
        staticsSorted_ = true;
    }
    movingOrder_.sort(moving, axis_);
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

const std::vector<std::uint32_t>& BroadPhase::AxisOrder::sort(const std::vector<Proxy>& input,
                                                              int axis) {
    withAxis(axis, [&](auto a) {
        constexpr int kAxis = decltype(a)::value;
        if (!reorder<kAxis>(input)) sortAfresh<kAxis>(input);
    });
    return order_;
}

namespace {

/// True when every neighbour pair of `now` is strictly ordered where that of `was` is and
/// equal where it is equal (a NaN in `now` fails; `was` has none), four pairs at a time.
[[nodiscard]] bool compareAsBefore(const float* was, const float* now, std::size_t n) noexcept {
    using lanes::Lanes;
    using Mask = decltype(Lanes{} < Lanes{});
    const auto at = [](const float* p) {
        Lanes l;
        std::memcpy(&l, p, sizeof l);
        return l;
    };
    Mask same = Lanes{} == Lanes{};
    std::size_t k = 1;
    for (; k + 4 <= n; k += 4) {
        const Lanes before = at(now + k - 1);
        const Lanes after = at(now + k);
        const Mask wasLess = at(was + k - 1) < at(was + k);
        same &= (wasLess & (before < after)) | (~wasLess & (before == after));
    }
    bool all = (same[0] & same[1] & same[2] & same[3]) != 0;
    for (; k < n; ++k) {
        all &= was[k - 1] < was[k] ? now[k - 1] < now[k] : now[k - 1] == now[k];
    }
    return all;
}

}  // namespace

template <int Axis>
bool BroadPhase::AxisOrder::reorder(const std::vector<Proxy>& input) {
    const std::size_t n = input.size();
    if (axis_ != Axis || n != shapes_.size()) return false;
    // The input's bounds in the last order, checking on the way that it lists the same shapes.
    moved_.resize(n);
    float* const moved = moved_.data();
    std::uint32_t* const order = order_.data();
    const std::uint32_t* const shapes = shapes_.data();
    const Proxy* const in = input.data();
    bool sameShapes = true;
    for (std::size_t k = 0; k < n; ++k) {
        const Proxy& p = in[order[k]];
        sameShapes &= p.shape == shapes[order[k]];
        moved[k] = p.box.min[Axis];
    }
    if (!sameShapes) return false;
    // Every neighbour pair still strictly ordered where it was and equal where it was: the
    // bounds compare as before, all of them, so std::sort would move them as before. (The
    // kept bounds have no NaN; a NaN now fails the second test.)
    if (!compareAsBefore(bounds_.data(), moved, n)) {
        // Some proxies passed others: an insertion sort from the last order, worth it while
        // only a few did. Its order is std::sort's only if no two bounds are equal.
        const std::size_t limit = 4 * n + 16;
        std::size_t moves = 0;
        for (std::size_t k = 1; k < n; ++k) {
            const float bound = moved[k];
            const std::uint32_t position = order[k];
            std::size_t j = k;
            for (; j > 0 && bound < moved[j - 1]; --j) {
                if (++moves > limit) return false;
                moved[j] = moved[j - 1];
                order[j] = order[j - 1];
            }
            moved[j] = bound;
            order[j] = position;
        }
        for (std::size_t k = 1; k < n; ++k) {
            if (!(moved[k - 1] < moved[k])) return false;
        }
    }
    bounds_.swap(moved_);
    return true;
}

template <int Axis>
void BroadPhase::AxisOrder::sortAfresh(const std::vector<Proxy>& input) {
    // Sorting (bound, position) pairs makes the comparisons, and so the moves, of sorting the
    // proxies themselves: the same order, with less to move.
    const std::size_t n = input.size();
    keyed_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keyed_[i] = {input[i].box.min[Axis], static_cast<std::uint32_t>(i)};
    std::sort(keyed_.begin(), keyed_.end(),
              [](const Keyed& a, const Keyed& b) { return a.bound < b.bound; });
    order_.resize(n);
    bounds_.resize(n);
    shapes_.resize(n);
    bool comparable = true;
    for (std::size_t k = 0; k < n; ++k) {
        order_[k] = keyed_[k].position;
        bounds_[k] = keyed_[k].bound;
        comparable = comparable && !std::isnan(keyed_[k].bound);
        shapes_[k] = input[k].shape;
    }
    axis_ = comparable ? Axis : -1;  // NaN bounds compare unlike numbers: sort them afresh
}

void BroadPhase::sweep(const std::vector<Proxy>& moving, std::vector<Pair>& out) {
    withAxis(axis_, [&](auto axis) { sweepAlong<decltype(axis)::value>(moving, out); });
}

template <int Axis>
void BroadPhase::sweepAlong(const std::vector<Proxy>& moving, std::vector<Pair>& out) {
    // Walks both lists in order of their lower bounds. Each list keeps the proxies whose
    // interval is still open; expired ones are dropped when next scanned.
    activeStatics_.clear();
    activeMoving_.clear();
    const std::uint32_t* const staticAt = staticOrder_.order().data();
    const float* const staticLow = staticOrder_.bounds().data();
    const std::uint32_t* const movingAt = movingOrder_.order().data();
    const float* const movingLow = movingOrder_.bounds().data();
    const std::size_t statics = statics_.size();
    std::size_t s = 0;
    std::size_t m = 0;
    while (m < moving.size() || (s < statics && !activeMoving_.empty())) {
        if (s < statics && (m == moving.size() || staticLow[s] < movingLow[m])) {
            if (activeMoving_.empty()) {
                // Nothing moving is open (so a moving proxy is still to come): the statics
                // up to it only join the open list.
                const float next = movingLow[m];
                do {
                    activeStatics_.push_back(staticAt[s++]);
                } while (s < statics && staticLow[s] < next);
                continue;
            }
            scan<Axis, false>(activeMoving_, moving, statics_[staticAt[s]], out);
            activeStatics_.push_back(staticAt[s++]);
        } else {
            scan<Axis, true>(activeStatics_, statics_, moving[movingAt[m]], out);
            scan<Axis, true>(activeMoving_, moving, moving[movingAt[m]], out);
            activeMoving_.push_back(movingAt[m++]);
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
