/*
 * Steps and blends positions and rotations, with separate branches where the general formula would
 * divide by zero or by nearly zero.
 */
#include "platform/core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

glm::vec3 moveTowards(glm::vec3 p, glm::vec3 q, float maxDistance) noexcept {
    const glm::vec3 d = q - p;
    const float squared = glm::dot(d, d);
    // Returning q itself makes arrival exact. A negative maxDistance moves away from q: from 0
    // towards 10 by -2 gives -2.
    if (squared == 0.0f || (maxDistance >= 0.0f && squared <= maxDistance * maxDistance)) return q;
    return p + d / std::sqrt(squared) * maxDistance;
}

glm::vec3 slerpPosition(glm::vec3 a, glm::vec3 b, float t) noexcept {
    // Written as a negation so that a NaN fraction also returns a.
    if (!(t > 0.0f)) return a;
    if (t >= 1.0f) return b;
    const float lengthA = glm::length(a);
    const float lengthB = glm::length(b);
    // A zero vector has no direction to turn: blend straight.
    if (lengthA < 1e-6f || lengthB < 1e-6f) return a + (b - a) * t;
    const glm::vec3 ua = a / lengthA;
    const glm::vec3 ub = b / lengthB;
    const float cosine = std::clamp(glm::dot(ua, ub), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float length = lengthA + (lengthB - lengthA) * t;
    if (angle < 1e-4f) return glm::normalize(ua + (ub - ua) * t) * length;
    glm::vec3 direction;
    if (cosine < -0.9999f) {
        // Opposite directions: any perpendicular axis is a shortest arc.
        glm::vec3 axis = glm::cross(ua, glm::vec3(0, 1, 0));
        if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(ua, glm::vec3(1, 0, 0));
        direction = glm::angleAxis(angle * t, glm::normalize(axis)) * ua;
    } else {
        const float s = std::sin(angle);
        // For lengths 2 and 4 at right angles and t = 0.5, both weights are about 0.707, giving a
        // direction at 45 degrees and a length of 3.
        direction = (std::sin((1.0f - t) * angle) / s) * ua + (std::sin(t * angle) / s) * ub;
    }
    return glm::normalize(direction) * length;
}

glm::quat slerpRotation(glm::quat a, glm::quat b, float t) noexcept {
    t = std::clamp(t, 0.0f, 1.0f);
    // A quaternion and its negative are the same rotation, so flipping b changes only the path
    // taken.
    if (glm::dot(a, b) < 0.0f) b = -b;  // the shorter way round
    return glm::normalize(glm::slerp(a, b, t));
}

}  // namespace engine
