#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace engine::physics {

/// Sort-and-sweep along the axis where the shapes spread most. Static proxies are sorted
/// again when they change, moving ones every step, both from their last order while the
/// axis stays (an insertion sort, since they move little between steps). Pairs of two
/// static proxies are never produced. Cost: O(n log n + pairs + moving x static proxies
/// sharing a stretch of the sweep axis).
///
/// The pairs come out in one canonical order that depends only on the shapes and their
/// boxes, never on the order of the sorts or of the input lists (see findPairs()).
class BroadPhase {
  public:
    struct Proxy {
        Aabb box;
        std::uint32_t shape = 0;
    };
    struct Pair {
        std::uint32_t moving = 0;  ///< Shape of a moving proxy.
        std::uint32_t other = 0;   ///< Shape of a static or another moving proxy.
    };

    /// Replaces the static proxies (a copy, into the memory of the ones replaced).
    void setStatics(const std::vector<Proxy>& statics);
    /// The same, taking the list's contents and leaving it the memory of the ones replaced
    /// (for a caller that refills it).
    void swapStatics(std::vector<Proxy>& statics);

    /// Every overlapping (moving, moving) and (moving, static) pair, appended to out once,
    /// sorted by (lower shape, higher shape); in a pair of two moving proxies the lower
    /// shape is `moving`.
    void findPairs(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    /// The same, with `restless` static proxies as well (scenery that moves, handed in each
    /// step instead of changing the sorted statics): each is paired with every moving proxy
    /// it overlaps, never with another static, and the pairs take the same canonical order.
    void findPairs(const std::vector<Proxy>& moving, const std::vector<Proxy>& restless,
                   std::vector<Pair>& out);

  private:
    /// Proxies' positions in a list, in order of their lower bound along the sweep axis, and
    /// those bounds (a NaN as +infinity, so that the order is total).
    struct AxisOrder {
        std::vector<std::uint32_t> order;
        std::vector<float> low;
        /// Sorts `list` afresh.
        void sort(const std::vector<Proxy>& list, int axis);
        /// Sorts `list` from the last order when it has as many proxies and only a few passed
        /// others; afresh otherwise.
        void resort(const std::vector<Proxy>& list, int axis);
    };

    void staticsChanged() noexcept;
    void chooseAxis(const std::vector<Proxy>& moving);
    /// Sorts pairs[first..] into the canonical order.
    void canonicalOrder(std::vector<Pair>& pairs, std::size_t first);
    void sweep(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    template <int Axis>
    void sweepAlong(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    /// The overlapping (moving, restless) pairs, appended to out.
    template <int Axis>
    void pairRestless(const std::vector<Proxy>& moving, const std::vector<Proxy>& restless,
                      std::vector<Pair>& out) const;
    /// What enters the sweep, and so which of a pair is `moving`.
    enum class Entering : std::uint8_t {
        Static,             ///< A static proxy: the open moving one.
        Moving,             ///< A moving proxy among statics: the entering one.
        MovingAmongMoving,  ///< A moving proxy among moving ones: the lower shape.
    };
    /// Drops the expired proxies of `active` and pairs the open ones overlapping `entering`.
    template <int Axis, Entering Kind>
    static void scan(std::vector<std::uint32_t>& active, const std::vector<Proxy>& list,
                     const Proxy& entering, std::vector<Pair>& out);

    std::vector<Proxy> statics_;  ///< As handed to setStatics().
    AxisOrder staticOrder_;       ///< Their order along the axis once staticsSorted_.
    AxisOrder movingOrder_;
    int staticAxis_ = -1;         ///< The axis staticOrder_ was sorted along.
    int movingAxis_ = -1;         ///< The axis movingOrder_ was sorted along.
    std::vector<std::uint64_t> keys_;  ///< Scratch of canonicalOrder().
    std::vector<std::uint64_t> sortScratch_;  ///< The sort's second buffer for keys_.
    glm::vec3 staticCenterSum_{0.0f};
    glm::vec3 staticCenterSquares_{0.0f};
    int axis_ = 0;
    bool staticsSorted_ = false;
    std::vector<std::uint32_t> activeStatics_;
    std::vector<std::uint32_t> activeMoving_;
};

}  // namespace engine::physics
