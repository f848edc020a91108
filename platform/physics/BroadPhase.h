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

    /// Replaces the static proxies (a copy, into the memory of the ones replaced).
    void setStatics(const std::vector<Proxy>& statics);

    /// Every overlapping (moving, moving) and (moving, static) pair, appended to out.
    /// Sorts `moving` in place.
    void findPairs(std::vector<Proxy>& moving, std::vector<Pair>& out);

  private:
    void chooseAxis(const std::vector<Proxy>& moving);
    void sortByAxis(std::vector<Proxy>& proxies) const;
    void sweep(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    template <int Axis>
    void sweepAlong(const std::vector<Proxy>& moving, std::vector<Pair>& out);
    /// Drops the expired proxies of `active` and pairs the open ones overlapping `entering`.
    template <int Axis, bool EnteringMoves>
    static void scan(std::vector<std::uint32_t>& active, const std::vector<Proxy>& list,
                     const Proxy& entering, std::vector<Pair>& out);

    std::vector<Proxy> statics_;
    glm::vec3 staticCenterSum_{0.0f};
    glm::vec3 staticCenterSquares_{0.0f};
    int axis_ = 0;
    bool staticsSorted_ = false;
    std::vector<std::uint32_t> activeStatics_;
    std::vector<std::uint32_t> activeMoving_;
};

}  // namespace engine::physics
