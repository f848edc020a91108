#include "platform/physics/Collision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <limits>

#include "platform/core/Lanes.h"

namespace engine::physics {

namespace {

constexpr float kEpsilon = 1e-6f;
/// An edge-edge axis must beat the best face axis by this much to be chosen, so resting
/// contacts keep face normals instead of flickering between near-equal axes.
constexpr float kAxisPreference = 1e-3f;

/// A capsule's core segment; a sphere's is a single point.
struct Segment {
    glm::vec3 p0;
    glm::vec3 p1;
};

[[nodiscard]] Segment coreSegment(const ShapeGeometry& shape, const Pose& pose,
                                  const glm::vec3& halfAxis) noexcept {
    if (shape.type != ShapeType::Capsule) return {pose.position, pose.position};
    return {pose.position - halfAxis, pose.position + halfAxis};
}

[[nodiscard]] bool isRounded(ShapeType type) noexcept {
    return type != ShapeType::Box;
}

/// Any unit vector perpendicular to v (or +Y when v is zero).
[[nodiscard]] glm::vec3 perpendicular(const glm::vec3& v) noexcept {
    const float len = glm::length(v);
    if (len < kEpsilon) return {0.0f, 1.0f, 0.0f};
    const glm::vec3 d = v / len;
    const glm::vec3 other = std::abs(d.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(d, other));
}

/// Closest points of two segments (either may be a point).
void closestPoints(const Segment& a, const Segment& b, glm::vec3& onA, glm::vec3& onB) noexcept {
    const glm::vec3 d1 = a.p1 - a.p0;
    const glm::vec3 d2 = b.p1 - b.p0;
    const glm::vec3 r = a.p0 - b.p0;
    const float aa = glm::dot(d1, d1);
    const float ee = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (aa <= kEpsilon && ee <= kEpsilon) {
        // Both points.
    } else if (aa <= kEpsilon) {
        t = std::clamp(f / ee, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (ee <= kEpsilon) {
            s = std::clamp(-c / aa, 0.0f, 1.0f);
        } else {
            const float bb = glm::dot(d1, d2);
            const float denom = aa * ee - bb * bb;
            s = denom > kEpsilon ? std::clamp((bb * f - c * ee) / denom, 0.0f, 1.0f) : 0.0f;
            t = (bb * s + f) / ee;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / aa, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((bb - c) / aa, 0.0f, 1.0f);
            }
        }
    }
    onA = a.p0 + d1 * s;
    onB = b.p0 + d2 * t;
}

/// Sphere and capsule pairs: two rounded segments.
std::optional<ShapeContact> collideRounded(const ShapeGeometry& a, const Pose& poseA,
                                           const glm::vec3& halfAxisA, const ShapeGeometry& b,
                                           const Pose& poseB, const glm::vec3& halfAxisB,
                                           float maxSeparation) noexcept {
    const Segment segA = coreSegment(a, poseA, halfAxisA);
    const Segment segB = coreSegment(b, poseB, halfAxisB);
    glm::vec3 onA;
    glm::vec3 onB;
    closestPoints(segA, segB, onA, onB);
    const glm::vec3 delta = onB - onA;
    const float dist = glm::length(delta);
    const float separation = dist - a.radius - b.radius;
    if (separation > maxSeparation) return std::nullopt;
    glm::vec3 normal;
    if (dist > kEpsilon) {
        normal = delta / dist;
    } else {
        // Cores cross: any direction across the capsule works; prefer A's.
        const glm::vec3 dirA = segA.p1 - segA.p0;
        normal = perpendicular(glm::length(dirA) > kEpsilon ? dirA : segB.p1 - segB.p0);
    }
    return ShapeContact{normal, onA + normal * (a.radius + 0.5f * separation), separation};
}

/// Squared distance from a point to a box centred at the origin.
[[nodiscard]] float squaredDistanceToBox(const glm::vec3& p, const glm::vec3& h) noexcept {
    const glm::vec3 d = p - glm::clamp(p, -h, h);
    return glm::dot(d, d);
}

constexpr float kInvPhi = 0.6180339887f;
constexpr int kGoldenSteps = 24;  // brackets the minimum to 1e-5 of the length

/// What the golden-section search below returns when every comparison finds the lower point
/// no farther: the same parameter for every segment, so it is worked out once, with the
/// search's own arithmetic. NaN if some step would not compare a lower point with a higher
/// one (then nothing is known without the search).
[[nodiscard]] float searchLowEnd() noexcept {
    float lo = 0.0f;
    float hi = 1.0f;
    float t1 = hi - kInvPhi * (hi - lo);
    float t2 = lo + kInvPhi * (hi - lo);
    for (int i = 0; i < kGoldenSteps; ++i) {
        if (!(lo <= t1 && t1 <= t2)) return std::numeric_limits<float>::quiet_NaN();
        hi = t2;
        t2 = t1;
        t1 = hi - kInvPhi * (hi - lo);
    }
    return 0.5f * (lo + hi);
}

/// True when the distance to an origin-centred box never falls as t grows from p0 to p1
/// (p0 + d * t): on every axis the segment keeps still, or moves away from the box or within
/// its slab from a start not behind the slab. The search's points are rounded sums of such
/// terms and rounding is monotonic, so their computed distances never fall either, and each
/// comparison of the search finds the lower point no farther.
[[nodiscard]] bool distanceNeverFalls(const glm::vec3& p0, const glm::vec3& d,
                                      const glm::vec3& h) noexcept {
    for (int i = 0; i < 3; ++i) {
        const bool up = d[i] >= 0.0f && p0[i] >= -h[i];
        const bool down = d[i] <= 0.0f && p0[i] <= h[i];
        if (!up && !down) return false;  // NaN lands here too
    }
    return true;
}

/// Golden-section search for the parameter of the point p0 + d * t nearest to the box.
[[nodiscard]] float goldenSearch(const Segment& s, const glm::vec3& d, const glm::vec3& h) noexcept {
    float lo = 0.0f;
    float hi = 1.0f;
    float t1 = hi - kInvPhi * (hi - lo);
    float t2 = lo + kInvPhi * (hi - lo);
    float f1 = squaredDistanceToBox(s.p0 + d * t1, h);
    float f2 = squaredDistanceToBox(s.p0 + d * t2, h);
    for (int i = 0; i < kGoldenSteps; ++i) {
        if (f1 <= f2) {
            hi = t2;
            t2 = t1;
            f2 = f1;
            t1 = hi - kInvPhi * (hi - lo);
            f1 = squaredDistanceToBox(s.p0 + d * t1, h);
        } else {
            lo = t1;
            t1 = t2;
            f1 = f2;
            t2 = lo + kInvPhi * (hi - lo);
            f2 = squaredDistanceToBox(s.p0 + d * t2, h);
        }
    }
    return 0.5f * (lo + hi);
}

/// Parameter of the segment point nearest to an origin-centred box. The distance is convex
/// along the segment, so a golden-section search finds the global minimum.
[[nodiscard]] float nearestParameterToBox(const Segment& s, const glm::vec3& h) noexcept {
    const glm::vec3 d = s.p1 - s.p0;
    if (glm::dot(d, d) <= kEpsilon) return 0.0f;
    // A runner standing on a floor or leaning on a wall: the search's outcome is known.
    static const float lowEnd = searchLowEnd();
    if (!std::isnan(lowEnd) && distanceNeverFalls(s.p0, d, h)) return lowEnd;
    return goldenSearch(s, d, h);
}

/// Least-penetration axis of a rounded segment that reaches into a box (box-local frame).
/// Candidates are the box faces and the box edges crossed with the segment.
ShapeContact penetrationIntoBox(const Segment& s, float radius, const glm::vec3& h) noexcept {
    const glm::vec3 mid = 0.5f * (s.p0 + s.p1);
    const glm::vec3 half = 0.5f * (s.p1 - s.p0);
    const auto depth = [&](const glm::vec3& axis, float& side) {
        const float dist = glm::dot(axis, mid);
        side = dist < 0.0f ? -1.0f : 1.0f;
        const float boxReach =
            h.x * std::abs(axis.x) + h.y * std::abs(axis.y) + h.z * std::abs(axis.z);
        return boxReach + std::abs(glm::dot(axis, half)) + radius - std::abs(dist);
    };
    glm::vec3 bestAxis(0.0f, 1.0f, 0.0f);
    float bestSide = 1.0f;
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        glm::vec3 axis(0.0f);
        axis[i] = 1.0f;
        float side = 1.0f;
        const float pen = depth(axis, side);
        if (pen < best) {
            best = pen;
            bestAxis = axis;
            bestSide = side;
        }
    }
    for (int i = 0; i < 3; ++i) {
        glm::vec3 edge(0.0f);
        edge[i] = 1.0f;
        const glm::vec3 c = glm::cross(half, edge);
        const float len = glm::length(c);
        if (len < kEpsilon) continue;
        float side = 1.0f;
        const float pen = depth(c / len, side);
        if (pen < best - kAxisPreference) {
            best = pen;
            bestAxis = c / len;
            bestSide = side;
        }
    }
    const glm::vec3 normal = bestAxis * bestSide;  // from the box towards the segment
    const float d0 = glm::dot(s.p0, normal);
    const float d1 = glm::dot(s.p1, normal);
    const glm::vec3 deepest = std::abs(d0 - d1) < kEpsilon ? mid : (d0 < d1 ? s.p0 : s.p1);
    return {normal, deepest - normal * (radius - 0.5f * best), -best};
}

/// A sphere or capsule against a box; the normal points from the box to the rounded shape.
std::optional<ShapeContact> collideBoxRounded(const ShapeGeometry& box, const Pose& boxPose,
                                              const ShapeGeometry& round, const Pose& roundPose,
                                              const glm::vec3& roundHalfAxis,
                                              float maxSeparation) noexcept {
    const glm::quat inv = glm::conjugate(boxPose.rotation);
    const bool unturned = lanes::turnsNothing(boxPose.rotation);  // and so does its inverse
    const Segment world = coreSegment(round, roundPose, roundHalfAxis);
    const auto turn = [unturned](const glm::quat& q, const glm::vec3& v) {
        return unturned ? v : lanes::rotate(q, v);
    };
    const Segment local{turn(inv, world.p0 - boxPose.position),
                        turn(inv, world.p1 - boxPose.position)};
    const glm::vec3& h = box.halfExtents;
    const float t = nearestParameterToBox(local, h);
    const glm::vec3 onSegment = local.p0 + (local.p1 - local.p0) * t;
    const glm::vec3 onBox = glm::clamp(onSegment, -h, h);
    const glm::vec3 delta = onSegment - onBox;
    const float dist = glm::length(delta);
    ShapeContact contact;
    if (dist > kEpsilon) {
        contact.separation = dist - round.radius;
        if (contact.separation > maxSeparation) return std::nullopt;
        contact.normal = delta / dist;
        contact.point = onBox + contact.normal * (0.5f * contact.separation);
    } else {
        contact = penetrationIntoBox(local, round.radius, h);
    }
    contact.normal = turn(boxPose.rotation, contact.normal);
    contact.point = boxPose.position + turn(boxPose.rotation, contact.point);
    return contact;
}

/// One box's world frame.
struct OrientedBox {
    glm::vec3 center;
    std::array<glm::vec3, 3> axes;
    glm::vec3 half;

    OrientedBox(const ShapeGeometry& shape, const Pose& pose) noexcept
        : center(pose.position),
          axes{pose.rotation * glm::vec3(1, 0, 0), pose.rotation * glm::vec3(0, 1, 0),
               pose.rotation * glm::vec3(0, 0, 1)},
          half(shape.halfExtents) {}

    [[nodiscard]] float reach(const glm::vec3& axis) const noexcept {
        return half.x * std::abs(glm::dot(axes[0], axis)) +
               half.y * std::abs(glm::dot(axes[1], axis)) +
               half.z * std::abs(glm::dot(axes[2], axis));
    }

    /// The centre of the face, edge or corner furthest along dir.
    [[nodiscard]] glm::vec3 support(const glm::vec3& dir) const noexcept {
        glm::vec3 p = center;
        for (int i = 0; i < 3; ++i) {
            const float d = glm::dot(axes[i], dir);
            if (std::abs(d) > 1e-3f) p += axes[i] * (d > 0.0f ? half[i] : -half[i]);
        }
        return p;
    }

    [[nodiscard]] glm::vec3 clampInside(const glm::vec3& p) const noexcept {
        const glm::vec3 rel = p - center;
        glm::vec3 out = center;
        for (int i = 0; i < 3; ++i) {
            out += axes[i] * std::clamp(glm::dot(rel, axes[i]), -half[i], half[i]);
        }
        return out;
    }
};

/// Box pairs by the separating axis test over the 15 candidate axes.
std::optional<ShapeContact> collideBoxes(const ShapeGeometry& a, const Pose& poseA,
                                         const ShapeGeometry& b, const Pose& poseB,
                                         float maxSeparation) noexcept {
    const OrientedBox boxA(a, poseA);
    const OrientedBox boxB(b, poseB);
    const glm::vec3 t = boxB.center - boxA.center;
    enum class Feature { FaceA, FaceB, Edges };
    float best = -std::numeric_limits<float>::infinity();
    glm::vec3 bestNormal(0.0f, 1.0f, 0.0f);
    Feature feature = Feature::FaceA;
    const auto consider = [&](const glm::vec3& axis, Feature kind, float preference) {
        const float d = glm::dot(t, axis);
        const float separation = std::abs(d) - boxA.reach(axis) - boxB.reach(axis);
        if (separation > best + preference) {
            best = separation;
            bestNormal = d < 0.0f ? -axis : axis;
            feature = kind;
        }
        return separation <= maxSeparation;
    };
    for (int i = 0; i < 3; ++i) {
        if (!consider(boxA.axes[i], Feature::FaceA, 0.0f)) return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
        if (!consider(boxB.axes[i], Feature::FaceB, 0.0f)) return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const glm::vec3 c = glm::cross(boxA.axes[i], boxB.axes[j]);
            const float len = glm::length(c);
            if (len < kEpsilon) continue;
            if (!consider(c / len, Feature::Edges, kAxisPreference)) return std::nullopt;
        }
    }
    glm::vec3 point;
    switch (feature) {
        case Feature::FaceA:
            point = boxA.clampInside(boxB.support(-bestNormal));
            break;
        case Feature::FaceB:
            point = boxB.clampInside(boxA.support(bestNormal));
            break;
        case Feature::Edges:
            point = 0.5f * (boxA.support(bestNormal) + boxB.support(-bestNormal));
            break;
    }
    return ShapeContact{bestNormal, point, best};
}

}  // namespace

glm::vec3 coreHalfAxis(const ShapeGeometry& shape, const glm::quat& rotation) noexcept {
    if (shape.type != ShapeType::Capsule) return glm::vec3(0.0f);
    return lanes::rotate(rotation, glm::vec3(0.0f, shape.halfHeight, 0.0f));
}

Aabb computeAabb(const ShapeGeometry& shape, const Pose& pose) noexcept {
    return computeAabb(shape, pose, coreHalfAxis(shape, pose.rotation));
}

Aabb computeAabb(const ShapeGeometry& shape, const Pose& pose,
                 const glm::vec3& halfAxis) noexcept {
    switch (shape.type) {
        case ShapeType::Sphere:
            return {pose.position - glm::vec3(shape.radius),
                    pose.position + glm::vec3(shape.radius)};
        case ShapeType::Capsule: {
            const Segment s = coreSegment(shape, pose, halfAxis);
            const glm::vec3 r(shape.radius);
            return {glm::min(s.p0, s.p1) - r, glm::max(s.p0, s.p1) + r};
        }
        case ShapeType::Box: {
            const glm::mat3 m = glm::mat3_cast(pose.rotation);
            const glm::vec3& h = shape.halfExtents;
            glm::vec3 extent;
            for (int row = 0; row < 3; ++row) {
                extent[row] = std::abs(m[0][row]) * h.x + std::abs(m[1][row]) * h.y +
                              std::abs(m[2][row]) * h.z;
            }
            return {pose.position - extent, pose.position + extent};
        }
    }
    return {pose.position, pose.position};
}

std::optional<ShapeContact> collide(const ShapeGeometry& a, const Pose& poseA,
                                    const ShapeGeometry& b, const Pose& poseB,
                                    float maxSeparation) noexcept {
    return collide(a, poseA, coreHalfAxis(a, poseA.rotation), b, poseB,
                   coreHalfAxis(b, poseB.rotation), maxSeparation);
}

std::optional<ShapeContact> collide(const ShapeGeometry& a, const Pose& poseA,
                                    const glm::vec3& halfAxisA, const ShapeGeometry& b,
                                    const Pose& poseB, const glm::vec3& halfAxisB,
                                    float maxSeparation) noexcept {
    if (isRounded(a.type) && isRounded(b.type))
        return collideRounded(a, poseA, halfAxisA, b, poseB, halfAxisB, maxSeparation);
    if (isRounded(b.type)) return collideBoxRounded(a, poseA, b, poseB, halfAxisB, maxSeparation);
    if (isRounded(a.type)) {
        auto contact = collideBoxRounded(b, poseB, a, poseA, halfAxisA, maxSeparation);
        if (contact) contact->normal = -contact->normal;
        return contact;
    }
    return collideBoxes(a, poseA, b, poseB, maxSeparation);
}

}  // namespace engine::physics
