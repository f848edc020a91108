#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/physics/AabbTree.h"
#include "platform/physics/BroadPhase.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PairTouches.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine::physics {

/// The inside of a PhysicsWorld: its bodies, shapes, contacts, the solver's batches, the
/// broad phase and the ray trees, and the step's passes over them. Only the physics module
/// includes this; the world's methods of the same names forward here.
class WorldState {
  public:
    // The world's methods, documented in PhysicsWorld.h.
    explicit WorldState(const WorldDef& def);
    [[nodiscard]] BodyId createBody(const BodyDef& def);
    void destroyBody(BodyId id);
    [[nodiscard]] bool isValid(BodyId id) const noexcept;
    [[nodiscard]] BodyType bodyType(BodyId id) const noexcept;
    bool setBodyType(BodyId id, BodyType type) noexcept;
    [[nodiscard]] glm::vec3 position(BodyId id) const noexcept;
    bool setPosition(BodyId id, const glm::vec3& position) noexcept;
    [[nodiscard]] glm::quat rotation(BodyId id) const noexcept;
    bool setRotation(BodyId id, const glm::quat& rotation) noexcept;
    bool setPose(BodyId id, const glm::vec3* position, const glm::quat* rotation) noexcept;
    [[nodiscard]] glm::vec3 velocity(BodyId id) const noexcept;
    bool setVelocity(BodyId id, const glm::vec3& velocity) noexcept;
    [[nodiscard]] glm::vec3 angularVelocity(BodyId id) const noexcept;
    bool setAngularVelocity(BodyId id, const glm::vec3& angularVelocity) noexcept;
    bool setTargetTransform(BodyId id, const glm::vec3& position, const glm::quat& rotation,
                            float dt) noexcept;
    [[nodiscard]] float mass(BodyId id) const noexcept;
    bool setMass(BodyId id, float mass) noexcept;
    bool setLinearDrag(BodyId id, float drag) noexcept;
    bool setAngularDrag(BodyId id, float drag) noexcept;
    bool setUseGravity(BodyId id, bool useGravity) noexcept;
    bool setFreezeRotation(BodyId id, glm::bvec3 freeze) noexcept;
    [[nodiscard]] std::uint64_t bodyUserId(BodyId id) const noexcept;
    bool applyImpulse(BodyId id, const glm::vec3& impulse) noexcept;
    bool addForce(BodyId id, const glm::vec3& force) noexcept;
    [[nodiscard]] ShapeId createShape(BodyId body, const ShapeDef& def);
    [[nodiscard]] ShapeId createStaticShape(const ShapeDef& def);
    void destroyShape(ShapeId id);
    [[nodiscard]] bool isValid(ShapeId id) const noexcept;
    [[nodiscard]] BodyId shapeBody(ShapeId id) const noexcept;
    [[nodiscard]] std::uint64_t shapeUserId(ShapeId id) const noexcept;
    bool setShapeUserId(ShapeId id, std::uint64_t userId) noexcept;
    [[nodiscard]] bool isTrigger(ShapeId id) const noexcept;
    bool setTrigger(ShapeId id, bool isTrigger) noexcept;
    bool setShapeTransform(ShapeId id, const glm::vec3& position,
                           const glm::quat& rotation) noexcept;
    [[nodiscard]] Pose shapeWorldPose(ShapeId id) const noexcept;
    [[nodiscard]] std::optional<Aabb> shapeBounds(ShapeId id) const noexcept;
    void step(float dt);
    [[nodiscard]] std::span<const TriggerBeginEvent> triggerBeginEvents() const noexcept {
        return triggerEvents_;
    }
    [[nodiscard]] std::span<const CollisionBeginEvent> collisionBeginEvents() const noexcept {
        return collisionEvents_;
    }
    [[nodiscard]] std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance,
                                                const RayFilter& filter = {}) const;
    [[nodiscard]] glm::vec3 gravity() const noexcept { return gravity_; }
    bool setGravity(const glm::vec3& gravity) noexcept;
    [[nodiscard]] std::size_t bodyCount() const noexcept { return liveBodies_; }
    [[nodiscard]] std::size_t shapeCount() const noexcept { return liveShapes_; }
    [[nodiscard]] std::size_t contactCount() const noexcept { return contacts_.size(); }
    [[nodiscard]] int velocityPasses() const noexcept { return velocityPasses_; }
    [[nodiscard]] std::string_view lastError() const noexcept { return lastError_; }

  private:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Body {
        BodyType type = BodyType::Dynamic;
        float mass = 1.0f;
        float invMass = 1.0f;  ///< 0 for kinematic bodies.
        float linearDrag = 0.0f;
        float angularDrag = 0.0f;
        bool useGravity = true;
        glm::bvec3 freezeRotation{false};
        glm::vec3 position{0.0f};
        glm::quat rotation = glm::identity<glm::quat>();
        glm::vec3 velocity{0.0f};
        glm::vec3 angularVelocity{0.0f};
        glm::vec3 force{0.0f};
        glm::vec3 stepStart{0.0f};  ///< Position when this step's contacts were found.
        bool hasTarget = false;     ///< setTargetTransform() pending for the next step.
        Pose target;
        glm::vec3 heldVelocity{0.0f};  ///< Velocities to restore after reaching the target.
        glm::vec3 heldAngularVelocity{0.0f};
        std::uint64_t userId = 0;
        std::vector<std::uint32_t> shapes;
        std::uint32_t generation = 0;
        bool alive = false;
    };

    struct Shape {
        ShapeGeometry geometry;
        Pose local;  ///< Relative to the body, or the world pose when static.
        Pose world;
        glm::vec3 halfAxis{0.0f};  ///< coreHalfAxis() of the world rotation.
        Aabb bounds;
        std::uint32_t body = kNone;
        bool trigger = false;
        float friction = 0.0f;
        float restitution = 0.0f;
        std::uint64_t userId = 0;
        std::uint32_t generation = 0;
        bool alive = false;
        /// Where rays find a static shape: not yet placed, in the static tree, or among the
        /// restless ones (moved since it was placed), which rays test one by one.
        enum class RayPlace : std::uint8_t { Unplaced, Tree, Restless };
        mutable RayPlace rayPlace = RayPlace::Unplaced;
        /// Where the broad phase finds a static shape: not yet listed, among its sorted
        /// statics, or among the restless ones (moved since it was listed), handed in afresh
        /// each step.
        enum class PairPlace : std::uint8_t { Unlisted, Listed, Restless };
        mutable PairPlace pairPlace = PairPlace::Unlisted;
        /// The body's rotation that world.rotation, halfAxis and offset were worked out
        /// from: while the body holds it, they stand (the local pose is set only with a
        /// full refresh).
        glm::quat turnedBy{0.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 offset{0.0f};  ///< local.position turned by turnedBy.
    };

    struct Contact {
        std::uint32_t shapeA = 0;
        std::uint32_t shapeB = 0;
        std::uint32_t bodyA = kNone;
        std::uint32_t bodyB = kNone;
        float invMassA = 0.0f;
        float invMassB = 0.0f;
        ShapeContact geometry;
        float friction = 0.0f;
        float restitution = 0.0f;
        float pairMass = 0.0f;         ///< 1 / (invMassA + invMassB).
        float allowedApproach = 0.0f;  ///< Normal velocity that just closes the gap (<= 0).
        float approachSpeed = 0.0f;    ///< Normal velocity before solving, for restitution.
        float normalImpulse = 0.0f;
        glm::vec3 tangentImpulse{0.0f};
    };

    /// The live item of a handle in bodies_ or shapes_, or nullptr.
    template <class Items, class Id>
    [[nodiscard]] static auto* findLive(Items& items, Id id) noexcept;
    [[nodiscard]] const Body* findBody(BodyId id) const noexcept;
    [[nodiscard]] Body* findBody(BodyId id) noexcept;
    [[nodiscard]] const Shape* findShape(ShapeId id) const noexcept;
    [[nodiscard]] Shape* findShape(ShapeId id) noexcept;
    [[nodiscard]] ShapeId shapeHandle(std::uint32_t index) const noexcept;
    [[nodiscard]] ShapeId addShape(std::uint32_t body, const ShapeDef& def);
    void refreshShape(Shape& shape) noexcept;
    void placeOnBody(Shape& shape, const Body& body, bool turned) noexcept;
    void markMoved(const Shape& shape) noexcept;
    void refreshRayTrees() const;
    void placeStatics(std::vector<AabbTree::Item>& items) const;
    [[nodiscard]] bool winsTie(std::uint32_t shape, std::uint32_t holder) const noexcept;
    void refreshBodyShapes(const Body& body) noexcept;
    void forgetTouches(std::uint32_t shape);
    static void cancelTarget(Body& body) noexcept;

    void integrateVelocities(float dt) noexcept;
    void findPairs(float dt);
    void listStatics();
    [[nodiscard]] bool wouldOverlap(const Shape& a, const glm::vec3& velocityA, const Shape& b,
                                    const glm::vec3& velocityB, float dt) const noexcept;
    void findContacts(float dt);
    /// Which bodies the contacts of a batch push: the common kinds are solved without
    /// per-lane choices.
    enum class BatchKind : std::uint8_t {
        OnStatic,  ///< Only A, against a static shape (zero velocity).
        Both,      ///< A and B.
        Mixed,     ///< Anything else, lane by lane.
    };
    /// Four contacts of one solver wave and kind, a lane each, in structure-of-arrays form
    /// (x, y and z of a vector in three rows), so that each lane does exactly the arithmetic
    /// of one contact. Empty lanes have zero terms and the scratch slot for their bodies.
    struct ContactBatch {
        alignas(16) float normalX[4];
        alignas(16) float normalY[4];
        alignas(16) float normalZ[4];
        alignas(16) float tangentX[4];  ///< Friction impulse so far.
        alignas(16) float tangentY[4];
        alignas(16) float tangentZ[4];
        alignas(16) float normalImpulse[4];
        alignas(16) float allowedApproach[4];
        alignas(16) float pairMass[4];
        alignas(16) float invMassA[4];
        alignas(16) float invMassB[4];
        alignas(16) float friction[4];
        std::uint32_t slotA[4];
        std::uint32_t slotB[4];
        std::uint32_t contact[4];  ///< Index in contacts_, or kNone for an empty lane.
        /// When its last solve changed nothing: the solve's number in the step (see
        /// runVelocityPasses()); else 0.
        std::uint32_t stillSince = 0;
        BatchKind kind = BatchKind::Mixed;
    };
    void solveVelocities() noexcept;
    /// Runs the velocity passes over the batches; returns how many.
    int runVelocityPasses() noexcept;
    void batchContacts();
    void addBatchLane(ContactBatch& batch, int lane, std::uint32_t contact) const noexcept;
    /// What a batch's solve changed, a bit per lane (bit 0 for lane 0) in each mask.
    struct BatchChanges {
        unsigned impulses = 0;
        unsigned velocitiesA = 0;
        unsigned velocitiesB = 0;
        [[nodiscard]] bool any() const noexcept { return (impulses | velocitiesA | velocitiesB) != 0; }
    };
    /// Solves the batch; when watching, returns what it changed (else nothing, unasked).
    template <BatchKind Kind, bool Watch>
    static BatchChanges solveBatch(ContactBatch& batch, glm::vec4* velocities) noexcept;
    template <bool Watch>
    static BatchChanges solveAnyBatch(ContactBatch& batch, glm::vec4* velocities) noexcept;
    /// One velocity pass in which every batch is solved, watched up to the first that
    /// changes something; true if one did.
    bool runPlainPass() noexcept;
    /// One velocity pass that skips the batches that would repeat themselves, counting in
    /// `solves` and `still` the solves so far and the batches found still; true if a batch
    /// changed something.
    bool runSkippingPass(std::uint32_t& solves, std::size_t& still) noexcept;
    void applyRestitution(Contact& c) noexcept;
    void integratePositions(float dt) noexcept;
    /// A contact as the position passes read it.
    struct Overlap {
        glm::vec4 normal;
        float separation;
        float invMassA;
        float invMassB;
        float invMassSum;
        std::uint32_t slotA;  ///< In positions_.
        std::uint32_t slotB;
    };
    void correctPositions() noexcept;
    void refreshMovingShapes() noexcept;
    void collectEvents();

    [[nodiscard]] glm::vec3 bodyVelocity(std::uint32_t body) const noexcept;
    [[nodiscard]] glm::vec3 displacement(std::uint32_t body) const noexcept;
    /// The contact's separation after the bodies' motion so far this step (positions_).
    [[nodiscard]] float separationNow(const Contact& c) const noexcept;
    [[nodiscard]] std::uint32_t statics() const noexcept {
        return static_cast<std::uint32_t>(bodies_.size());
    }
    [[nodiscard]] glm::vec4& solverVelocity(std::uint32_t body) noexcept;
    [[nodiscard]] bool pairCollides(const Shape& a, const Shape& b) const noexcept;

    glm::vec3 gravity_;
    int velocityIterations_;
    int positionIterations_;
    int velocityPasses_ = 0;
    std::vector<Body> bodies_;
    std::vector<std::uint32_t> freeBodies_;
    std::vector<Shape> shapes_;
    std::vector<std::uint32_t> freeShapes_;
    std::size_t liveBodies_ = 0;
    std::size_t liveShapes_ = 0;
    bool staticsChanged_ = true;
    // Ray query trees, brought up to date by the first query after a change (see
    // AabbTree::update). A static shape
    // that moves (scenery driven by a script) leaves the static tree for the restless list
    // instead, so that the tree is not rebuilt for it again and again; too many restless
    // shapes go back into the tree at its next build.
    mutable AabbTree staticTree_;
    mutable std::vector<std::uint32_t> restlessStatics_;
    mutable AabbTree movingTree_;
    mutable bool staticTreeStale_ = true;
    mutable bool movingTreeStale_ = true;
    mutable std::vector<AabbTree::Item> rayItems_;  ///< Kept for its capacity.
    std::string lastError_;

    BroadPhase broadPhase_;
    std::vector<BroadPhase::Proxy> staticProxies_;
    std::vector<BroadPhase::Proxy> movingProxies_;
    std::vector<std::uint32_t> restlessPairStatics_;  ///< Static shapes of PairPlace::Restless.
    std::vector<BroadPhase::Proxy> restlessProxies_;
    std::vector<BroadPhase::Pair> pairs_;
    std::vector<BroadPhase::Pair> triggerPairs_;
    std::vector<Contact> contacts_;
    /// Solver copy of body velocities, then a zero slot for statics and a scratch slot.
    std::vector<glm::vec4> velocities_;
    std::vector<ContactBatch> batches_;        ///< The contacts by wave, during the solve.
    /// Per velocities_ slot: the number of the step's last solve that changed it, or 0.
    std::vector<std::uint32_t> velocityChangedAt_;
    /// Copies of the body positions and of their step's start, then a zero slot for statics:
    /// the position passes and the event collection read and move these.
    std::vector<glm::vec4> positions_;
    std::vector<glm::vec4> stepStarts_;
    std::vector<Overlap> overlaps_;  ///< The contacts, during the position passes.
    std::vector<std::uint32_t> contactGroup_;  ///< Per contact: wave and kind, during batching.
    std::vector<std::uint32_t> bodyWave_;      ///< Per body: one past its latest contact's wave.
    std::vector<std::uint32_t> groupStarts_;   ///< Per group: its first batch lane.
    std::vector<std::uint32_t> groupFill_;     ///< Per group: its next free batch lane.
    /// Pairs touching in the last steps, by (low shape << 32 | high shape) keys.
    PairTouches touchingContacts_;
    PairTouches touchingTriggers_;
    std::vector<TriggerBeginEvent> triggerEvents_;
    std::vector<CollisionBeginEvent> collisionEvents_;
};

// Inline: the scene's sync asks several times per body, shape and frame.
template <class Items, class Id>
inline auto* WorldState::findLive(Items& items, Id id) noexcept {
    using Item = std::remove_reference_t<decltype(items[0])>;
    if (id.isNull() || id.index >= items.size()) return static_cast<Item*>(nullptr);
    Item& item = items[id.index];
    return item.alive && item.generation == id.generation ? &item : nullptr;
}

inline const WorldState::Body* WorldState::findBody(BodyId id) const noexcept {
    return findLive(bodies_, id);
}

inline WorldState::Body* WorldState::findBody(BodyId id) noexcept {
    return findLive(bodies_, id);
}

inline const WorldState::Shape* WorldState::findShape(ShapeId id) const noexcept {
    return findLive(shapes_, id);
}

inline WorldState::Shape* WorldState::findShape(ShapeId id) noexcept {
    return findLive(shapes_, id);
}

inline bool WorldState::isValid(BodyId id) const noexcept {
    return findBody(id) != nullptr;
}

inline bool WorldState::isValid(ShapeId id) const noexcept {
    return findShape(id) != nullptr;
}

inline BodyType WorldState::bodyType(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->type : BodyType::Dynamic;
}

inline glm::vec3 WorldState::position(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->position : glm::vec3(0.0f);
}

inline glm::quat WorldState::rotation(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->rotation : glm::identity<glm::quat>();
}

inline glm::vec3 WorldState::velocity(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->velocity : glm::vec3(0.0f);
}

inline std::uint64_t WorldState::shapeUserId(ShapeId id) const noexcept {
    const Shape* shape = findShape(id);
    return shape != nullptr ? shape->userId : 0;
}

}  // namespace engine::physics
