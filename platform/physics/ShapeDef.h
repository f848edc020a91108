#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/physics/PhysicsTypes.h"

namespace engine::physics {

/// Everything a shape starts with. Sizes in metres.
struct ShapeDef {
    ShapeType type = ShapeType::Box;
    glm::vec3 halfExtents{0.5f};  ///< Box: half size per local axis, each > 0.
    float radius = 0.5f;          ///< Sphere and capsule: > 0.
    float halfHeight = 0.5f;  ///< Capsule: half length of the cylinder part along local Y, >= 0.
    /// Pose relative to the body, or the world pose of a static shape (one without a body).
    glm::vec3 position{0.0f};
    glm::quat rotation = glm::identity<glm::quat>();  ///< Normalised on creation.
    bool isTrigger = false;    ///< Others pass through; overlaps are reported as trigger events.
    float friction = 0.6f;     ///< >= 0; a pair uses the geometric mean of both.
    float restitution = 0.0f;  ///< In [0, 1]; a pair uses the larger.
    std::uint64_t userId = 0;  ///< Free for the caller, e.g. to find its collider component.

    [[nodiscard]] static ShapeDef box(const glm::vec3& halfExtents) noexcept;
    [[nodiscard]] static ShapeDef sphere(float radius) noexcept;
    [[nodiscard]] static ShapeDef capsule(float radius, float halfHeight) noexcept;

    [[nodiscard]] ShapeGeometry geometry() const noexcept {
        return {type, halfExtents, radius, halfHeight};
    }
};

/// Why a shape definition would be refused, or nothing when it is sound.
[[nodiscard]] std::optional<std::string> validateShapeDef(const ShapeDef& def);

}  // namespace engine::physics
