#pragma once

#include <optional>

#include "platform/physics/PhysicsTypes.h"

// Narrow phase: shape-pair contact tests. One contact per pair is enough because contacts
// push bodies linearly only (see PhysicsWorld).
namespace engine::physics {

/// The closest (or deepest) features of two shapes.
struct ShapeContact {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  ///< Unit, from the first shape towards the second.
    glm::vec3 point{0.0f};               ///< Roughly midway between the two surfaces.
    float separation = 0.0f;             ///< Gap along the normal; negative when they overlap.
};

/// Half of a capsule's core segment in world space (zero for the other shapes): the part of
/// the tests below that depends on the rotation alone, so a caller that keeps shapes in place
/// works it out once per pose instead of once per test.
[[nodiscard]] glm::vec3 coreHalfAxis(const ShapeGeometry& shape,
                                     const glm::quat& rotation) noexcept;

/// World bounds of a shape.
[[nodiscard]] Aabb computeAabb(const ShapeGeometry& shape, const Pose& pose) noexcept;
/// The same, with coreHalfAxis(shape, pose.rotation) already known.
[[nodiscard]] Aabb computeAabb(const ShapeGeometry& shape, const Pose& pose,
                               const glm::vec3& halfAxis) noexcept;

/// The contact of two shapes, or nothing when they are farther apart than maxSeparation.
/// Box pairs measure separation along separating axes, which can underestimate the true gap
/// near corners (never overestimate it).
[[nodiscard]] std::optional<ShapeContact> collide(const ShapeGeometry& a, const Pose& poseA,
                                                  const ShapeGeometry& b, const Pose& poseB,
                                                  float maxSeparation) noexcept;
/// The same, with each shape's coreHalfAxis for its pose's rotation already known.
[[nodiscard]] std::optional<ShapeContact> collide(const ShapeGeometry& a, const Pose& poseA,
                                                  const glm::vec3& halfAxisA,
                                                  const ShapeGeometry& b, const Pose& poseB,
                                                  const glm::vec3& halfAxisB,
                                                  float maxSeparation) noexcept;

}  // namespace engine::physics
