#include "platform/physics/WorldState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <utility>

#include "platform/core/Lanes.h"
#include "platform/physics/Raycast.h"
#include "platform/physics/Validation.h"

namespace engine::physics {

namespace {

/// Contacts are found up to this gap plus the pair's closing distance this step.
constexpr float kSpeculativeDistance = 0.02f;
/// Overlap tolerated without correction, and the gap still counted as touching.
constexpr float kLinearSlop = 0.005f;
/// A gap this small always constrains velocity, so a body resting exactly on a surface stays
/// there instead of sinking by one step of gravity first. Kept tiny because a wider band
/// lets the edge of a neighbouring floor box bump runners crossing the seam.
constexpr float kRestingGap = 1e-4f;
/// Share of the remaining overlap removed per position pass, and its cap per pass.
constexpr float kCorrectionFactor = 0.5f;
constexpr float kMaxCorrection = 0.2f;
/// Slower impacts never bounce, so resting contacts stay at rest.
constexpr float kBounceThreshold = 1.0f;

[[nodiscard]] std::uint32_t nextGeneration(std::uint32_t generation) noexcept {
    return generation + 1 == 0 ? 1 : generation + 1;
}

[[nodiscard]] std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) noexcept {
    const auto lo = static_cast<std::uint64_t>(std::min(a, b));
    const auto hi = static_cast<std::uint64_t>(std::max(a, b));
    return lo << 32 | hi;
}

[[nodiscard]] float dragFactor(float drag, float dt) noexcept {
    return std::max(0.0f, 1.0f - drag * dt);
}

[[nodiscard]] glm::vec3 frozen(glm::vec3 angular, glm::bvec3 freeze) noexcept {
    for (int i = 0; i < 3; ++i) {
        if (freeze[i]) angular[i] = 0.0f;
    }
    return angular;
}

/// Furthest any point of the shape lies from its body's origin.
[[nodiscard]] float reachFromBody(const ShapeGeometry& g, const Pose& local) noexcept {
    const float own = g.type == ShapeType::Box
                          ? glm::length(g.halfExtents)
                          : g.radius + (g.type == ShapeType::Capsule ? g.halfHeight : 0.0f);
    return glm::length(local.position) + own;
}

}  // namespace

WorldState::WorldState(const WorldDef& def)
    : gravity_(isFinite(def.gravity) ? def.gravity : WorldDef{}.gravity),
      velocityIterations_(std::max(1, def.velocityIterations)),
      positionIterations_(std::max(0, def.positionIterations)) {}

// --- Lookup (findBody, findShape and isValid are inline, in the header) ----------------

ShapeId WorldState::shapeHandle(std::uint32_t index) const noexcept {
    return {index, shapes_[index].generation};
}

// --- Bodies -----------------------------------------------------------------------------

BodyId WorldState::createBody(const BodyDef& def) {
    if (auto error = validateBodyDef(def)) {
        lastError_ = std::move(*error);
        return {};
    }
    std::uint32_t index;
    if (!freeBodies_.empty()) {
        index = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(bodies_.size());
        bodies_.emplace_back();
    }
    Body& body = bodies_[index];
    const std::uint32_t generation = nextGeneration(body.generation);
    body = Body{};
    body.generation = generation;
    body.alive = true;
    body.type = def.type;
    body.mass = def.mass;
    body.invMass = def.type == BodyType::Dynamic ? 1.0f / def.mass : 0.0f;
    body.linearDrag = def.linearDrag;
    body.angularDrag = def.angularDrag;
    body.useGravity = def.useGravity;
    body.freezeRotation = def.freezeRotation;
    body.position = def.position;
    body.rotation = glm::normalize(def.rotation);
    body.velocity = def.velocity;
    body.angularVelocity = def.angularVelocity;
    body.userId = def.userId;
    ++liveBodies_;
    return {index, generation};
}

void WorldState::destroyBody(BodyId id) {
    Body* body = findBody(id);
    if (body == nullptr) return;
    const std::vector<std::uint32_t> owned = std::move(body->shapes);
    for (const std::uint32_t shape : owned) destroyShape(shapeHandle(shape));
    body->alive = false;
    body->shapes.clear();
    freeBodies_.push_back(id.index);
    --liveBodies_;
}

bool WorldState::setBodyType(BodyId id, BodyType type) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || (type != BodyType::Dynamic && type != BodyType::Kinematic)) return false;
    cancelTarget(*body);
    body->type = type;
    body->invMass = type == BodyType::Dynamic ? 1.0f / body->mass : 0.0f;
    body->force = glm::vec3(0.0f);
    return true;
}

bool WorldState::setPosition(BodyId id, const glm::vec3& position) noexcept {
    return setPose(id, &position, nullptr);
}

bool WorldState::setRotation(BodyId id, const glm::quat& rotation) noexcept {
    return setPose(id, nullptr, &rotation);
}

bool WorldState::setPose(BodyId id, const glm::vec3* position,
                           const glm::quat* rotation) noexcept {
    Body* body = findBody(id);
    if (body == nullptr) return false;
    const bool moves = position != nullptr && isFinite(*position);
    const bool turns = rotation != nullptr && isUsableRotation(*rotation);
    if (!moves && !turns) return false;
    cancelTarget(*body);
    if (moves) body->position = *position;
    if (turns) body->rotation = glm::normalize(*rotation);
    refreshBodyShapes(*body);
    return true;
}

bool WorldState::setVelocity(BodyId id, const glm::vec3& velocity) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || !isFinite(velocity)) return false;
    cancelTarget(*body);
    body->velocity = velocity;
    return true;
}

glm::vec3 WorldState::angularVelocity(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->angularVelocity : glm::vec3(0.0f);
}

bool WorldState::setAngularVelocity(BodyId id, const glm::vec3& angularVelocity) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || !isFinite(angularVelocity)) return false;
    body->angularVelocity = angularVelocity;
    return true;
}

bool WorldState::setTargetTransform(BodyId id, const glm::vec3& position,
                                      const glm::quat& rotation, float dt) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || body->type != BodyType::Kinematic || !isFinite(position) ||
        !isUsableRotation(rotation) || !isPositive(dt)) {
        return false;
    }
    if (!body->hasTarget) {
        body->heldVelocity = body->velocity;
        body->heldAngularVelocity = body->angularVelocity;
    }
    body->hasTarget = true;
    body->target = {position, glm::normalize(rotation)};
    body->velocity = (position - body->position) / dt;
    // The turn from the current to the target orientation, the short way round.
    glm::quat turn = body->target.rotation * glm::conjugate(body->rotation);
    if (turn.w < 0.0f) turn = -turn;
    const glm::vec3 axis(turn.x, turn.y, turn.z);
    const float sinHalf = glm::length(axis);
    const float angle = 2.0f * std::atan2(sinHalf, turn.w);
    body->angularVelocity = sinHalf > 1e-7f ? axis * (angle / (sinHalf * dt)) : glm::vec3(0.0f);
    return true;
}

void WorldState::cancelTarget(Body& body) noexcept {
    if (!body.hasTarget) return;
    body.hasTarget = false;
    body.velocity = body.heldVelocity;
    body.angularVelocity = body.heldAngularVelocity;
}

float WorldState::mass(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->mass : 0.0f;
}

bool WorldState::setMass(BodyId id, float mass) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || !isPositive(mass)) return false;
    body->mass = mass;
    body->invMass = body->type == BodyType::Dynamic ? 1.0f / mass : 0.0f;
    return true;
}

bool WorldState::setLinearDrag(BodyId id, float drag) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || !isNonNegative(drag)) return false;
    body->linearDrag = drag;
    return true;
}

bool WorldState::setAngularDrag(BodyId id, float drag) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || !isNonNegative(drag)) return false;
    body->angularDrag = drag;
    return true;
}

bool WorldState::setUseGravity(BodyId id, bool useGravity) noexcept {
    Body* body = findBody(id);
    if (body == nullptr) return false;
    body->useGravity = useGravity;
    return true;
}

bool WorldState::setFreezeRotation(BodyId id, glm::bvec3 freeze) noexcept {
    Body* body = findBody(id);
    if (body == nullptr) return false;
    body->freezeRotation = freeze;
    return true;
}

std::uint64_t WorldState::bodyUserId(BodyId id) const noexcept {
    const Body* body = findBody(id);
    return body != nullptr ? body->userId : 0;
}

bool WorldState::applyImpulse(BodyId id, const glm::vec3& impulse) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || body->type != BodyType::Dynamic || !isFinite(impulse)) return false;
    body->velocity += impulse * body->invMass;
    return true;
}

bool WorldState::addForce(BodyId id, const glm::vec3& force) noexcept {
    Body* body = findBody(id);
    if (body == nullptr || body->type != BodyType::Dynamic || !isFinite(force)) return false;
    body->force += force;
    return true;
}

// --- Shapes -----------------------------------------------------------------------------

ShapeId WorldState::createShape(BodyId body, const ShapeDef& def) {
    if (findBody(body) == nullptr) {
        lastError_ = "shape: the body handle is null or dead";
        return {};
    }
    return addShape(body.index, def);
}

ShapeId WorldState::createStaticShape(const ShapeDef& def) {
    return addShape(kNone, def);
}

ShapeId WorldState::addShape(std::uint32_t body, const ShapeDef& def) {
    if (auto error = validateShapeDef(def)) {
        lastError_ = std::move(*error);
        return {};
    }
    std::uint32_t index;
    if (!freeShapes_.empty()) {
        index = freeShapes_.back();
        freeShapes_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(shapes_.size());
        shapes_.emplace_back();
    }
    Shape& shape = shapes_[index];
    const std::uint32_t generation = nextGeneration(shape.generation);
    shape = Shape{};
    shape.generation = generation;
    shape.alive = true;
    shape.geometry = def.geometry();
    shape.local = {def.position, glm::normalize(def.rotation)};
    shape.body = body;
    shape.trigger = def.isTrigger;
    shape.friction = def.friction;
    shape.restitution = def.restitution;
    shape.userId = def.userId;
    refreshShape(shape);
    if (body != kNone) bodies_[body].shapes.push_back(index);
    ++liveShapes_;
    return {index, generation};
}

void WorldState::destroyShape(ShapeId id) {
    Shape* shape = findShape(id);
    if (shape == nullptr) return;
    if (shape->body != kNone) {
        auto& owned = bodies_[shape->body].shapes;
        owned.erase(std::remove(owned.begin(), owned.end(), id.index), owned.end());
    }
    shape->alive = false;
    markMoved(*shape);
    forgetTouches(id.index);
    freeShapes_.push_back(id.index);
    --liveShapes_;
}

void WorldState::forgetTouches(std::uint32_t shape) {
    touchingContacts_.forget(shape);
    touchingTriggers_.forget(shape);
}

BodyId WorldState::shapeBody(ShapeId id) const noexcept {
    const Shape* shape = findShape(id);
    if (shape == nullptr || shape->body == kNone) return {};
    return {shape->body, bodies_[shape->body].generation};
}

bool WorldState::setShapeUserId(ShapeId id, std::uint64_t userId) noexcept {
    Shape* shape = findShape(id);
    if (shape == nullptr) return false;
    shape->userId = userId;
    return true;
}

bool WorldState::isTrigger(ShapeId id) const noexcept {
    const Shape* shape = findShape(id);
    return shape != nullptr && shape->trigger;
}

bool WorldState::setTrigger(ShapeId id, bool isTrigger) noexcept {
    Shape* shape = findShape(id);
    if (shape == nullptr) return false;
    shape->trigger = isTrigger;
    return true;
}

bool WorldState::setShapeTransform(ShapeId id, const glm::vec3& position,
                                     const glm::quat& rotation) noexcept {
    Shape* shape = findShape(id);
    if (shape == nullptr || !isFinite(position) || !isUsableRotation(rotation)) return false;
    shape->local = {position, glm::normalize(rotation)};
    refreshShape(*shape);
    return true;
}

Pose WorldState::shapeWorldPose(ShapeId id) const noexcept {
    const Shape* shape = findShape(id);
    return shape != nullptr ? shape->world : Pose{};
}

std::optional<Aabb> WorldState::shapeBounds(ShapeId id) const noexcept {
    const Shape* shape = findShape(id);
    if (shape == nullptr) return std::nullopt;
    return shape->bounds;
}

void WorldState::refreshShape(Shape& shape) noexcept {
    if (shape.body != kNone) {
        placeOnBody(shape, bodies_[shape.body], true);
        return;
    }
    shape.world = shape.local;
    shape.halfAxis = coreHalfAxis(shape.geometry, shape.world.rotation);
    shape.bounds = computeAabb(shape.geometry, shape.world, shape.halfAxis);
    markMoved(shape);
}

// `turned`: the rotation is worked out again even if the body's is the one the shape
// was last turned by (its local pose changed).
void WorldState::placeOnBody(Shape& shape, const Body& body, bool turned) noexcept {
    if (turned || body.rotation != shape.turnedBy) {
        shape.offset = lanes::rotate(body.rotation, shape.local.position);
        shape.world.rotation = body.rotation * shape.local.rotation;
        shape.halfAxis = coreHalfAxis(shape.geometry, shape.world.rotation);
        shape.turnedBy = body.rotation;
    }
    shape.world.position = body.position + shape.offset;
    shape.bounds = computeAabb(shape.geometry, shape.world, shape.halfAxis);
    movingTreeStale_ = true;  // markMoved() of a shape on a body
}

void WorldState::markMoved(const Shape& shape) noexcept {
    if (shape.body == kNone) {
        if (!shape.alive || shape.pairPlace != Shape::PairPlace::Restless) {
            // Made, gone, or moved for the first time since the broad phase listed it: listed
            // again, a moved one among the restless.
            if (shape.alive && shape.pairPlace == Shape::PairPlace::Listed)
                shape.pairPlace = Shape::PairPlace::Restless;
            staticsChanged_ = true;
        }
        if (shape.rayPlace == Shape::RayPlace::Tree && shape.alive) {
            // Moved: out of the tree, which is built once more without it.
            shape.rayPlace = Shape::RayPlace::Restless;
            try {
                restlessStatics_.push_back(static_cast<std::uint32_t>(&shape - shapes_.data()));
            } catch (...) {
                shape.rayPlace = Shape::RayPlace::Unplaced;  // no room: back into the tree
            }
            staticTreeStale_ = true;
        } else if (shape.rayPlace != Shape::RayPlace::Restless) {
            staticTreeStale_ = true;  // made, or gone from the tree
        }
    } else {
        movingTreeStale_ = true;
    }
}

void WorldState::refreshBodyShapes(const Body& body) noexcept {
    for (const std::uint32_t shape : body.shapes) placeOnBody(shapes_[shape], body, false);
}

bool WorldState::setGravity(const glm::vec3& gravity) noexcept {
    if (!isFinite(gravity)) return false;
    gravity_ = gravity;
    return true;
}

// --- Step ---------------------------------------------------------------------------------

void WorldState::step(float dt) {
    triggerEvents_.clear();
    collisionEvents_.clear();
    if (!isPositive(dt)) return;
    integrateVelocities(dt);
    findPairs(dt);
    findContacts(dt);
    solveVelocities();
    integratePositions(dt);
    correctPositions();
    refreshMovingShapes();
    collectEvents();
}

void WorldState::integrateVelocities(float dt) noexcept {
    for (Body& body : bodies_) {
        if (!body.alive) continue;
        body.stepStart = body.position;
        if (body.type == BodyType::Dynamic) {
            const glm::vec3 accel =
                (body.useGravity ? gravity_ : glm::vec3(0.0f)) + body.force * body.invMass;
            body.velocity = (body.velocity + accel * dt) * dragFactor(body.linearDrag, dt);
            body.angularVelocity *= dragFactor(body.angularDrag, dt);
        }
        body.angularVelocity = frozen(body.angularVelocity, body.freezeRotation);
        body.force = glm::vec3(0.0f);
    }
}

void WorldState::findPairs(float dt) {
    if (staticsChanged_) listStatics();
    restlessProxies_.clear();
    for (const std::uint32_t i : restlessPairStatics_) restlessProxies_.push_back({shapes_[i].bounds, i});
    // Moving bounds grow by this step's motion, so the same pairs serve the end-of-step
    // trigger test, and by the speculative gap.
    movingProxies_.clear();
    for (const Body& body : bodies_) {
        if (!body.alive) continue;
        const float travel = glm::length(body.velocity) * dt;
        const float spin = glm::length(body.angularVelocity) * dt;
        for (const std::uint32_t index : body.shapes) {
            const Shape& shape = shapes_[index];
            const glm::vec3 grow(kSpeculativeDistance + travel +
                                 spin * reachFromBody(shape.geometry, shape.local));
            movingProxies_.push_back({{shape.bounds.min - grow, shape.bounds.max + grow}, index});
        }
    }
    pairs_.clear();
    broadPhase_.findPairs(movingProxies_, restlessProxies_, pairs_);
}

// Scenery that code moves (a swinging static obstacle) would change the sorted statics every
// step: once moved, a shape is handed to the broad phase each step among the restless ones
// instead. Too many restless shapes are listed with the others again.
void WorldState::listStatics() {
    constexpr std::size_t kMaxRestless = 32;
    staticProxies_.clear();
    restlessPairStatics_.clear();
    for (std::uint32_t i = 0; i < shapes_.size(); ++i) {
        const Shape& shape = shapes_[i];
        if (!shape.alive || shape.body != kNone) continue;
        if (shape.pairPlace == Shape::PairPlace::Restless) {
            restlessPairStatics_.push_back(i);
        } else {
            shape.pairPlace = Shape::PairPlace::Listed;
            staticProxies_.push_back({shape.bounds, i});
        }
    }
    if (restlessPairStatics_.size() > kMaxRestless) {
        for (const std::uint32_t i : restlessPairStatics_) {
            shapes_[i].pairPlace = Shape::PairPlace::Listed;
            staticProxies_.push_back({shapes_[i].bounds, i});
        }
        restlessPairStatics_.clear();
    }
    broadPhase_.swapStatics(staticProxies_);
    staticsChanged_ = false;
}

bool WorldState::pairCollides(const Shape& a, const Shape& b) const noexcept {
    const auto isDynamic = [this](std::uint32_t body) {
        return body != kNone && bodies_[body].type == BodyType::Dynamic;
    };
    return isDynamic(a.body) || isDynamic(b.body);
}

bool WorldState::wouldOverlap(const Shape& a, const glm::vec3& velocityA, const Shape& b,
                                const glm::vec3& velocityB, float dt) const noexcept {
    const Pose endA{a.world.position + velocityA * dt, a.world.rotation};
    const Pose endB{b.world.position + velocityB * dt, b.world.rotation};
    return collide(a.geometry, endA, a.halfAxis, b.geometry, endB, b.halfAxis, -kLinearSlop)
        .has_value();
}

void WorldState::findContacts(float dt) {
    contacts_.clear();
    triggerPairs_.clear();
    for (const BroadPhase::Pair& pair : pairs_) {
        const Shape& a = shapes_[pair.moving];
        const Shape& b = shapes_[pair.other];
        if (a.body == b.body) continue;
        if (a.trigger || b.trigger) {
            triggerPairs_.push_back(pair);
            continue;
        }
        if (!pairCollides(a, b)) continue;
        const glm::vec3 velocityA = bodyVelocity(a.body);
        const glm::vec3 velocityB = bodyVelocity(b.body);
        const float reach = kSpeculativeDistance + glm::length(velocityB - velocityA) * dt;
        const auto found =
            collide(a.geometry, a.world, a.halfAxis, b.geometry, b.world, b.halfAxis, reach);
        if (!found) continue;
        // A gap only matters if the pair would close it this step; gaps being passed by (the
        // edge of the next floor box at a seam) would otherwise bump bodies sideways, and
        // their straight-line estimate would see overlap where an edge slides away.
        if (found->separation > kRestingGap && !wouldOverlap(a, velocityA, b, velocityB, dt))
            continue;
        Contact c;
        c.shapeA = pair.moving;
        c.shapeB = pair.other;
        c.bodyA = a.body;
        c.bodyB = b.body;
        c.invMassA = bodies_[a.body].invMass;
        c.invMassB = b.body != kNone ? bodies_[b.body].invMass : 0.0f;
        c.geometry = *found;
        c.friction = std::sqrt(a.friction * b.friction);
        c.restitution = std::max(a.restitution, b.restitution);
        c.pairMass = 1.0f / (c.invMassA + c.invMassB);
        c.allowedApproach = -std::max(found->separation, 0.0f) / dt;
        c.approachSpeed = glm::dot(velocityB - velocityA, found->normal);
        contacts_.push_back(c);
    }
}

glm::vec3 WorldState::bodyVelocity(std::uint32_t body) const noexcept {
    return body != kNone ? bodies_[body].velocity : glm::vec3(0.0f);
}

glm::vec4& WorldState::solverVelocity(std::uint32_t body) noexcept {
    return velocities_[body != kNone ? body : bodies_.size()];
}

void WorldState::solveVelocities() noexcept {
    // The solver works on a packed copy of the velocities, with a zero slot for statics and a
    // scratch slot for the empty lanes of the batches.
    velocities_.resize(bodies_.size() + 2);
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        velocities_[i] = glm::vec4(bodies_[i].velocity, 0.0f);
    velocities_[bodies_.size()] = glm::vec4(0.0f);
    velocities_[bodies_.size() + 1] = glm::vec4(0.0f);
    batchContacts();
    velocityPasses_ = runVelocityPasses();
    for (const ContactBatch& batch : batches_) {
        for (int lane = 0; lane < 4; ++lane) {
            if (batch.contact[lane] == kNone) continue;
            Contact& c = contacts_[batch.contact[lane]];
            c.normalImpulse = batch.normalImpulse[lane];
            c.tangentImpulse = {batch.tangentX[lane], batch.tangentY[lane], batch.tangentZ[lane]};
        }
    }
    for (Contact& c : contacts_) applyRestitution(c);
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        if (bodies_[i].alive && bodies_[i].type == BodyType::Dynamic)
            bodies_[i].velocity = glm::vec3(velocities_[i]);
    }
}

int WorldState::runVelocityPasses() noexcept {
    // A pass that changes nothing, bit for bit, would be repeated exactly by every pass
    // after it, and ends the passes. The first pass solves every batch. Later ones skip what
    // would repeat itself within the pass as well (see runSkippingPass()), while enough of
    // the batches keep still for that to pay: once few do (a crowd shoved everywhere), the
    // rest of the step goes back to plain passes.
    velocityChangedAt_.assign(velocities_.size(), 0);
    std::uint32_t solves = 0;
    bool skipping = true;
    bool changed = runPlainPass();
    int passes = 1;
    for (; passes < velocityIterations_ && changed; ++passes) {
        if (!skipping) {
            changed = runPlainPass();
            continue;
        }
        std::size_t still = 0;
        changed = runSkippingPass(solves, still);
        skipping = still * 8 >= batches_.size();
    }
    return passes;
}

bool WorldState::runPlainPass() noexcept {
    // Only the batches up to the first one that changes something have to tell.
    ContactBatch* const batches = batches_.data();  // locals stay in registers across stores
    glm::vec4* const velocities = velocities_.data();
    const std::size_t count = batches_.size();
    bool changed = false;
    std::size_t k = 0;
    for (; k < count && !changed; ++k) changed = solveAnyBatch<true>(batches[k], velocities).any();
    for (; k < count; ++k) solveAnyBatch<false>(batches[k], velocities);
    return changed;
}

bool WorldState::runSkippingPass(std::uint32_t& solves, std::size_t& still) noexcept {
    // A solve is a function of the batch's impulses and of its bodies' velocities alone. A
    // batch whose last solve changed nothing, bit for bit, and none of whose bodies' velocities
    // changed since, would change nothing again: it is skipped. Solves are numbered through
    // the step; each velocity slot keeps the number of the last solve that changed it. (A
    // batch solved in a plain pass has a stillSince of 0, so no skip relies on a plain pass.)
    std::uint32_t* const changedAt = velocityChangedAt_.data();
    ContactBatch* const batches = batches_.data();
    glm::vec4* const velocities = velocities_.data();
    const std::size_t count = batches_.size();
    bool changed = false;
    for (std::size_t k = 0; k < count; ++k) {
        ContactBatch& batch = batches[k];
        if (batch.stillSince != 0) {
            std::uint32_t latest = 0;
            for (int lane = 0; lane < 4; ++lane) {
                latest =
                    std::max({latest, changedAt[batch.slotA[lane]], changedAt[batch.slotB[lane]]});
            }
            if (latest < batch.stillSince) {
                ++still;
                continue;
            }
        }
        const std::uint32_t solve = ++solves;
        const BatchChanges c = solveAnyBatch<true>(batch, velocities);
        if (!c.any()) {
            batch.stillSince = solve;
            ++still;
            continue;
        }
        changed = true;
        batch.stillSince = 0;
        for (int lane = 0; lane < 4; ++lane) {
            if ((c.velocitiesA >> lane & 1u) != 0) changedAt[batch.slotA[lane]] = solve;
            if ((c.velocitiesB >> lane & 1u) != 0) changedAt[batch.slotB[lane]] = solve;
        }
    }
    return changed;
}

void WorldState::batchContacts() {
    // Sequential impulses visit the contacts in order, but two contacts that push no common
    // body read and write disjoint velocities: swapping them changes nothing, bit for bit. A
    // contact's wave is one past the latest wave of the bodies it pushes (a body with zero
    // inverse mass is only read, so statics and kinematic bodies order nothing); going wave
    // by wave then keeps every body's contacts in their order, and the contacts of one wave
    // are solved four at a time, grouped by kind. Every pass goes through all waves, as it
    // went through all contacts.
    constexpr std::uint32_t kKinds = 3;
    bodyWave_.assign(bodies_.size(), 0);
    contactGroup_.resize(contacts_.size());
    std::uint32_t waves = 0;
    for (std::size_t k = 0; k < contacts_.size(); ++k) {
        const Contact& c = contacts_[k];
        const bool pushesA = c.invMassA > 0.0f;
        const bool pushesB = c.invMassB > 0.0f;
        const std::uint32_t wave = std::max(pushesA ? bodyWave_[c.bodyA] : 0u,
                                            pushesB ? bodyWave_[c.bodyB] : 0u);
        if (pushesA) bodyWave_[c.bodyA] = wave + 1;
        if (pushesB) bodyWave_[c.bodyB] = wave + 1;
        const BatchKind kind = pushesA && c.bodyB == kNone ? BatchKind::OnStatic
                               : pushesA && pushesB        ? BatchKind::Both
                                                           : BatchKind::Mixed;
        contactGroup_[k] = wave * kKinds + static_cast<std::uint32_t>(kind);
        waves = std::max(waves, wave + 1);
    }
    // Counting sort by group, straight into the lanes: each group starts a fresh batch.
    const std::uint32_t groups = waves * kKinds;
    groupStarts_.assign(groups + 1, 0);
    for (const std::uint32_t group : contactGroup_) ++groupStarts_[group + 1];
    std::uint32_t batchCount = 0;
    groupFill_.resize(groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t count = groupStarts_[g + 1];
        groupStarts_[g] = batchCount * 4;  // first lane of the group, counting all lanes
        groupFill_[g] = groupStarts_[g];
        batchCount += (count + 3) / 4;
    }
    groupStarts_[groups] = batchCount * 4;
    batches_.resize(batchCount);
    ContactBatch* const batches = batches_.data();
    for (std::size_t k = 0; k < contacts_.size(); ++k) {
        const std::uint32_t group = contactGroup_[k];
        const std::uint32_t at = groupFill_[group]++;
        ContactBatch& batch = batches[at / 4];
        if (at % 4 == 0) {
            batch.kind = static_cast<BatchKind>(group % kKinds);
            batch.stillSince = 0;
        }
        addBatchLane(batch, static_cast<int>(at % 4), static_cast<std::uint32_t>(k));
    }
    for (std::uint32_t g = 0; g < groups; ++g) {
        for (std::uint32_t at = groupFill_[g]; at < groupStarts_[g + 1]; ++at) {
            addBatchLane(batches[at / 4], static_cast<int>(at % 4), kNone);
        }
    }
}

inline void WorldState::addBatchLane(ContactBatch& batch, int lane,
                                       std::uint32_t contact) const noexcept {
    batch.contact[lane] = contact;
    if (contact == kNone) {
        const auto scratch = static_cast<std::uint32_t>(bodies_.size() + 1);
        batch.slotA[lane] = scratch;
        batch.slotB[lane] = scratch;
        batch.normalX[lane] = batch.normalY[lane] = batch.normalZ[lane] = 0.0f;
        batch.tangentX[lane] = batch.tangentY[lane] = batch.tangentZ[lane] = 0.0f;
        batch.normalImpulse[lane] = batch.allowedApproach[lane] = batch.pairMass[lane] = 0.0f;
        batch.invMassA[lane] = batch.invMassB[lane] = batch.friction[lane] = 0.0f;
        return;
    }
    const Contact& c = contacts_[contact];
    const auto statics = static_cast<std::uint32_t>(bodies_.size());
    batch.slotA[lane] = c.bodyA != kNone ? c.bodyA : statics;
    batch.slotB[lane] = c.bodyB != kNone ? c.bodyB : statics;
    batch.normalX[lane] = c.geometry.normal.x;
    batch.normalY[lane] = c.geometry.normal.y;
    batch.normalZ[lane] = c.geometry.normal.z;
    batch.tangentX[lane] = c.tangentImpulse.x;
    batch.tangentY[lane] = c.tangentImpulse.y;
    batch.tangentZ[lane] = c.tangentImpulse.z;
    batch.normalImpulse[lane] = c.normalImpulse;
    batch.allowedApproach[lane] = c.allowedApproach;
    batch.pairMass[lane] = c.pairMass;
    batch.invMassA[lane] = c.invMassA;
    batch.invMassB[lane] = c.invMassB;
    batch.friction[lane] = c.friction;
}

namespace {

using lanes::Lanes;
using lanes::dot3;
using lanes::load;
using lanes::store;

/// x, y and z of four velocities, a lane each.
struct Columns {
    Lanes x, y, z;
};

[[nodiscard]] inline Lanes row(const float (&values)[4]) noexcept {
    Lanes l;
    std::memcpy(&l, values, sizeof l);
    return l;
}

inline void setRow(float (&values)[4], Lanes l) noexcept {
    std::memcpy(values, &l, sizeof l);
}

[[nodiscard]] inline Columns gather(const glm::vec4* velocities,
                                    const std::uint32_t (&slot)[4]) noexcept {
    const Lanes v0 = load(velocities[slot[0]]);
    const Lanes v1 = load(velocities[slot[1]]);
    const Lanes v2 = load(velocities[slot[2]]);
    const Lanes v3 = load(velocities[slot[3]]);
    const Lanes lo01 = __builtin_shufflevector(v0, v1, 0, 4, 1, 5);  // x0 x1 y0 y1
    const Lanes lo23 = __builtin_shufflevector(v2, v3, 0, 4, 1, 5);
    const Lanes hi01 = __builtin_shufflevector(v0, v1, 2, 6, 2, 6);  // z0 z1 z0 z1
    const Lanes hi23 = __builtin_shufflevector(v2, v3, 2, 6, 2, 6);
    return {__builtin_shufflevector(lo01, lo23, 0, 1, 4, 5),
            __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7),
            __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5)};
}

/// Stores the lanes back in lane order (w zero, as the solver keeps it). Lanes share a slot
/// only where nothing pushes it (statics, kinematic bodies, the scratch slot), and then all
/// store the value they loaded.
inline void scatter(glm::vec4* velocities, const std::uint32_t (&slot)[4],
                    const Columns& c) noexcept {
    const Lanes zero{};
    const Lanes xy01 = __builtin_shufflevector(c.x, c.y, 0, 4, 1, 5);  // x0 y0 x1 y1
    const Lanes zw01 = __builtin_shufflevector(c.z, zero, 0, 4, 1, 5);  // z0 0 z1 0
    const Lanes xy23 = __builtin_shufflevector(c.x, c.y, 2, 6, 3, 7);
    const Lanes zw23 = __builtin_shufflevector(c.z, zero, 2, 6, 3, 7);
    store(velocities[slot[0]], __builtin_shufflevector(xy01, zw01, 0, 1, 4, 5));
    store(velocities[slot[1]], __builtin_shufflevector(xy01, zw01, 2, 3, 6, 7));
    store(velocities[slot[2]], __builtin_shufflevector(xy23, zw23, 0, 1, 4, 5));
    store(velocities[slot[3]], __builtin_shufflevector(xy23, zw23, 2, 3, 6, 7));
}

using Mask = decltype(Lanes{} < Lanes{});

/// The lanes where the mask is set take `changed`, the others keep `kept` as it is.
[[nodiscard]] inline Lanes select(Mask mask, Lanes changed, Lanes kept) noexcept {
    return mask ? changed : kept;
}

/// Equal and opposite impulses on the pairs' solver velocities, lane by lane; bodies that
/// cannot be pushed keep theirs untouched.
inline void applyImpulsePairs(Columns& a, Mask pushA, Lanes invMassA, Columns& b, Mask pushB,
                              Lanes invMassB, Lanes ix, Lanes iy, Lanes iz) noexcept {
    a.x = select(pushA, a.x - ix * invMassA, a.x);
    a.y = select(pushA, a.y - iy * invMassA, a.y);
    a.z = select(pushA, a.z - iz * invMassA, a.z);
    b.x = select(pushB, b.x + ix * invMassB, b.x);
    b.y = select(pushB, b.y + iy * invMassB, b.y);
    b.z = select(pushB, b.z + iz * invMassB, b.z);
}

using Bits = std::int32_t __attribute__((vector_size(16)));

/// Non-zero in the lanes whose bits differ (signed zeros and NaNs told apart).
[[nodiscard]] inline Bits differ(Lanes a, Lanes b) noexcept {
    Bits x;
    Bits y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x ^ y;
}

/// Bit i set where lane i is non-zero.
[[nodiscard]] inline unsigned laneMask(Bits lanes) noexcept {
    return static_cast<unsigned>(lanes[0] != 0) | static_cast<unsigned>(lanes[1] != 0) << 1 |
           static_cast<unsigned>(lanes[2] != 0) << 2 | static_cast<unsigned>(lanes[3] != 0) << 3;
}

/// x + y + z of the lane-wise products, in glm::dot's order.
[[nodiscard]] inline Lanes dot3(Lanes ax, Lanes ay, Lanes az, Lanes bx, Lanes by,
                                Lanes bz) noexcept {
    return ax * bx + ay * by + az * bz;
}

}  // namespace

template <bool Watch>
inline WorldState::BatchChanges WorldState::solveAnyBatch(ContactBatch& batch,
                                                           glm::vec4* velocities) noexcept {
    switch (batch.kind) {
        case BatchKind::OnStatic:
            return solveBatch<BatchKind::OnStatic, Watch>(batch, velocities);
        case BatchKind::Both:
            return solveBatch<BatchKind::Both, Watch>(batch, velocities);
        case BatchKind::Mixed:
            break;
    }
    return solveBatch<BatchKind::Mixed, Watch>(batch, velocities);
}

template <WorldState::BatchKind Kind, bool Watch>
WorldState::BatchChanges WorldState::solveBatch(ContactBatch& k, glm::vec4* velocities) noexcept {
    // Sequential impulses, four contacts at a time (see batchContacts()). A contact still
    // apart may close its gap this step but no more (allowedApproach), which stops bodies at
    // the surface without tunnelling; overlap is left to correctPositions() so that the
    // solver never adds energy. Kinds other than Mixed push every lane's bodies they name
    // (empty lanes push the scratch slot with zero terms), so they need no per-lane choice.
    constexpr bool kMixed = Kind == BatchKind::Mixed;
    constexpr bool kMovesB = Kind != BatchKind::OnStatic;
    const Lanes zero{};
    Columns a = gather(velocities, k.slotA);
    Columns b = kMovesB ? gather(velocities, k.slotB) : Columns{zero, zero, zero};
    const Columns startA = a;
    const Columns startB = b;
    const Lanes invMassA = row(k.invMassA);
    const Lanes invMassB = row(k.invMassB);
    const Mask pushA = invMassA > zero;
    const Mask pushB = invMassB > zero;
    const auto apply = [&](Lanes ix, Lanes iy, Lanes iz) {
        if constexpr (kMixed) {
            applyImpulsePairs(a, pushA, invMassA, b, pushB, invMassB, ix, iy, iz);
        } else {
            a.x -= ix * invMassA;
            a.y -= iy * invMassA;
            a.z -= iz * invMassA;
            if constexpr (kMovesB) {
                b.x += ix * invMassB;
                b.y += iy * invMassB;
                b.z += iz * invMassB;
            }
        }
    };
    const Lanes pairMass = row(k.pairMass);
    const Lanes nx = row(k.normalX);
    const Lanes ny = row(k.normalY);
    const Lanes nz = row(k.normalZ);
    const Lanes normalBefore = row(k.normalImpulse);
    const Lanes vn = dot3(b.x - a.x, b.y - a.y, b.z - a.z, nx, ny, nz);
    const Lanes sum = normalBefore + (row(k.allowedApproach) - vn) * pairMass;
    const Lanes total = select(sum < zero, zero, sum);  // std::max(sum, 0.0f)
    const Lanes dn = total - normalBefore;
    apply(nx * dn, ny * dn, nz * dn);
    setRow(k.normalImpulse, total);

    const Lanes rx = b.x - a.x;
    const Lanes ry = b.y - a.y;
    const Lanes rz = b.z - a.z;
    const Lanes along = dot3(rx, ry, rz, nx, ny, nz);
    const Lanes tbx = row(k.tangentX);
    const Lanes tby = row(k.tangentY);
    const Lanes tbz = row(k.tangentZ);
    Lanes tx = tbx - (rx - nx * along) * pairMass;
    Lanes ty = tby - (ry - ny * along) * pairMass;
    Lanes tz = tbz - (rz - nz * along) * pairMass;
    const Lanes limit = row(k.friction) * total;
    const Lanes length = lanes::squareRoot(dot3(tx, ty, tz, tx, ty, tz));
    const Mask clamp = length > limit;
    const Lanes scale = limit / length;
    tx = select(clamp, tx * scale, tx);
    ty = select(clamp, ty * scale, ty);
    tz = select(clamp, tz * scale, tz);
    apply(tx - tbx, ty - tby, tz - tbz);
    setRow(k.tangentX, tx);
    setRow(k.tangentY, ty);
    setRow(k.tangentZ, tz);
    scatter(velocities, k.slotA, a);
    if constexpr (kMovesB) scatter(velocities, k.slotB, b);
    BatchChanges changes;
    if constexpr (!Watch) return changes;
    changes.impulses = laneMask(differ(total, normalBefore) | differ(tx, tbx) | differ(ty, tby) |
                                differ(tz, tbz));
    changes.velocitiesA =
        laneMask(differ(a.x, startA.x) | differ(a.y, startA.y) | differ(a.z, startA.z));
    if constexpr (kMovesB) {
        changes.velocitiesB =
            laneMask(differ(b.x, startB.x) | differ(b.y, startB.y) | differ(b.z, startB.z));
    }
    return changes;
}

inline void WorldState::applyRestitution(Contact& c) noexcept {
    if (c.restitution <= 0.0f || c.approachSpeed > -kBounceThreshold || c.normalImpulse <= 0.0f)
        return;
    glm::vec4& slotA = solverVelocity(c.bodyA);
    glm::vec4& slotB = solverVelocity(c.bodyB);
    Lanes va = load(slotA);
    Lanes vb = load(slotB);
    const Lanes n = lanes::of(c.geometry.normal);
    const float vn = dot3(vb - va, n);
    const float target = -c.restitution * c.approachSpeed;
    const float total = std::max(c.normalImpulse + (target - vn) * c.pairMass, 0.0f);
    const Lanes impulse = n * (total - c.normalImpulse);
    if (c.invMassA > 0.0f) va -= impulse * c.invMassA;
    if (c.invMassB > 0.0f) vb += impulse * c.invMassB;
    c.normalImpulse = total;
    store(slotA, va);
    store(slotB, vb);
}

void WorldState::integratePositions(float dt) noexcept {
    for (Body& body : bodies_) {
        if (!body.alive) continue;
        if (body.hasTarget) {  // lands exactly, whatever the integration below would round to
            body.position = body.target.position;
            body.rotation = body.target.rotation;
            cancelTarget(body);
            continue;
        }
        body.position += body.velocity * dt;
        const glm::vec3& w = body.angularVelocity;
        if (w.x != 0.0f || w.y != 0.0f || w.z != 0.0f) {
            const glm::quat spin(0.0f, w.x, w.y, w.z);
            body.rotation = glm::normalize(body.rotation + (0.5f * dt) * (spin * body.rotation));
        }
    }
}

inline glm::vec3 WorldState::displacement(std::uint32_t body) const noexcept {
    return body != kNone ? bodies_[body].position - bodies_[body].stepStart : glm::vec3(0.0f);
}

inline float WorldState::separationNow(const Contact& c) const noexcept {
    // On the packed copy of the positions (see correctPositions()), in glm::dot's order.
    const glm::vec4* const at = positions_.data();
    const glm::vec4* const from = stepStarts_.data();
    const std::uint32_t a = c.bodyA != kNone ? c.bodyA : statics();
    const std::uint32_t b = c.bodyB != kNone ? c.bodyB : statics();
    const Lanes moved = (load(at[b]) - load(from[b])) - (load(at[a]) - load(from[a]));
    return c.geometry.separation + dot3(moved, lanes::of(c.geometry.normal));
}

void WorldState::correctPositions() noexcept {
    // The passes work on a packed copy of the positions and of the step's start positions,
    // with a zero slot for statics (which have not moved), and on the contacts' terms packed
    // once for all passes (the mass sum is the one each pass would add up again).
    const std::size_t count = bodies_.size();
    positions_.resize(count + 1);
    stepStarts_.resize(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        positions_[i] = glm::vec4(bodies_[i].position, 0.0f);
        stepStarts_[i] = glm::vec4(bodies_[i].stepStart, 0.0f);
    }
    positions_[count] = glm::vec4(0.0f);
    stepStarts_[count] = glm::vec4(0.0f);
    overlaps_.resize(contacts_.size());
    for (std::size_t k = 0; k < contacts_.size(); ++k) {
        const Contact& c = contacts_[k];
        overlaps_[k] = {glm::vec4(c.geometry.normal, 0.0f), c.geometry.separation, c.invMassA,
                        c.invMassB, c.invMassA + c.invMassB,
                        c.bodyA != kNone ? c.bodyA : statics(),
                        c.bodyB != kNone ? c.bodyB : statics()};
    }
    glm::vec4* const at = positions_.data();
    const glm::vec4* const from = stepStarts_.data();
    const Overlap* const first = overlaps_.data();
    const Overlap* const last = first + overlaps_.size();
    for (int iteration = 0; iteration < positionIterations_; ++iteration) {
        for (const Overlap* o = first; o != last; ++o) {
            const Lanes n = load(o->normal);
            const Lanes moved = (load(at[o->slotB]) - load(from[o->slotB])) -
                                (load(at[o->slotA]) - load(from[o->slotA]));
            const float overlap = -((o->separation + dot3(moved, n)) + kLinearSlop);
            if (overlap <= 0.0f) continue;
            const float push =
                std::min(kCorrectionFactor * overlap, kMaxCorrection) / o->invMassSum;
            if (o->invMassA > 0.0f)
                store(at[o->slotA], load(at[o->slotA]) - n * (push * o->invMassA));
            if (o->invMassB > 0.0f)
                store(at[o->slotB], load(at[o->slotB]) + n * (push * o->invMassB));
        }
    }
    for (std::size_t i = 0; i < count; ++i) bodies_[i].position = glm::vec3(positions_[i]);
}

void WorldState::refreshMovingShapes() noexcept {
    for (const Body& body : bodies_) {
        if (body.alive) refreshBodyShapes(body);
    }
}

void WorldState::collectEvents() {
    touchingContacts_.beginStep();
    for (const Contact& c : contacts_) {
        // Touching: ending within the slop, or stopped by the solver (a bounce turns back
        // before the gap closes).
        if (c.normalImpulse <= 0.0f && separationNow(c) >= kLinearSlop) continue;
        if (touchingContacts_.touchBegins(pairKey(c.shapeA, c.shapeB))) {
            collisionEvents_.push_back(
                {shapeHandle(c.shapeA), shapeHandle(c.shapeB),
                 c.geometry.point + 0.5f * (displacement(c.bodyA) + displacement(c.bodyB)),
                 c.geometry.normal});
        }
    }

    touchingTriggers_.beginStep();
    for (const BroadPhase::Pair& pair : triggerPairs_) {
        const Shape& a = shapes_[pair.moving];
        const Shape& b = shapes_[pair.other];
        const auto found =
            collide(a.geometry, a.world, a.halfAxis, b.geometry, b.world, b.halfAxis, 0.0f);
        if (!found || found->separation >= 0.0f) continue;
        if (!touchingTriggers_.touchBegins(pairKey(pair.moving, pair.other))) continue;
        const bool aLeads = a.trigger && (!b.trigger || pair.moving < pair.other);
        const std::uint32_t trigger = aLeads ? pair.moving : pair.other;
        const std::uint32_t other = aLeads ? pair.other : pair.moving;
        triggerEvents_.push_back({shapeHandle(trigger), shapeHandle(other)});
    }
}

// --- Queries ------------------------------------------------------------------------------

std::optional<RayHit> WorldState::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, const RayFilter& filter) const {
    if (!isFinite(origin) || !isFinite(direction) || std::isnan(maxDistance) ||
        maxDistance < 0.0f) {
        return std::nullopt;
    }
    const float length = glm::length(direction);
    if (!(length > 1e-12f)) return std::nullopt;
    const glm::vec3 dir = direction / length;
    refreshRayTrees();
    const std::uint32_t ignoredBody =
        findBody(filter.ignoreBody) != nullptr ? filter.ignoreBody.index : kNone;
    std::optional<RayHit> best;
    const auto visit = [&](std::uint32_t index, float nearest) {
        const Shape& shape = shapes_[index];
        if ((shape.trigger && !filter.includeTriggers) ||
            (ignoredBody != kNone && shape.body == ignoredBody)) {
            return nearest;
        }
        const auto hit = raycastShape(shape.geometry, shape.world, origin, dir, nearest);
        if (!hit) return nearest;
        if (best && hit->distance == best->distance && !winsTie(index, best->shape.index))
            return nearest;
        best = RayHit{shapeHandle(index), origin + dir * hit->distance, hit->normal, hit->distance};
        return hit->distance;
    };
    const RaySlabs ray(origin, dir);
    ray.withFlatAxes([&]<unsigned Flat>() {
        staticTree_.walk<Flat>(ray, maxDistance, visit);
        float nearest = best ? best->distance : maxDistance;
        // Restless shapes take the box test the trees give theirs, so a shape's answer does
        // not depend on where it is filed. A dead one, or a slot reused, is not restless.
        for (const std::uint32_t index : restlessStatics_) {
            const Shape& shape = shapes_[index];
            if (shape.alive && shape.rayPlace == Shape::RayPlace::Restless &&
                ray.enter<Flat>(shape.bounds, nearest))
                nearest = visit(index, nearest);
        }
        movingTree_.walk<Flat>(ray, nearest, visit);
    });
    return best;
}

// Two shapes the ray meets at the very same distance: a shape on a body before a static
// one, then the one made first (the lower index). The answer does not depend on the order
// in which the trees and the restless list were searched.
bool WorldState::winsTie(std::uint32_t shape, std::uint32_t holder) const noexcept {
    const bool carried = shapes_[shape].body != kNone;
    const bool holderCarried = shapes_[holder].body != kNone;
    if (carried != holderCarried) return carried;
    return shape < holder;
}

void WorldState::refreshRayTrees() const {
    std::vector<AabbTree::Item>& items = rayItems_;
    items.clear();
    if (staticTreeStale_) {
        placeStatics(items);
        staticTree_.update(items);
        staticTreeStale_ = false;
        items.clear();
    }
    if (movingTreeStale_) {
        for (const Body& body : bodies_) {
            if (!body.alive) continue;
            for (const std::uint32_t i : body.shapes) items.push_back({shapes_[i].bounds, i});
        }
        // Rays break ties by their own rule (winsTie), not by the order of the visits.
        movingTree_.update(items);
        movingTreeStale_ = false;
    }
}

void WorldState::placeStatics(std::vector<AabbTree::Item>& items) const {
    constexpr std::size_t kMaxRestless = 32;
    restlessStatics_.clear();
    for (std::uint32_t i = 0; i < shapes_.size(); ++i) {
        const Shape& shape = shapes_[i];
        if (!shape.alive || shape.body != kNone) continue;
        if (shape.rayPlace == Shape::RayPlace::Restless) {
            restlessStatics_.push_back(i);
        } else {
            shape.rayPlace = Shape::RayPlace::Tree;
            items.push_back({shape.bounds, i});
        }
    }
    if (restlessStatics_.size() <= kMaxRestless) return;
    // More scenery moves than a list serves well: all of it into the tree again.
    for (const std::uint32_t i : restlessStatics_) {
        shapes_[i].rayPlace = Shape::RayPlace::Tree;
        items.push_back({shapes_[i].bounds, i});
    }
    restlessStatics_.clear();
    std::sort(items.begin(), items.end(),
              [](const AabbTree::Item& a, const AabbTree::Item& b) { return a.id < b.id; });
}

}  // namespace engine::physics
