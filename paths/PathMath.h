#pragma once

#include <cmath>
#include <glm/glm.hpp>

namespace paths {

/// Two positions coincide when they are closer than 1e-5 (compared squared,
/// as 32-bit floats).
[[nodiscard]] inline bool coincide(glm::vec3 a, glm::vec3 b) noexcept {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < 9.99999944e-11f;
}

/// Steps p toward q by at most d: q itself when p is q or q is within d;
/// a negative d steps away from q by |d|.
[[nodiscard]] inline glm::vec3 straightStep(glm::vec3 p, glm::vec3 q, float d) noexcept {
    const glm::vec3 delta = q - p;
    const float squared = glm::dot(delta, delta);
    if (squared == 0.0f || (d >= 0.0f && squared <= d * d)) return q;
    return p + delta / std::sqrt(squared) * d;
}

/// The quadratic curve of a curve node from S through the pull of P to E:
/// exactly S at t = 0 and exactly E at t = 1.
[[nodiscard]] inline glm::vec3 curvePoint(glm::vec3 s, glm::vec3 p, glm::vec3 e, float t) noexcept {
    const float u = 1.0f - t;
    return (u * u) * s + (2.0f * t * u) * p + (t * t) * e;
}

}  // namespace paths
