/*
 * Keeps the simulation behind a pointer, so code that includes only the header needs no definition
 * of WorldState. Each member function with a body here hands its arguments unchanged to the
 * WorldState function of the same name and returns that result; handle checks, refusals and
 * stepping all happen there. Nothing here tests state_ for null, so a world that has been moved
 * from may only be destroyed or assigned to. The pointer does not pass constness on, so the
 * compiler won't object if a const method here calls a WorldState function that changes something.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/WorldState.h"

namespace engine::physics {

PhysicsWorld::PhysicsWorld(const WorldDef& def) : state_(std::make_unique<WorldState>(def)) {}
// Defaulted here rather than in the header because unique_ptr must see the complete WorldState to
// delete it. The move assignment below needs this too, as it deletes the state it replaces.
PhysicsWorld::~PhysicsWorld() = default;
// Moving hands over the pointer and leaves the WorldState where it is on the heap, so a reference
// taken earlier through state() stays good and now belongs to the new world.
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

BodyId PhysicsWorld::createBody(const BodyDef& def) {
    return state_->createBody(def);
}

void PhysicsWorld::destroyBody(BodyId id) {
    state_->destroyBody(id);
}

bool PhysicsWorld::isValid(BodyId id) const noexcept {
    return state_->isValid(id);
}

// BodyType has no value for "no such body", so the answer for a dead handle looks like a real
// type; ask isValid() first where that matters.
BodyType PhysicsWorld::bodyType(BodyId id) const noexcept {
    return state_->bodyType(id);
}

bool PhysicsWorld::setBodyType(BodyId id, BodyType type) noexcept {
    return state_->setBodyType(id, type);
}

glm::vec3 PhysicsWorld::position(BodyId id) const noexcept {
    return state_->position(id);
}

bool PhysicsWorld::setPosition(BodyId id, const glm::vec3& position) noexcept {
    return state_->setPosition(id, position);
}

glm::quat PhysicsWorld::rotation(BodyId id) const noexcept {
    return state_->rotation(id);
}

bool PhysicsWorld::setRotation(BodyId id, const glm::quat& rotation) noexcept {
    return state_->setRotation(id, rotation);
}

bool PhysicsWorld::setPose(BodyId id, const glm::vec3* position, const glm::quat* rotation) noexcept {
    return state_->setPose(id, position, rotation);
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const noexcept {
    return state_->velocity(id);
}

bool PhysicsWorld::setVelocity(BodyId id, const glm::vec3& velocity) noexcept {
    return state_->setVelocity(id, velocity);
}

glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const noexcept {
    return state_->angularVelocity(id);
}

bool PhysicsWorld::setAngularVelocity(BodyId id, const glm::vec3& angularVelocity) noexcept {
    return state_->setAngularVelocity(id, angularVelocity);
}

// The velocity depends on dt, so pass the same dt that the next step() will get: 0.1 m in 0.02 s
// needs 5 m/s.
bool PhysicsWorld::setTargetTransform(BodyId id, const glm::vec3& position, const glm::quat& rotation, float dt) noexcept {
    return state_->setTargetTransform(id, position, rotation, dt);
}

float PhysicsWorld::mass(BodyId id) const noexcept {
    return state_->mass(id);
}

bool PhysicsWorld::setMass(BodyId id, float mass) noexcept {
    return state_->setMass(id, mass);
}

bool PhysicsWorld::setLinearDrag(BodyId id, float drag) noexcept {
    return state_->setLinearDrag(id, drag);
}

bool PhysicsWorld::setAngularDrag(BodyId id, float drag) noexcept {
    return state_->setAngularDrag(id, drag);
}

bool PhysicsWorld::setUseGravity(BodyId id, bool useGravity) noexcept {
    return state_->setUseGravity(id, useGravity);
}

bool PhysicsWorld::setFreezeRotation(BodyId id, glm::bvec3 freeze) noexcept {
    return state_->setFreezeRotation(id, freeze);
}

std::uint64_t PhysicsWorld::bodyUserId(BodyId id) const noexcept {
    return state_->bodyUserId(id);
}

bool PhysicsWorld::applyImpulse(BodyId id, const glm::vec3& impulse) noexcept {
    return state_->applyImpulse(id, impulse);
}

// Unlike an impulse, the effect scales with the step: on 2 kg, an impulse of 10 N*s adds 5 m/s,
// while a force of 10 N over 0.02 s adds 0.1 m/s.
bool PhysicsWorld::addForce(BodyId id, const glm::vec3& force) noexcept {
    return state_->addForce(id, force);
}

ShapeId PhysicsWorld::createShape(BodyId body, const ShapeDef& def) {
    return state_->createShape(body, def);
}

ShapeId PhysicsWorld::createStaticShape(const ShapeDef& def) {
    return state_->createStaticShape(def);
}

void PhysicsWorld::destroyShape(ShapeId id) {
    state_->destroyShape(id);
}

// BodyId and ShapeId have the same fields but are separate types, which selects the overload;
// equal numbers in the two name unrelated things.
bool PhysicsWorld::isValid(ShapeId id) const noexcept {
    return state_->isValid(id);
}

// Null has two meanings here; isValid(id) tells a static shape from a dead handle.
BodyId PhysicsWorld::shapeBody(ShapeId id) const noexcept {
    return state_->shapeBody(id);
}

std::uint64_t PhysicsWorld::shapeUserId(ShapeId id) const noexcept {
    return state_->shapeUserId(id);
}

bool PhysicsWorld::setShapeUserId(ShapeId id, std::uint64_t userId) noexcept {
    return state_->setShapeUserId(id, userId);
}

bool PhysicsWorld::isTrigger(ShapeId id) const noexcept {
    return state_->isTrigger(id);
}

bool PhysicsWorld::setTrigger(ShapeId id, bool isTrigger) noexcept {
    return state_->setTrigger(id, isTrigger);
}

// With an unrotated body at x = 10, a position of x = 1 puts its shape at x = 11 in the world; a
// static shape would go to x = 1.
bool PhysicsWorld::setShapeTransform(ShapeId id, const glm::vec3& position, const glm::quat& rotation) noexcept {
    return state_->setShapeTransform(id, position, rotation);
}

Pose PhysicsWorld::shapeWorldPose(ShapeId id) const noexcept {
    return state_->shapeWorldPose(id);
}

std::optional<Aabb> PhysicsWorld::shapeBounds(ShapeId id) const noexcept {
    return state_->shapeBounds(id);
}

// Not noexcept, unlike the setters, so an exception from the state reaches the caller instead of
// ending the program.
void PhysicsWorld::step(float dt) {
    state_->step(dt);
}

// The span owns nothing; read it before the next step() refills the list.
std::span<const TriggerBeginEvent> PhysicsWorld::triggerBeginEvents() const noexcept {
    return state_->triggerBeginEvents();
}

std::span<const CollisionBeginEvent> PhysicsWorld::collisionBeginEvents() const noexcept {
    return state_->collisionBeginEvents();
}

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, const RayFilter& filter) const {
    return state_->raycast(origin, direction, maxDistance, filter);
}

glm::vec3 PhysicsWorld::gravity() const noexcept {
    return state_->gravity();
}

bool PhysicsWorld::setGravity(const glm::vec3& gravity) noexcept {
    return state_->setGravity(gravity);
}

std::size_t PhysicsWorld::bodyCount() const noexcept {
    return state_->bodyCount();
}

std::size_t PhysicsWorld::shapeCount() const noexcept {
    return state_->shapeCount();
}

std::size_t PhysicsWorld::contactCount() const noexcept {
    return state_->contactCount();
}

int PhysicsWorld::velocityPasses() const noexcept {
    return state_->velocityPasses();
}

// A view, not a copy: make a std::string of it to keep the text past later calls.
std::string_view PhysicsWorld::lastError() const noexcept {
    return state_->lastError();
}

}  // namespace engine::physics
