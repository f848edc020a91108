/*
 * Connects scene colliders to the physics system and turns their sizes into shape definitions.
 * Creation, destruction and later changes are passed to the system, and skipped when the world has
 * no such service. The shapeDef() overrides apply the scale and clamp the result, while validate()
 * checks only the unscaled fields.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"

namespace engine {

void Collider::onCreate() {
    if (auto* system = world().service<PhysicsSystem>()) system->add(*this);
}

void Collider::onDestroy() {
    if (auto* system = world().service<PhysicsSystem>()) system->remove(*this);
}

void Collider::setCenter(glm::vec3 center) {
    center_ = center;
    // Before onCreate (a scene being read) the shape is yet to be made from it.
    if (serial_ == 0) return;
    if (auto* system = world().service<PhysicsSystem>()) system->queue(*this);
}

void Collider::setTrigger(bool trigger) {
    isTrigger = trigger;
    if (auto* system = world().service<PhysicsSystem>()) system->refreshTrigger(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    const std::uint64_t version = world().hierarchyVersion();
    // A null result is cached too, so a static shape does not repeat the walk until the hierarchy
    // version changes.
    if (foundAtVersion_ == version) return foundBody_;
    foundBody_ = nullptr;
    // Starts at the collider's own object, so the nearest body wins.
    for (Object* o = &object(); o != nullptr && foundBody_ == nullptr; o = o->parent())
        foundBody_ = o->getComponent<RigidBody>();
    foundAtVersion_ = version;
    return foundBody_;
}

namespace {
// The finite test is there for infinity, which would pass v > 0.
bool positive(float v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

physics::ShapeDef BoxCollider::shapeDef(glm::vec3 scale) const {
    // Half extents: an edge of 2 at scale 3 gives 3. A zero or negative scale ends at the 1e-4
    // floor.
    return physics::ShapeDef::box(glm::max(size * scale * 0.5f, glm::vec3(1e-4f)));
}

std::optional<FieldError> BoxCollider::validate() const {
    if (!positive(size.x) || !positive(size.y) || !positive(size.z))
        return FieldError{"size", "every edge must be greater than 0"};
    return std::nullopt;
}

physics::ShapeDef SphereCollider::shapeDef(glm::vec3 scale) const {
    // The largest axis scale wins, keeping it a sphere: radius 0.5 at scale (1, 2, 3) gives 1.5.
    return physics::ShapeDef::sphere(std::max(radius * std::max({scale.x, scale.y, scale.z}), 1e-4f));
}

std::optional<FieldError> SphereCollider::validate() const {
    if (!positive(radius)) return FieldError{"radius", "must be greater than 0"};
    return std::nullopt;
}

physics::ShapeDef CapsuleCollider::shapeDef(glm::vec3 scale) const {
    const float r = std::max(radius * std::max(scale.x, scale.z), 1e-4f);
    // At unit scale, height 2 and radius 0.5 leave a half-length of 1 - 0.5 = 0.5 between the end
    // spheres' centres.
    const float h = height * scale.y;
    // A capsule shorter than its two end spheres is a sphere.
    return physics::ShapeDef::capsule(r, std::max(0.0f, h * 0.5f - r));
}

std::optional<FieldError> CapsuleCollider::validate() const {
    if (!positive(radius)) return FieldError{"radius", "must be greater than 0"};
    if (!positive(height)) return FieldError{"height", "must be greater than 0"};
    return std::nullopt;
}

}  // namespace engine
