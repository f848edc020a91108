#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/ShapeDef.h"

namespace engine {

class RigidBody;
class PhysicsSystem;

/// A physics shape on a scene object. It belongs to the nearest rigid body on
/// its object or an ancestor; without one it is static (moving its object
/// moves it). A trigger lets others pass and reports trigger entry.
class Collider : public Component {
public:
    bool isTrigger = false;

    /// The shape's offset from the object's origin, in its local frame.
    [[nodiscard]] glm::vec3 center() const noexcept { return center_; }
    void setCenter(glm::vec3 center);

    void onCreate() override;
    void onDestroy() override;

    /// Switches between trigger and solid at run time.
    void setTrigger(bool trigger);
    /// The body this shape moves with, or nullptr for a static shape.
    [[nodiscard]] RigidBody* attachedRigidbody() const;

    /// The shape in the object's local frame, sizes scaled by `scale`.
    [[nodiscard]] virtual physics::ShapeDef shapeDef(glm::vec3 scale) const = 0;

private:
    friend class PhysicsSystem;
    glm::vec3 center_{0.0f};
    physics::ShapeId shape_;
    Ref<RigidBody> body_;  // the body the shape was made for
    std::uint64_t serial_ = 0;
    physics::Pose lastPose_;
    // What lastPose_ was computed from: equal inputs mean an unchanged pose.
    // A static shape's pose is its object's world pose (its pose version);
    // a shape on a body is placed from the local transforms between its
    // object and the body's (the sum of their local versions, in the
    // hierarchy of that time) and the body's scale.
    std::uint64_t lastPoseVersion_ = 0;
    std::uint64_t lastHierarchyVersion_ = 0;
    const Object* lastBodyObject_ = nullptr;
    glm::vec3 lastBodyScale_{1.0f};
    glm::vec3 lastCenter_{0.0f};
    bool poseKnown_ = false;
    // The physics system's list it is in: none (inactive), queued (to look at
    // next sync), carried (by a body), watched (static). Unlisted: not yet.
    enum class List : std::uint8_t { Unlisted, None, Queued, Carried, Watched };
    List listedIn_ = List::Unlisted;
    bool queued_ = false;  // in the queue, whatever the list
    // The body found by the last walk up the parents, valid while the world's
    // hierarchy version is the one it was found at.
    mutable RigidBody* foundBody_ = nullptr;
    mutable std::uint64_t foundAtVersion_ = 0;
};

/// A box of `size` (full edge lengths).
class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};
    [[nodiscard]] physics::ShapeDef shapeDef(glm::vec3 scale) const override;
    [[nodiscard]] std::optional<FieldError> validate() const override;
};

/// A sphere of `radius`.
class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    [[nodiscard]] physics::ShapeDef shapeDef(glm::vec3 scale) const override;
    [[nodiscard]] std::optional<FieldError> validate() const override;
};

/// A capsule along the local Y axis: `height` from end to end, `radius`.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    [[nodiscard]] physics::ShapeDef shapeDef(glm::vec3 scale) const override;
    [[nodiscard]] std::optional<FieldError> validate() const override;
};

}  // namespace engine
