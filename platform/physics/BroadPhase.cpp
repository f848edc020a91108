#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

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

/// Sorts the keys ascending by their low `bits` (the bits above ride along; the keys differ
/// within the low bits), with `scratch` as the second buffer: a least-significant-digit radix
/// sort, byte by byte, skipping the bytes in which all keys agree. A step's pairs name small
/// shape indices, so this takes a few linear passes where a comparison sort grows as n log n
/// and mispredicts a branch per comparison. Short lists are not worth the counting.
void sortKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch, int bits) {
    const std::uint64_t sorted = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    constexpr std::size_t kShortList = 64;
    if (keys.size() < kShortList) {
        std::sort(keys.begin(), keys.end(),
                  [sorted](std::uint64_t a, std::uint64_t b) { return (a & sorted) < (b & sorted); });
        return;
    }
    std::uint64_t anyBits = 0;
    std::uint64_t allBits = ~std::uint64_t{0};
    for (const std::uint64_t key : keys) {
        anyBits |= key;
        allBits &= key;
    }
    const std::uint64_t differing = (anyBits ^ allBits) & sorted;
    scratch.resize(keys.size());
    std::uint64_t* from = keys.data();
    std::uint64_t* to = scratch.data();
    for (int shift = 0; shift < 64; shift += 8) {
        if ((differing >> shift & 0xffu) == 0) continue;
        std::size_t starts[256] = {};
        for (std::size_t k = 0; k < keys.size(); ++k) ++starts[from[k] >> shift & 0xffu];
        std::size_t total = 0;
        for (std::size_t& start : starts) {
            const std::size_t count = start;
            start = total;
            total += count;
        }
        for (std::size_t k = 0; k < keys.size(); ++k) to[starts[from[k] >> shift & 0xffu]++] = from[k];
        std::swap(from, to);
    }
    if (from != keys.data()) keys.swap(scratch);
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
    // The statics' centres, summed four lanes at a time.
    lanes::Lanes sum{};
    lanes::Lanes squares{};
    for (const Proxy& p : statics_) {
        const lanes::Lanes c = 0.5f * (lanes::of(p.box.min) + lanes::of(p.box.max));
        sum += c;
        squares += c * c;
    }
    staticCenterSum_ = lanes::vec3(sum);
    staticCenterSquares_ = lanes::vec3(squares);
    staticsSorted_ = false;
}

void BroadPhase::findPairs(const std::vector<Proxy>& moving, std::vector<Pair>& out) {
    findPairs(moving, {}, out);
}

void BroadPhase::findPairs(const std::vector<Proxy>& moving, const std::vector<Proxy>& restless,
                           std::vector<Pair>& out) {
    chooseAxis(moving);
    // Both lists are sorted from their last order while the axis stays (the statics change
    // when scenery is made, destroyed, or starts moving).
    if (!staticsSorted_) {
        if (staticAxis_ == axis_) {
            staticOrder_.resort(statics_, axis_);
        } else {
            staticOrder_.sort(statics_, axis_);
            staticAxis_ = axis_;
        }
        staticsSorted_ = true;
    }
    if (movingAxis_ == axis_) {
        movingOrder_.resort(moving, axis_);
    } else {
        movingOrder_.sort(moving, axis_);
        movingAxis_ = axis_;
    }
    const std::size_t first = out.size();
    sweep(moving, out);
    if (!restless.empty())
        withAxis(axis_, [&](auto axis) { pairRestless<decltype(axis)::value>(moving, restless, out); });
    canonicalOrder(out, first);
}

void BroadPhase::canonicalOrder(std::vector<Pair>& pairs, std::size_t first) {
    // The canonical order of pairs, and so of the contacts, the solver's passes over them
    // and the begin events: by the shapes' indices, whatever order the sorts left proxies
    // with equal bounds in and however the caller listed them. Sorted as 64-bit keys
    // (lower shape, then higher shape, each in as many bits as the highest index needs; on
    // top a bit for which of them is `moving`, which never decides the order since a pair is
    // listed once), which sort faster than pairs do.
    std::uint32_t highest = 0;
    for (std::size_t k = first; k < pairs.size(); ++k)
        highest = std::max({highest, pairs[k].moving, pairs[k].other});
    const int width = std::max(1, static_cast<int>(std::bit_width(highest)));  // below 32
    const std::uint64_t index = (std::uint64_t{1} << width) - 1;
    constexpr std::uint64_t kMovingHigh = std::uint64_t{1} << 63;
    keys_.clear();
    for (std::size_t k = first; k < pairs.size(); ++k) {
        const Pair& p = pairs[k];
        const bool movingHigh = p.moving > p.other;
        const std::uint64_t low = movingHigh ? p.other : p.moving;
        const std::uint64_t high = movingHigh ? p.moving : p.other;
        keys_.push_back((movingHigh ? kMovingHigh : 0u) | low << width | high);
    }
    sortKeys(keys_, sortScratch_, 2 * width);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        const auto low = static_cast<std::uint32_t>(keys_[k] >> width & index);
        const auto high = static_cast<std::uint32_t>(keys_[k] & index);
        pairs[first + k] = (keys_[k] & kMovingHigh) != 0 ? Pair{high, low} : Pair{low, high};
    }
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

namespace {

/// A bound as the sort compares it: NaN (from a broken pose) last, so that the order is total.
[[nodiscard]] float sortKey(float bound) noexcept {
    return std::isnan(bound) ? std::numeric_limits<float>::infinity() : bound;
}

}  // namespace

void BroadPhase::AxisOrder::sort(const std::vector<Proxy>& list, int axis) {
    const std::size_t n = list.size();
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return sortKey(list[a].box.min[axis]) < sortKey(list[b].box.min[axis]);
    });
    low.resize(n);
    for (std::size_t k = 0; k < n; ++k) low[k] = sortKey(list[order[k]].box.min[axis]);
}

void BroadPhase::AxisOrder::resort(const std::vector<Proxy>& list, int axis) {
    const std::size_t n = list.size();
    if (order.size() != n) return sort(list, axis);
    for (std::size_t k = 0; k < n; ++k) low[k] = sortKey(list[order[k]].box.min[axis]);
    // Insertion sort from the last order, while only a few proxies passed others.
    const std::size_t limit = 4 * n + 16;
    std::size_t moves = 0;
    for (std::size_t k = 1; k < n; ++k) {
        const float bound = low[k];
        const std::uint32_t position = order[k];
        std::size_t j = k;
        for (; j > 0 && bound < low[j - 1]; --j) {
            if (++moves > limit) return sort(list, axis);
            low[j] = low[j - 1];
            order[j] = order[j - 1];
        }
        low[j] = bound;
        order[j] = position;
    }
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
    const std::uint32_t* const staticAt = staticOrder_.order.data();
    const float* const staticLow = staticOrder_.low.data();
    const std::uint32_t* const movingAt = movingOrder_.order.data();
    const float* const movingLow = movingOrder_.low.data();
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
            scan<Axis, Entering::Static>(activeMoving_, moving, statics_[staticAt[s]], out);
            activeStatics_.push_back(staticAt[s++]);
        } else {
            scan<Axis, Entering::Moving>(activeStatics_, statics_, moving[movingAt[m]], out);
            scan<Axis, Entering::MovingAmongMoving>(activeMoving_, moving, moving[movingAt[m]],
                                                    out);
            activeMoving_.push_back(movingAt[m++]);
        }
    }
}

template <int Axis>
void BroadPhase::pairRestless(const std::vector<Proxy>& moving, const std::vector<Proxy>& restless,
                              std::vector<Pair>& out) const {
    // A moving proxy that overlaps a restless one starts at most its own width (at most the
    // widest) before it along the axis, and not after it ends: only those in that stretch of
    // the sorted moving proxies are tested.
    float widest = 0.0f;
    for (const Proxy& p : moving) {
        const float width = p.box.max[Axis] - p.box.min[Axis];
        widest = widest < width ? width : widest;
    }
    const std::vector<float>& low = movingOrder_.low;
    for (const Proxy& scenery : restless) {
        const auto begin = std::lower_bound(low.begin(), low.end(), scenery.box.min[Axis] - widest);
        const auto end = std::upper_bound(begin, low.end(), scenery.box.max[Axis]);
        for (auto k = begin; k != end; ++k) {
            const Proxy& proxy = moving[movingOrder_.order[static_cast<std::size_t>(k - low.begin())]];
            if (proxy.box.overlaps(scenery.box)) out.push_back({proxy.shape, scenery.shape});
        }
    }
}

template <int Axis, BroadPhase::Entering Kind>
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
            if constexpr (Kind == Entering::Static) {
                out.push_back({open.shape, entering.shape});
            } else if constexpr (Kind == Entering::Moving) {
                out.push_back({entering.shape, open.shape});
            } else {
                out.push_back({std::min(entering.shape, open.shape),
                               std::max(entering.shape, open.shape)});
            }
        }
        ++k;
    }
    active.resize(static_cast<std::size_t>(last - first));
}

}  // namespace engine::physics
