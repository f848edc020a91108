#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

#include "platform/core/Component.h"
#include "platform/physics/PhysicsTypes.h"

namespace engine {

class PhysicsSystem;

/// The rigid body of a scene object. Its colliders (on the object or its
/// children) move with it. While the object is inactive the body is out of
/// the simulation and keeps its velocity for when it returns.
class RigidBody final : public Component {
public:
    float mass = 1.0f;          ///< kg, > 0
    float drag = 0.0f;          ///< 1/s: velocity *= max(0, 1 - drag * dt) per step
    float angularDrag = 0.05f;  ///< 1/s, the same rule for the turning
    bool useGravity = true;
    bool isKinematic = false;   ///< moved only by code; ignores forces, impulses and gravity
    bool freezeRotation = false;  ///< never turned by the simulation

    void onCreate() override;
    void onDestroy() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// Changes the velocity by impulse / mass (nothing for a kinematic body).
    void addImpulse(glm::vec3 impulse);
    /// A force acting during the next physics step.
    void addForce(glm::vec3 force);
    [[nodiscard]] glm::vec3 velocity() const;
    void setVelocity(glm::vec3 velocity);
    [[nodiscard]] glm::vec3 angularVelocity() const;
    void setAngularVelocity(glm::vec3 angularVelocity);
    void setKinematic(bool kinematic);
    void setMass(float newMass);

private:
    friend class PhysicsSystem;
    [[nodiscard]] bool simulated() const;

    PhysicsSystem* system_ = nullptr;
    physics::BodyId body_;
    // Kept while the body is out of the simulation (not yet created, object inactive).
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 lastPosition_{0.0f};
    glm::quat lastRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // The object's pose version when lastPosition_ and lastRotation_ were
    // read from it: while it stays the same the object has not moved.
    std::uint64_t lastPoseVersion_ = 0;
    bool poseRead_ = false;
    // The fields as last pushed to the simulated body (setting a field to
    // the value it holds changes nothing there).
    struct Fields {
        float mass = 0.0f;
        float drag = 0.0f;
        float angularDrag = 0.0f;
        bool useGravity = false;
        bool freezeRotation = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };
    Fields pushed_;
    bool fieldsPushed_ = false;
};

}  // namespace engine
