#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/physics/PhysicsTypes.h"

namespace engine::physics {

/// Everything a body starts with. Units: metres, seconds, kilograms, radians.
struct BodyDef {
    BodyType type = BodyType::Dynamic;
    glm::vec3 position{0.0f};
    glm::quat rotation = glm::identity<glm::quat>();  ///< Normalised on creation.
    glm::vec3 velocity{0.0f};                         ///< m/s.
    glm::vec3 angularVelocity{0.0f};                  ///< rad/s, world axes.
    float mass = 1.0f;                                ///< kg, must be > 0.
    float linearDrag = 0.0f;    ///< 1/s, >= 0: velocity *= max(0, 1 - drag * dt) each step.
    float angularDrag = 0.05f;  ///< 1/s, >= 0: same rule for the angular velocity.
    bool useGravity = true;
    /// Keeps the angular velocity about each world axis at zero (runners freeze all three).
    glm::bvec3 freezeRotation{false};
    std::uint64_t userId = 0;  ///< Free for the caller.
};

/// Why a body definition would be refused, or nothing when it is sound.
[[nodiscard]] std::optional<std::string> validateBodyDef(const BodyDef& def);

}  // namespace engine::physics
