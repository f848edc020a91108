#pragma once

#include <optional>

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

/// Distance at which the ray enters the box (0 when it starts inside) within maxDistance.
[[nodiscard]] std::optional<float> rayEnterAabb(const Aabb& box, const glm::vec3& origin,
                                                const glm::vec3& direction,
                                                float maxDistance) noexcept;

}  // namespace engine::physics
