#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

/// Straight step from p towards q by at most maxDistance: q when p equals q or
/// when the distance is within a non-negative maxDistance, otherwise p moved
/// maxDistance along the line to q.
[[nodiscard]] glm::vec3 moveTowards(glm::vec3 p, glm::vec3 q, float maxDistance) noexcept;

/// Spherical interpolation of positions as vectors from the world origin: the
/// direction turns along the shortest arc, the length changes linearly. The
/// fraction is clamped to 0..1.
[[nodiscard]] glm::vec3 slerpPosition(glm::vec3 a, glm::vec3 b, float t) noexcept;

/// Spherical interpolation of orientations along the shortest turn; the
/// fraction is clamped to 0..1.
[[nodiscard]] glm::quat slerpRotation(glm::quat a, glm::quat b, float t) noexcept;

}  // namespace engine
