/*
 * Connects a scene object's body to the physics world, reaching the simulated body through system_
 * and the handle body_. Creation offers the component to the world's PhysicsSystem, if there is
 * one, and destruction withdraws it. While the handle names no live body, velocities are read from
 * the component's own copies, which the velocity setters write in either case.
 */
#include "platform/physics/RigidBody.h"

#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/WorldState.h"

namespace engine {

void RigidBody::onCreate() {
    if (auto* system = world().service<PhysicsSystem>()) system->add(*this);
}

void RigidBody::onDestroy() {
    if (system_ != nullptr) system_->remove(*this);
}

std::optional<FieldError> RigidBody::validate() const {
    // NaN compares false with <= 0, so the finite test is what rejects it; mass is later a
    // divisor.
    if (!std::isfinite(mass) || mass <= 0.0f) return FieldError{"mass", "must be greater than 0"};
    if (drag < 0.0f) return FieldError{"drag", "must not be negative"};
    if (angularDrag < 0.0f) return FieldError{"angularDrag", "must not be negative"};
    return std::nullopt;
}

bool RigidBody::simulated() const {
    // The null test must come first; callers rely on true meaning system_ can be dereferenced.
    return system_ != nullptr && system_->physicsWorld().state().isValid(body_);
}

void RigidBody::addImpulse(glm::vec3 impulse) {
    if (isKinematic) return;
    if (system_ != nullptr) system_->syncBody(*this);  // fields set by code since the last tick
    if (simulated()) {
        system_->physicsWorld().state().applyImpulse(body_, impulse);
    } else {
        // With no live body the kept velocity takes the change: an impulse of 6 on mass 2 adds 3.
        velocity_ += impulse / mass;
    }
}

void RigidBody::addForce(glm::vec3 force) {
    if (isKinematic || system_ == nullptr) return;
    system_->syncBody(*this);
    // Unlike an impulse, a force on a body outside the simulation is dropped, not kept for later.
    if (simulated()) system_->physicsWorld().state().addForce(body_, force);
}

glm::vec3 RigidBody::velocity() const {
    return simulated() ? system_->physicsWorld().state().velocity(body_) : velocity_;
}

// The setters below hand the value to the world, which refuses a handle of no live body:
// no simulated() check first.
void RigidBody::setVelocity(glm::vec3 velocity) {
    velocity_ = velocity;
    if (system_ != nullptr) system_->physicsWorld().state().setVelocity(body_, velocity);
}

glm::vec3 RigidBody::angularVelocity() const {
    return simulated() ? system_->physicsWorld().state().angularVelocity(body_) : angularVelocity_;
}

void RigidBody::setAngularVelocity(glm::vec3 angularVelocity) {
    angularVelocity_ = angularVelocity;
    if (system_ != nullptr) system_->physicsWorld().state().setAngularVelocity(body_, angularVelocity);
}

void RigidBody::setKinematic(bool kinematic) {
    isKinematic = kinematic;
    // The world also clears the accumulated force and ends a pending target move, restoring the
    // velocity held before it.
    if (system_ != nullptr)
        system_->physicsWorld().state().setBodyType(
            body_, kinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic);
}

void RigidBody::setMass(float newMass) {
    // A refused mass leaves both the field and the simulated body as they were.
    if (!std::isfinite(newMass) || newMass <= 0.0f) return;
    mass = newMass;
    if (system_ != nullptr) system_->physicsWorld().state().setMass(body_, newMass);
}

}  // namespace engine
