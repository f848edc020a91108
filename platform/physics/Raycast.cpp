/*
 * Moves a world-space ray into the shape's own frame, runs the routine for its type there, and
 * turns the resulting normal back into world space. The shape routines therefore deal only with
 * shapes centred on the origin and aligned with the axes, and know nothing of the distance limit,
 * which is applied once at the end. Distances need no conversion, because a rigid pose keeps
 * lengths.
 */
#include "platform/physics/Raycast.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace engine::physics {

namespace {

/// Entry distance into a sphere from an origin outside it. The discriminant comes from the
/// ray's closest approach rather than b*b - c, which loses all precision far away.
std::optional<float> enterSphere(const glm::vec3& center, float radius, const glm::vec3& origin,
                                 const glm::vec3& dir) noexcept {
    const glm::vec3 m = origin - center;
    const float b = glm::dot(m, dir);
    // A positive b means the centre lies behind the origin, so from outside the sphere can't be
    // ahead.
    if (glm::dot(m, m) <= radius * radius || b > 0.0f) return std::nullopt;
    // Offset from the centre to the ray's closest point. With radius 1, origin (0, 0, -5) and
    // direction +Z, b is -5, miss is zero, disc is 1 and the entry is 5 - 1 = 4.
    const glm::vec3 miss = m - dir * b;
    const float disc = radius * radius - glm::dot(miss, miss);
    if (disc < 0.0f) return std::nullopt;
    return -b - std::sqrt(disc);
}

std::optional<RayShapeHit> raySphere(float radius, const glm::vec3& o,
                                     const glm::vec3& d) noexcept {
    const auto t = enterSphere(glm::vec3(0.0f), radius, o, d);
    if (!t) return std::nullopt;
    return RayShapeHit{*t, (o + d * *t) / radius};
}

/// Capsule along local Y: the side of the cylinder, then the two end caps.
std::optional<RayShapeHit> rayCapsule(float radius, float halfHeight, const glm::vec3& o,
                                      const glm::vec3& d) noexcept {
    const glm::vec3 nearestCore(0.0f, std::clamp(o.y, -halfHeight, halfHeight), 0.0f);
    // The caps can't make this check: from the middle of a long capsule, a ray along the axis
    // would otherwise report entering the far cap's sphere from within.
    if (glm::dot(o - nearestCore, o - nearestCore) <= radius * radius) return std::nullopt;
    std::optional<RayShapeHit> best;
    // The side, in the XZ plane: the same closest-approach form with the direction's
    // horizontal part made unit length.
    const float across = std::sqrt(d.x * d.x + d.z * d.z);
    if (across > kRayParallel) {
        const float ux = d.x / across;
        const float uz = d.z / across;
        const float b = o.x * ux + o.z * uz;
        const float missX = o.x - ux * b;
        const float missZ = o.z - uz * b;
        const float disc = radius * radius - (missX * missX + missZ * missZ);
        if (disc >= 0.0f) {
            // Dividing by across turns horizontal distance into distance along the ray: 3 across
            // at 0.6 per unit gives 5.
            const float t = (-b - std::sqrt(disc)) / across;
            const glm::vec3 p = o + d * t;
            if (t >= 0.0f && std::abs(p.y) <= halfHeight) {
                best = RayShapeHit{t, glm::vec3(p.x, 0.0f, p.z) / radius};
            }
        }
    }
    for (const float capY : {-halfHeight, halfHeight}) {
        const glm::vec3 center(0.0f, capY, 0.0f);
        const auto t = enterSphere(center, radius, o, d);
        // The lower cap is tested first, so a ray coming straight down finds it before the nearer
        // upper one, which must then replace it.
        if (t && (!best || *t < best->distance)) {
            best = RayShapeHit{*t, (o + d * *t - center) / radius};
        }
    }
    return best;
}

std::optional<RayShapeHit> rayBox(const glm::vec3& h, const glm::vec3& o,
                                  const glm::vec3& d) noexcept {
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    glm::vec3 normal(0.0f);
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        inside = inside && std::abs(o[i]) <= h[i];
        if (std::abs(d[i]) < kRayParallel) {
            if (std::abs(o[i]) > h[i]) return std::nullopt;
            continue;
        }
        const float sign = d[i] > 0.0f ? 1.0f : -1.0f;
        // The sign picks the face the ray meets first. With h = 1, o = -3 and d = 1, tNear is 2
        // and tFar is 4.
        const float tNear = (-sign * h[i] - o[i]) / d[i];
        const float tFar = (sign * h[i] - o[i]) / d[i];
        if (tNear > enter) {
            enter = tNear;
            normal = glm::vec3(0.0f);
            normal[i] = -sign;
        }
        leave = std::min(leave, tFar);
    }
    // The ray is in the box only while within all three slabs, from the latest entry to the
    // earliest exit; a negative entry puts the box behind.
    if (inside || enter > leave || enter < 0.0f) return std::nullopt;
    return RayShapeHit{enter, normal};
}

}  // namespace

std::optional<RayShapeHit> raycastShape(const ShapeGeometry& shape, const Pose& pose,
                                        const glm::vec3& origin, const glm::vec3& direction,
                                        float maxDistance) noexcept {
    // The conjugate is the inverse only for a unit quaternion, so pose.rotation must be
    // normalized.
    const glm::quat inv = glm::conjugate(pose.rotation);
    const glm::vec3 o = inv * (origin - pose.position);
    const glm::vec3 d = inv * direction;
    std::optional<RayShapeHit> hit;
    switch (shape.type) {
        case ShapeType::Sphere:
            hit = raySphere(shape.radius, o, d);
            break;
        case ShapeType::Capsule:
            hit = rayCapsule(shape.radius, shape.halfHeight, o, d);
            break;
        case ShapeType::Box:
            hit = rayBox(shape.halfExtents, o, d);
            break;
    }
    if (!hit || hit->distance > maxDistance) return std::nullopt;
    hit->normal = glm::normalize(pose.rotation * hit->normal);
    return hit;
}

}  // namespace engine::physics
