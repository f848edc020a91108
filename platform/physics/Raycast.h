#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/core/Lanes.h"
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

/// Four boxes in structure-of-arrays form: min[axis][box], max[axis][box].
struct FourBoxes {
    alignas(16) float min[3][4];
    alignas(16) float max[3][4];
};

/// A ray made ready for many box tests: which axes it runs parallel to is found once, and
/// box tests are compiled for that set (Flat: bit i set when parallel to axis i). Directions
/// must be unit length. A ray along an axis whose step there is exactly 1 or -1 has bit 3 of
/// Flat set too: the four-box test then multiplies by the step instead of dividing, which
/// gives the same bits (x / 1 and x * 1 are x, x / -1 and x * -1 are -x) without waiting for
/// a division.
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
        const unsigned along = flat_ == 3 ? 2 : (flat_ == 5 ? 1 : (flat_ == 6 ? 0 : 3));
        const bool unitStep = along < 3 && std::abs(direction_[along]) == 1.0f;
        switch (flat_ | (unitStep ? kUnitStep : 0u)) {
            case 0:
                return cast.template operator()<0>();
            case 1:
                return cast.template operator()<1>();
            case 2:
                return cast.template operator()<2>();
            case 3:
                return cast.template operator()<3>();
            case kUnitStep | 3:
                return cast.template operator()<kUnitStep | 3>();
            case 4:
                return cast.template operator()<4>();
            case 5:
                return cast.template operator()<5>();
            case kUnitStep | 5:
                return cast.template operator()<kUnitStep | 5>();
            case 6:
                return cast.template operator()<6>();
            case kUnitStep | 6:
                return cast.template operator()<kUnitStep | 6>();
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

    /// enter() on four boxes at once: bit i of the result is set when the ray enters box i,
    /// whose distance is then enters[i] (the others' are left unset). Each lane does enter()'s
    /// arithmetic, so it accepts the same boxes at the same distances (the order of the axes
    /// and of the early outs does not matter: enter only grows and leave only shrinks from
    /// axis to axis). The axes the ray runs parallel to go first, as they need no division:
    /// when they leave out all four boxes, the rest is skipped.
    template <unsigned Flat>
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    [[nodiscard]] inline unsigned enterFour(const FourBoxes& boxes, float maxDistance,
                                            lanes::Lanes& enters) const noexcept {
        lanes::Lanes enter{0.0f, 0.0f, 0.0f, 0.0f};
        lanes::Lanes leave{maxDistance, maxDistance, maxDistance, maxDistance};
        Mask outside{0, 0, 0, 0};
        if constexpr (Flat != 0) {
            slabFour<0, Flat, true>(boxes, enter, leave, outside);
            slabFour<1, Flat, true>(boxes, enter, leave, outside);
            slabFour<2, Flat, true>(boxes, enter, leave, outside);
            if (bits(outside) == 15u) return 0;
        }
        slabFour<0, Flat, false>(boxes, enter, leave, outside);
        slabFour<1, Flat, false>(boxes, enter, leave, outside);
        slabFour<2, Flat, false>(boxes, enter, leave, outside);
        enters = enter;
        return bits(~(outside | (enter > leave)));
    }

  private:
    static constexpr unsigned kUnitStep = 8;
    using Mask = std::int32_t __attribute__((vector_size(16)));

    /// One axis of enterFour, when Parallel says whether the ray runs parallel to it.
    template <int Axis, unsigned Flat, bool Parallel>
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    inline void slabFour(const FourBoxes& boxes, lanes::Lanes& enter, lanes::Lanes& leave,
                         Mask& outside) const noexcept {
        if constexpr (((Flat >> Axis & 1u) != 0) != Parallel) return;
        lanes::Lanes low;
        lanes::Lanes high;
        std::memcpy(&low, boxes.min[Axis], sizeof low);
        std::memcpy(&high, boxes.max[Axis], sizeof high);
        const float along = origin_[Axis];
        const lanes::Lanes o{along, along, along, along};
        if constexpr ((Flat >> Axis & 1u) != 0) {
            outside |= (o < low) | (o > high);
        } else {
            const float step = direction_[Axis];
            const lanes::Lanes d{step, step, step, step};
            lanes::Lanes t0;
            lanes::Lanes t1;
            if constexpr ((Flat & kUnitStep) != 0) {
                t0 = (low - o) * d;
                t1 = (high - o) * d;
            } else {
                t0 = (low - o) / d;
                t1 = (high - o) / d;
            }
            const Mask swap = t0 > t1;
            const lanes::Lanes first = swap ? t1 : t0;
            const lanes::Lanes second = swap ? t0 : t1;
            enter = enter < first ? first : enter;  // std::max(enter, first)
            leave = second < leave ? second : leave;  // std::min(leave, second)
        }
    }

    /// Bit i set when lane i of the mask is.
    [[nodiscard]] static unsigned bits(Mask mask) noexcept {
#if defined(__SSE__)
        return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<lanes::Lanes>(mask)));
#elif defined(__wasm_simd128__)
        return static_cast<unsigned>(__builtin_wasm_bitmask_i32x4(mask));
#else
        return (mask[0] != 0 ? 1u : 0u) | (mask[1] != 0 ? 2u : 0u) | (mask[2] != 0 ? 4u : 0u) |
               (mask[3] != 0 ? 8u : 0u);
#endif
    }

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
