#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine::physics {

/// How a body moves. Shapes without a body are static.
enum class BodyType : std::uint8_t {
    Dynamic,    ///< Moved by gravity, forces, impulses and contacts.
    Kinematic,  ///< Moved only by the caller (velocity or pose); pushes dynamic bodies, never
                ///< pushed.
};

enum class ShapeType : std::uint8_t { Sphere, Capsule, Box };

/// Handle of a body. The default value is null; a destroyed body's handle never becomes valid
/// again (slots are reused with a new generation).
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    [[nodiscard]] constexpr bool isNull() const noexcept { return generation == 0; }
    friend constexpr bool operator==(BodyId, BodyId) noexcept = default;
};

/// Handle of a shape; same rules as BodyId.
struct ShapeId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    [[nodiscard]] constexpr bool isNull() const noexcept { return generation == 0; }
    friend constexpr bool operator==(ShapeId, ShapeId) noexcept = default;
};

/// A position and rotation (metres, unit quaternion).
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation = glm::identity<glm::quat>();
};

/// Axis-aligned box in world space.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    [[nodiscard]] bool overlaps(const Aabb& o) const noexcept {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
};

/// A shape's size in its own frame. Capsules run along local Y.
struct ShapeGeometry {
    ShapeType type = ShapeType::Box;
    glm::vec3 halfExtents{0.5f};  ///< Box only.
    float radius = 0.5f;          ///< Sphere and capsule.
    float halfHeight = 0.5f;      ///< Capsule only: half the length of the cylinder part.
};

/// A trigger began to overlap another shape. shapeA is the trigger (the lower-indexed one
/// when both are).
struct TriggerBeginEvent {
    ShapeId shapeA;
    ShapeId shapeB;
};

/// Two solid shapes began touching. The normal points from shapeA to shapeB; the point is
/// approximate (midway between the surfaces when the contact was found).
struct CollisionBeginEvent {
    ShapeId shapeA;
    ShapeId shapeB;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

/// The nearest shape a ray met.
struct RayHit {
    ShapeId shape;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  ///< Outward surface normal at the point.
    float distance = 0.0f;   ///< From the ray origin, in metres.
};

/// Which shapes a ray query considers.
struct RayFilter {
    BodyId ignoreBody;  ///< Shapes of this body are skipped (null: none).
    bool includeTriggers = true;
};

}  // namespace engine::physics
