#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine::physics {
class WorldState;
}

namespace engine {

class World;
class Object;
class Collider;
class RigidBody;

/// What a ray met.
struct RaycastHit {
    Collider* collider = nullptr;  ///< valid during this frame
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

/// The bridge between scene objects and the physics world. It is a world
/// service; rigid bodies and colliders register with it when they are created.
///
/// Each physics tick: bodies and shapes follow their objects' activity and any
/// pose that code set since the last tick; the world steps; bodies write their
/// poses back to their objects; then trigger and collision entries are
/// dispatched, each once, to the behaviours of the collider's object and of
/// its body's object, with the other collider. As the engine the game was
/// written for does, entries reach disabled behaviours too (a behaviour may
/// switch itself on in answer to a contact).
class PhysicsSystem {
public:
    explicit PhysicsSystem(World& world, const physics::WorldDef& def = {});
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    /// The nearest collider the ray enters within maxDistance (+infinity for no
    /// limit); triggers count. A ray starting inside a collider does not hit it;
    /// the colliders of `ignore` are skipped.
    [[nodiscard]] std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                                    float maxDistance,
                                                    const RigidBody* ignore = nullptr);
    [[nodiscard]] physics::PhysicsWorld& physicsWorld() noexcept { return physics_; }

    // Called by the components.
    void add(RigidBody& body);
    void remove(RigidBody& body);
    void add(Collider& collider);
    void remove(Collider& collider);
    void refreshTrigger(Collider& collider);
    /// Makes sure the body exists in the simulation if its object is active.
    void realise(RigidBody& body);
    /// Brings the simulated body in line with its object and its fields.
    void syncBody(RigidBody& body);
    /// Looks at the collider again at the next sync (its centre was set).
    void queue(Collider& collider);

private:
    void step(float dt);
    void syncBodies();
    /// The bodies' presence only (see raycast()): poses are left to the tick.
    void syncMembership();
    void syncColliders();
    void syncCollider(Collider& collider);
    void visitAll(std::uint64_t epoch);
    [[nodiscard]] static Collider::List listOf(const Collider& collider);
    void fileAll();
    void file(Collider& collider);
    void watch(Collider& collider);
    void unwatchAll();
    [[nodiscard]] std::uint64_t syncEpoch() const;
    void writeBack();
    void dispatchEvents();
    void createShape(Collider& collider, RigidBody* body);
    void destroyShape(Collider& collider);
    [[nodiscard]] RigidBody* findBody(const Collider& collider) const;
    [[nodiscard]] physics::Pose shapePose(const Collider& collider, const RigidBody* body) const;
    [[nodiscard]] bool poseUnchanged(const Collider& collider, const Object* bodyObject) const;
    void rememberPoseInputs(Collider& collider, const RigidBody* body) const;
    static void rememberPose(RigidBody& body);
    [[nodiscard]] Collider* colliderOf(physics::ShapeId shape) const;
    template <class Call>
    void deliver(Collider& receiver, Collider& other, std::uint32_t hook, Call call);

    World& world_;
    physics::PhysicsWorld physics_;
    physics::WorldState& state_;  // physics_'s inside: the sync's queries inline
    std::vector<Ref<RigidBody>> bodies_;
    std::vector<Ref<Collider>> colliders_;
    std::unordered_map<std::uint64_t, Ref<Collider>> bySerial_;
    std::uint64_t nextSerial_ = 1;
    // Bumped whenever a simulated body appears or goes (with its shapes).
    std::uint64_t bodiesVersion_ = 0;
    bool collidersLeft_ = false;  // a collider was removed since the last prune
    // While the sync epoch (hierarchy, activity and bodies counted together)
    // stays the one of the last visit of every collider, each keeps its
    // activity, its body and its shape, and only its pose can change: a
    // static shape's when its object's world pose goes stale (the object is
    // watched), a carried shape's when what places it on its body changes
    // (looked at every sync: they are few), and anyone's when its centre is
    // set or its shape was refused (queued).
    std::uint64_t visitedEpoch_ = 0;
    std::vector<std::vector<Ref<Collider>>> watched_;  // static shapes by their object's tag - 1
    std::vector<Ref<Collider>> carried_;
    std::vector<Ref<Collider>> queued_;
    std::vector<Ref<Collider>> visiting_;  // scratch, kept for its memory
    std::vector<std::uint32_t> poseChanges_;  // scratch, kept for its memory
    std::uint64_t raySyncFrame_ = 0;  // frame number + 1 of the last collider sync for rays; 0: none
};

}  // namespace engine
