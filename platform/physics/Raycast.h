#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/physics/PhysicsTypes.h"

// Ray tests against single shapes and bounds. Directions must be unit length.
namespace engine::physics {

/// Where a ray enters a shape.
struct RayShapeHit {
    float distance = 0.0f;
    glm::vec3 normal{0.0f};  ///< Outward, in world space.
};

/// The entry point of the ray into the shape within maxDistance (which may be infinite).
/// A ray whose origin is inside the shape (or on its surface) does not hit it.
[[nodiscard]] std::optional<RayShapeHit> raycastShape(const ShapeGeometry& shape, const Pose& pose,
                                                      const glm::vec3& origin,
                                                      const glm::vec3& direction,
                                                      float maxDistance) noexcept;

/// A direction component smaller than this runs parallel to its slabs.
inline constexpr float kRayParallel = 1e-9f;

/// A ray made ready for many box tests: which axes it runs parallel to is found once, and
/// box tests are compiled for that set (Flat: bit i set when parallel to axis i). Directions
/// must be unit length.
class RaySlabs {
  public:
    RaySlabs(const glm::vec3& origin, const glm::vec3& direction) noexcept
        : origin_(origin), direction_(direction) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(direction[i]) < kRayParallel) flat_ |= 1u << i;
    }

    [[nodiscard]] unsigned flatAxes() const noexcept { return flat_; }

    /// Calls cast.template operator()<Flat>() with this ray's set of parallel axes, so that
    /// a query choosing its box tests once uses them on all it searches.
    template <typename Cast>
    decltype(auto) withFlatAxes(Cast&& cast) const {
        switch (flat_) {
            case 0:
                return cast.template operator()<0>();
            case 1:
                return cast.template operator()<1>();
            case 2:
                return cast.template operator()<2>();
            case 3:
                return cast.template operator()<3>();
            case 4:
                return cast.template operator()<4>();
            case 5:
                return cast.template operator()<5>();
            case 6:
                return cast.template operator()<6>();
            default:
                return cast.template operator()<7>();
        }
    }

    /// Distance at which the ray enters the box (0 when it starts inside) within
    /// maxDistance. Inline: the ray trees call it for every box they test.
    template <unsigned Flat>
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    [[nodiscard]] inline std::optional<float> enter(const Aabb& box,
                                                    float maxDistance) const noexcept {
        float enter = 0.0f;
        float leave = maxDistance;
        if (!slab<0, Flat>(box, enter, leave) || !slab<1, Flat>(box, enter, leave) ||
            !slab<2, Flat>(box, enter, leave)) {
            return std::nullopt;
        }
        return enter;
    }

  private:
    /// One axis of the slab test; false when the ray misses the box.
    template <int Axis, unsigned Flat>
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    inline bool slab(const Aabb& box, float& enter, float& leave) const noexcept {
        if constexpr ((Flat >> Axis & 1u) != 0) {
            return !(origin_[Axis] < box.min[Axis] || origin_[Axis] > box.max[Axis]);
        } else {
            float t0 = (box.min[Axis] - origin_[Axis]) / direction_[Axis];
            float t1 = (box.max[Axis] - origin_[Axis]) / direction_[Axis];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            return !(enter > leave);
        }
    }

    glm::vec3 origin_;
    glm::vec3 direction_;
    unsigned flat_ = 0;
};

}  // namespace engine::physics
