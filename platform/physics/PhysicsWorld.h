#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/physics/BodyDef.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/ShapeDef.h"

namespace engine::physics {

class WorldState;

/// World-wide settings.
struct WorldDef {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  ///< m/s^2.
    int velocityIterations = 8;             ///< Contact velocity passes per step, >= 1.
    int positionIterations = 3;             ///< Overlap correction passes per step, >= 0.
};

/// A rigid-body world: bodies own shapes; shapes without a body are static. Handles of
/// destroyed objects are refused everywhere (getters return neutral values, setters false).
///
/// Rotation is simplified: angular velocity only integrates orientation (there is no inertia
/// tensor), and contacts push bodies linearly without inducing torque. That keeps upright
/// runners upright and is all the game's obstacles need.
///
/// Each step: velocities integrate (gravity, forces, drag), the broad phase pairs shapes,
/// the narrow phase finds contacts (speculatively, up to the gap a pair closes in one step,
/// so that runners and falling bodies stop at surfaces instead of sinking in), an iterative
/// solver removes approaching velocity with friction, positions integrate, remaining
/// overlaps are pushed apart (mass-weighted, beyond a small slop), then the begin events are
/// collected. User code is never called from inside a step.
class PhysicsWorld {
  public:
    explicit PhysicsWorld(const WorldDef& def = {});
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

    // --- Bodies -----------------------------------------------------------------------

    /// A new body, or a null handle when the definition is refused (see lastError()).
    [[nodiscard]] BodyId createBody(const BodyDef& def);
    /// Destroys the body and all its shapes. Ignores dead handles.
    void destroyBody(BodyId id);
    [[nodiscard]] bool isValid(BodyId id) const noexcept;

    [[nodiscard]] BodyType bodyType(BodyId id) const noexcept;
    /// Switches between dynamic and kinematic; velocity is kept.
    bool setBodyType(BodyId id, BodyType type) noexcept;
    [[nodiscard]] glm::vec3 position(BodyId id) const noexcept;
    /// Teleports the body (its shapes follow at once, for ray queries too).
    bool setPosition(BodyId id, const glm::vec3& position) noexcept;
    [[nodiscard]] glm::quat rotation(BodyId id) const noexcept;
    /// Sets the orientation (normalised); teleports like setPosition.
    bool setRotation(BodyId id, const glm::quat& rotation) noexcept;
    /// setPosition (when `position` is given) then setRotation (when `rotation` is), with the
    /// shapes placed once. True when any of them was set.
    bool setPose(BodyId id, const glm::vec3* position, const glm::quat* rotation) noexcept;
    [[nodiscard]] glm::vec3 velocity(BodyId id) const noexcept;
    bool setVelocity(BodyId id, const glm::vec3& velocity) noexcept;
    [[nodiscard]] glm::vec3 angularVelocity(BodyId id) const noexcept;
    bool setAngularVelocity(BodyId id, const glm::vec3& angularVelocity) noexcept;
    /// Moves a kinematic body to the pose during the next step of dt seconds, with the
    /// velocity that gets it there, so that it pushes dynamic bodies along instead of
    /// teleporting into them (moving obstacles, platforms). After that step the body has its
    /// earlier velocity again. setPosition, setRotation, setVelocity or setBodyType before
    /// the step cancel it. Refused for dynamic bodies and bad input.
    bool setTargetTransform(BodyId id, const glm::vec3& position, const glm::quat& rotation,
                            float dt) noexcept;
    [[nodiscard]] float mass(BodyId id) const noexcept;
    /// Refused unless finite and > 0.
    bool setMass(BodyId id, float mass) noexcept;
    bool setLinearDrag(BodyId id, float drag) noexcept;
    bool setAngularDrag(BodyId id, float drag) noexcept;
    bool setUseGravity(BodyId id, bool useGravity) noexcept;
    bool setFreezeRotation(BodyId id, glm::bvec3 freeze) noexcept;
    [[nodiscard]] std::uint64_t bodyUserId(BodyId id) const noexcept;

    /// Changes a dynamic body's velocity by impulse / mass (N*s). Returns false (and does
    /// nothing) for kinematic bodies, dead handles and non-finite impulses.
    bool applyImpulse(BodyId id, const glm::vec3& impulse) noexcept;
    /// Adds a force (N) acting during the next step only. Kinematic bodies ignore it.
    bool addForce(BodyId id, const glm::vec3& force) noexcept;

    // --- Shapes -----------------------------------------------------------------------

    /// A shape attached to a body (def pose relative to it), or null when the body is dead or
    /// the definition is refused (see lastError()).
    [[nodiscard]] ShapeId createShape(BodyId body, const ShapeDef& def);
    /// A shape without a body (def pose in world space). It never moves by itself.
    [[nodiscard]] ShapeId createStaticShape(const ShapeDef& def);
    /// Destroys the shape; its contacts end without events. Ignores dead handles.
    void destroyShape(ShapeId id);
    [[nodiscard]] bool isValid(ShapeId id) const noexcept;

    /// The owning body, or null for a static shape or a dead handle.
    [[nodiscard]] BodyId shapeBody(ShapeId id) const noexcept;
    [[nodiscard]] std::uint64_t shapeUserId(ShapeId id) const noexcept;
    bool setShapeUserId(ShapeId id, std::uint64_t userId) noexcept;
    [[nodiscard]] bool isTrigger(ShapeId id) const noexcept;
    bool setTrigger(ShapeId id, bool isTrigger) noexcept;
    /// Moves the shape: relative to its body, or in world space for a static shape.
    bool setShapeTransform(ShapeId id, const glm::vec3& position,
                           const glm::quat& rotation) noexcept;
    /// The shape's current world pose.
    [[nodiscard]] Pose shapeWorldPose(ShapeId id) const noexcept;
    [[nodiscard]] std::optional<Aabb> shapeBounds(ShapeId id) const noexcept;

    // --- Simulation and queries -------------------------------------------------------

    /// Advances the world by dt seconds (the game uses 0.02). A non-finite or non-positive dt
    /// does nothing. Clears and refills the event lists.
    void step(float dt);

    /// Trigger overlaps that began during the last step.
    [[nodiscard]] std::span<const TriggerBeginEvent> triggerBeginEvents() const noexcept;
    /// Solid contacts that began during the last step. Handles in either list may die if the
    /// caller destroys things while iterating: check isValid() before using them.
    [[nodiscard]] std::span<const CollisionBeginEvent> collisionBeginEvents() const noexcept;

    /// The nearest shape the ray enters within maxDistance (may be +infinity). The direction
    /// need not be unit length. Shapes containing the origin are not hit. Bad input: nothing.
    [[nodiscard]] std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance,
                                                const RayFilter& filter = {}) const;

    [[nodiscard]] glm::vec3 gravity() const noexcept;
    bool setGravity(const glm::vec3& gravity) noexcept;
    [[nodiscard]] std::size_t bodyCount() const noexcept;
    [[nodiscard]] std::size_t shapeCount() const noexcept;
    /// Solid contacts the last step solved (touching or about to), for profiling.
    [[nodiscard]] std::size_t contactCount() const noexcept;
    /// Contact velocity passes the last step ran: at most WorldDef::velocityIterations, fewer
    /// once a pass changed nothing (every later one would repeat it exactly). For profiling.
    [[nodiscard]] int velocityPasses() const noexcept;
    /// Why the last create call returned a null handle.
    [[nodiscard]] std::string_view lastError() const noexcept;

    /// The inside, for the physics module's own hot paths (the scene's sync, the body
    /// component): with WorldState.h included there, its lookups inline instead of costing
    /// a forwarding call each. Elsewhere WorldState is incomplete, so this is of no use.
    [[nodiscard]] WorldState& state() noexcept { return *state_; }
    [[nodiscard]] const WorldState& state() const noexcept { return *state_; }

  private:
    std::unique_ptr<WorldState> state_;
};

}  // namespace engine::physics
