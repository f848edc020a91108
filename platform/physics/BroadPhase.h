#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace engine::physics {

/// Sort-and-sweep along the axis where the shapes spread most. Static proxies are kept
/// sorted between steps (they rarely move); moving proxies are sorted every step. Pairs of
/// two static proxies are never produced. Cost: O(n log n + pairs + moving x static proxies
/// sharing a stretch of the sweep axis).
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

    /// Sorts proxies by the lower bound of their box on an axis into exactly the order
    /// std::sort with `<` on those bounds gives for the input order, and remembers it. When
    /// the next input lists the same shapes in the same order, the remembered order is
    /// reused if it still holds: std::sort's moves depend only on the outcomes of its
    /// comparisons, so bounds that compare as before (equal ones still equal) give the same
    /// order, and bounds that all differ have only one sorted order, which an insertion
    /// sort from the last order finds. Otherwise the list is sorted afresh.
    class AxisOrder {
      public:
        /// The input positions of `input`'s proxies in order along `axis` (0, 1 or 2).
        const std::vector<std::uint32_t>& sort(const std::vector<Proxy>& input, int axis);
        /// The last sort's order, and the lower bounds in that order.
        [[nodiscard]] const std::vector<std::uint32_t>& order() const noexcept { return order_; }
        [[nodiscard]] const std::vector<float>& bounds() const noexcept { return bounds_; }

      private:
        /// True when the kept order still holds for this input (and is now its order).
        template <int Axis>
        [[nodiscard]] bool reorder(const std::vector<Proxy>& input);
        template <int Axis>
        void sortAfresh(const std::vector<Proxy>& input);

        std::vector<std::uint32_t> shapes_;  ///< The last input's shapes, in input order.
        std::vector<std::uint32_t> order_;   ///< Input position at each sorted position.
        std::vector<float> bounds_;          ///< The sorted bounds of the last input.
        std::vector<float> moved_;           ///< Scratch: this input's bounds in the last order.
        struct Keyed {
            float bound;
            std::uint32_t position;
        };
        std::vector<Keyed> keyed_;  ///< Scratch for a fresh sort.
        int axis_ = -1;             ///< Axis of the remembered order; -1 when none is kept.
    };

    /// Replaces the static proxies (a copy, into the memory of the ones replaced).
    void setStatics(const std::vector<Proxy>& statics);
    /// The same, taking the list's contents and leaving it the memory of the ones replaced
    /// (for a caller that refills it).
    void swapStatics(std::vector<Proxy>& statics);

    /// Every overlapping (moving, moving) and (moving, static) pair, appended to out.
    void findPairs(const std::vector<Proxy>& moving, std::vector<Pair>& out);

  private:
    void staticsChanged() noexcept;
    void chooseAxis(const std::vector<Proxy>& moving);
    void sweep(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    template <int Axis>
    void sweepAlong(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    /// Drops the expired proxies of `active` and pairs the open ones overlapping `entering`.
    template <int Axis, bool EnteringMoves>
    static void scan(std::vector<std::uint32_t>& active, const std::vector<Proxy>& list,
                     const Proxy& entering, std::vector<Pair>& out);

    std::vector<Proxy> statics_;  ///< As handed to setStatics().
    AxisOrder staticOrder_;       ///< Their order along the axis once staticsSorted_.
    AxisOrder movingOrder_;
    glm::vec3 staticCenterSum_{0.0f};
    glm::vec3 staticCenterSquares_{0.0f};
    int axis_ = 0;
    bool staticsSorted_ = false;
    std::vector<std::uint32_t> activeStatics_;
    std::vector<std::uint32_t> activeMoving_;
};

}  // namespace engine::physics
