#pragma once

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Small checks shared by the definition validators and the world's setters.
namespace engine::physics {

[[nodiscard]] inline bool isFinite(float v) noexcept {
    return std::isfinite(v);
}
[[nodiscard]] inline bool isFinite(const glm::vec3& v) noexcept {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
[[nodiscard]] inline bool isPositive(float v) noexcept {
    return std::isfinite(v) && v > 0.0f;
}
[[nodiscard]] inline bool isNonNegative(float v) noexcept {
    return std::isfinite(v) && v >= 0.0f;
}

/// Finite and long enough to normalise.
[[nodiscard]] inline bool isUsableRotation(const glm::quat& q) noexcept {
    const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return std::isfinite(len2) && len2 > 1e-12f;
}

}  // namespace engine::physics
