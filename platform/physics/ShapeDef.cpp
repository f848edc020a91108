/*
 * Builds definitions for boxes, spheres and capsules, and checks a definition, returning the first
 * problem found as text. The factories set the type and its own sizes, leave the rest at the
 * defaults and check nothing, so a bad radius shows up only in validateShapeDef.
 */
#include "platform/physics/ShapeDef.h"

#include "platform/physics/Validation.h"

namespace engine::physics {

ShapeDef ShapeDef::box(const glm::vec3& halfExtents) noexcept {
    ShapeDef def;
    def.type = ShapeType::Box;
    def.halfExtents = halfExtents;
    return def;
}

ShapeDef ShapeDef::sphere(float radius) noexcept {
    ShapeDef def;
    def.type = ShapeType::Sphere;
    def.radius = radius;
    return def;
}

ShapeDef ShapeDef::capsule(float radius, float halfHeight) noexcept {
    ShapeDef def;
    def.type = ShapeType::Capsule;
    def.radius = radius;
    def.halfHeight = halfHeight;
    return def;
}

namespace {

// Looks at just the sizes the type uses: a sphere with zero halfExtents still passes.
std::optional<std::string> validateSize(const ShapeDef& def) {
    switch (def.type) {
        case ShapeType::Box:
            if (!isPositive(def.halfExtents.x) || !isPositive(def.halfExtents.y) ||
                !isPositive(def.halfExtents.z)) {
                return "shape: box half extents must be finite numbers > 0";
            }
            return std::nullopt;
        case ShapeType::Sphere:
            if (!isPositive(def.radius)) return "shape: sphere radius must be a finite number > 0";
            return std::nullopt;
        case ShapeType::Capsule:
            if (!isPositive(def.radius)) return "shape: capsule radius must be a finite number > 0";
            // Zero is allowed because the cylinder part may vanish, which leaves a sphere of the
            // same radius.
            if (!isNonNegative(def.halfHeight)) {
                return "shape: capsule half height must be a finite number >= 0";
            }
            return std::nullopt;
    }
    // Reached when type holds a value outside the enumerators above, such as one cast from an
    // integer.
    return "shape: unknown shape type";
}

}  // namespace

std::optional<std::string> validateShapeDef(const ShapeDef& def) {
    if (auto sizeError = validateSize(def)) return sizeError;
    if (!isFinite(def.position)) return "shape: position is not finite";
    // The length need not be 1: a quaternion with w = 2 and the rest 0 has squared length 4 and
    // passes.
    if (!isUsableRotation(def.rotation))
        return "shape: rotation is not a finite non-zero quaternion";
    if (!isNonNegative(def.friction)) return "shape: friction must be a finite number >= 0";
    // The negated range also refuses NaN, which fails both comparisons.
    if (!(def.restitution >= 0.0f && def.restitution <= 1.0f)) {
        return "shape: restitution must lie in [0, 1]";
    }
    return std::nullopt;
}

}  // namespace engine::physics
