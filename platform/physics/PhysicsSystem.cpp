#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WorldState.h"

namespace engine {

namespace {

physics::BodyType typeOf(const RigidBody& body) {
    return body.isKinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic;
}

bool samePose(const physics::Pose& a, const physics::Pose& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

template <class T>
void prune(std::vector<Ref<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }),
               list.end());
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world, const physics::WorldDef& def)
    : world_(world), physics_(def), state_(physics_.state()) {
    world_.setService<PhysicsSystem>(this);
    world_.setPhysicsStep([this](float dt) { step(dt); });
}

PhysicsSystem::~PhysicsSystem() {
    world_.setPhysicsStep(nullptr);
    world_.setService<PhysicsSystem>(nullptr);
    for (auto& ref : bodies_)
        if (RigidBody* body = ref.get()) {
            body->system_ = nullptr;
            body->body_ = {};
        }
    for (auto& ref : colliders_)
        if (Collider* collider = ref.get()) collider->shape_ = {};
}

// --- registration -------------------------------------------------------------------

void PhysicsSystem::add(RigidBody& body) {
    body.system_ = this;
    bodies_.emplace_back(&body);
    realise(body);
}

void PhysicsSystem::realise(RigidBody& rb) {
    if (state_.isValid(rb.body_) || !rb.object().activeInHierarchy()) return;
    physics::BodyDef def;
    def.type = typeOf(rb);
    def.position = rb.object().position();
    def.rotation = rb.object().rotation();
    def.velocity = rb.velocity_;
    def.angularVelocity = rb.angularVelocity_;
    def.mass = rb.mass;
    def.linearDrag = rb.drag;
    def.angularDrag = rb.angularDrag;
    def.useGravity = rb.useGravity;
    def.freezeRotation = glm::bvec3(rb.freezeRotation);
    rb.body_ = state_.createBody(def);
    if (rb.body_.isNull()) {
        Log::error("physics: body of " + rb.object().path() + " refused: " +
                   std::string(state_.lastError()));
        return;
    }
    ++bodiesVersion_;  // colliders that found no live body may find this one now
    rb.lastPosition_ = def.position;
    rb.lastRotation_ = def.rotation;
    rememberPose(rb);
    rb.fieldsPushed_ = false;
}

void PhysicsSystem::remove(RigidBody& rb) {
    if (state_.isValid(rb.body_)) {
        rb.velocity_ = state_.velocity(rb.body_);
        rb.angularVelocity_ = state_.angularVelocity(rb.body_);
        state_.destroyBody(rb.body_);  // its shapes go with it
        ++bodiesVersion_;
    }
    rb.body_ = {};
    for (auto& ref : colliders_)
        if (Collider* c = ref.get(); c != nullptr && c->body_.get() == &rb) c->shape_ = {};
}

void PhysicsSystem::add(Collider& collider) {
    collider.serial_ = nextSerial_++;
    colliders_.emplace_back(&collider);
    bySerial_[collider.serial_] = Ref<Collider>(&collider);
}

void PhysicsSystem::remove(Collider& collider) {
    destroyShape(collider);
    collidersLeft_ = true;
    bySerial_.erase(collider.serial_);
}

void PhysicsSystem::refreshTrigger(Collider& collider) {
    if (state_.isValid(collider.shape_)) state_.setTrigger(collider.shape_, collider.isTrigger);
}

// --- the step -------------------------------------------------------------------------

void PhysicsSystem::step(float dt) {
    syncBodies();
    syncColliders();
    raySyncFrame_ = 0;  // the step moves things: the next ray syncs again
    state_.step(dt);
    writeBack();
    dispatchEvents();
}

void PhysicsSystem::syncBodies() {
    prune(bodies_);
    for (auto& ref : bodies_) syncBody(*ref);
}

void PhysicsSystem::syncMembership() {
    prune(bodies_);
    for (auto& ref : bodies_) {
        RigidBody& rb = *ref;
        if (!rb.object().activeInHierarchy()) {
            if (state_.isValid(rb.body_)) remove(rb);
        } else if (!state_.isValid(rb.body_)) {
            realise(rb);
        }
    }
}

void PhysicsSystem::syncBody(RigidBody& rb) {
    if (!rb.object().activeInHierarchy()) {
        if (state_.isValid(rb.body_)) remove(rb);
        return;
    }
    if (!state_.isValid(rb.body_)) realise(rb);
    if (!state_.isValid(rb.body_)) return;
    // Code may have moved the object or changed the fields since the last
    // step. An unchanged pose version means an unchanged pose: nothing to read.
    if (!rb.poseRead_ || rb.object().poseVersion() != rb.lastPoseVersion_) {
        const glm::vec3 position = rb.object().position();
        const glm::quat rotation = rb.object().rotation();
        const bool moved = position != rb.lastPosition_;
        const bool turned = rotation != rb.lastRotation_;
        if (moved || turned)
            state_.setPose(rb.body_, moved ? &position : nullptr, turned ? &rotation : nullptr);
        rb.lastPosition_ = position;
        rb.lastRotation_ = rotation;
        rememberPose(rb);
    }
    // Setting the type drops the forces added for the next step: only on a change.
    if (state_.bodyType(rb.body_) != typeOf(rb)) state_.setBodyType(rb.body_, typeOf(rb));
    const RigidBody::Fields fields{rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.freezeRotation};
    if (rb.fieldsPushed_ && fields == rb.pushed_) return;
    state_.setMass(rb.body_, rb.mass);
    state_.setLinearDrag(rb.body_, rb.drag);
    state_.setAngularDrag(rb.body_, rb.angularDrag);
    state_.setUseGravity(rb.body_, rb.useGravity);
    state_.setFreezeRotation(rb.body_, glm::bvec3(rb.freezeRotation));
    rb.pushed_ = fields;
    rb.fieldsPushed_ = true;
}

void PhysicsSystem::rememberPose(RigidBody& rb) {
    rb.lastPoseVersion_ = rb.object().poseVersion();
    rb.poseRead_ = true;
}

RigidBody* PhysicsSystem::findBody(const Collider& collider) const {
    RigidBody* body = collider.attachedRigidbody();
    return body != nullptr && state_.isValid(body->body_) ? body : nullptr;
}

physics::Pose PhysicsSystem::shapePose(const Collider& collider, const RigidBody* body) const {
    const Object& object = collider.object();
    physics::Pose pose;
    if (body == nullptr) {
        pose.position = glm::vec3(object.localToWorld() * glm::vec4(collider.center_, 1.0f));
        pose.rotation = object.rotation();
        return pose;
    }
    // The body carries the shape: it is placed on the body from the local
    // transforms in between, not from the two world poses, so that the body
    // moving leaves it where it is, to the bit. (The body's pose has no
    // scale: the body's own scale applies to the offset here.)
    const Object& owner = body->object();
    pose.position = owner.lossyScale() *
                    glm::vec3(object.matrixRelativeTo(owner) * glm::vec4(collider.center_, 1.0f));
    pose.rotation = object.rotationRelativeTo(owner);
    return pose;
}

namespace {
// Local versions only grow, so in a given hierarchy their sum changes
// whenever one of the transforms between the collider and its body does.
std::uint64_t chainVersion(const Object& object, const Object& bodyObject) {
    std::uint64_t sum = 0;
    for (const Object* o = &object; o != nullptr && o != &bodyObject; o = o->parent())
        sum += o->localVersion();
    return sum;
}
}  // namespace

// Inline: it is the whole cost of a collider that did not move.
inline bool PhysicsSystem::poseUnchanged(const Collider& collider,
                                         const Object* bodyObject) const {
    if (!collider.poseKnown_ || collider.center_ != collider.lastCenter_) return false;
    if (bodyObject == nullptr) return collider.object().poseVersion() == collider.lastPoseVersion_;
    return chainVersion(collider.object(), *bodyObject) == collider.lastPoseVersion_ &&
           collider.lastHierarchyVersion_ == world_.hierarchyVersion() &&
           bodyObject->lossyScale() == collider.lastBodyScale_;
}

void PhysicsSystem::syncColliders() {
    if (collidersLeft_) prune(colliders_);
    collidersLeft_ = false;
    const std::uint64_t epoch = syncEpoch();
    if (epoch != visitedEpoch_ || !world_.takePoseChanges(poseChanges_)) {
        visitAll(epoch);
        return;
    }
    for (const std::uint32_t tag : poseChanges_) {
        if (tag == 0 || tag > watched_.size()) continue;
        for (auto& ref : watched_[tag - 1])
            if (Collider* c = ref.get()) syncCollider(*c);
    }
    for (auto& ref : carried_) {
        Collider* c = ref.get();
        if (c != nullptr && !poseUnchanged(*c, c->lastBodyObject_)) syncCollider(*c);
    }
    if (queued_.empty()) return;
    visiting_.swap(queued_);
    for (auto& ref : visiting_) {
        Collider* c = ref.get();
        if (c == nullptr) continue;
        c->queued_ = false;
        syncCollider(*c);
        // A shape made at last (it was refused before) is followed from now
        // on; one still refused is queued again.
        if (listOf(*c) != c->listedIn_ || c->listedIn_ == Collider::List::Queued) file(*c);
    }
    visiting_.clear();
}

void PhysicsSystem::visitAll(std::uint64_t epoch) {
    // Most epochs change by an activity switch that leaves every collider in
    // its list: the lists are made again only when one moved to another.
    bool refile = false;
    for (auto& ref : colliders_) {
        Collider* c = ref.get();
        if (c == nullptr) continue;
        syncCollider(*c);
        refile = refile || listOf(*c) != c->listedIn_;
    }
    if (refile) fileAll();
    visitedEpoch_ = epoch;
    // Every watched pose was just read: what was noted before is seen.
    (void)world_.takePoseChanges(poseChanges_);
}

Collider::List PhysicsSystem::listOf(const Collider& c) {
    if (!c.isActiveAndEnabled()) return Collider::List::None;  // shapeless until the activity changes
    if (c.shape_.isNull()) return Collider::List::Queued;  // refused: tried again at the next sync
    return c.body_ ? Collider::List::Carried : Collider::List::Watched;
}

void PhysicsSystem::fileAll() {
    unwatchAll();
    carried_.clear();
    for (auto& ref : queued_)
        if (Collider* c = ref.get()) c->queued_ = false;
    queued_.clear();
    for (auto& ref : colliders_)
        if (Collider* c = ref.get()) file(*c);
}

void PhysicsSystem::file(Collider& c) {
    c.listedIn_ = listOf(c);
    switch (c.listedIn_) {
        case Collider::List::Queued: queue(c); break;
        case Collider::List::Carried: carried_.emplace_back(&c); break;
        case Collider::List::Watched: watch(c); break;
        default: break;
    }
}

void PhysicsSystem::queue(Collider& c) {
    if (c.queued_) return;
    c.queued_ = true;
    queued_.emplace_back(&c);
}

// Reading a static shape's pose leaves its object's pose fresh, so the next
// change to it, or to an ancestor, notes the object's tag in the world.
void PhysicsSystem::watch(Collider& c) {
    Object& object = c.object();
    std::uint32_t tag = object.poseWatch();
    if (tag == 0 || tag > watched_.size()) {
        watched_.emplace_back();
        tag = static_cast<std::uint32_t>(watched_.size());
        object.watchPose(tag);
    }
    watched_[tag - 1].emplace_back(&c);
}

void PhysicsSystem::unwatchAll() {
    for (auto& group : watched_)
        for (auto& ref : group)
            if (Collider* c = ref.get()) c->object().watchPose(0);
    watched_.clear();
}

std::uint64_t PhysicsSystem::syncEpoch() const {
    // Each count only grows, so their sum changes whenever one of them does.
    return world_.hierarchyVersion() + world_.activityVersion() + bodiesVersion_;
}

void PhysicsSystem::syncCollider(Collider& c) {
    if (!c.isActiveAndEnabled()) {
        destroyShape(c);
        return;
    }
    RigidBody* body = findBody(c);
    const bool bodyChanged = c.body_.get() != body;
    if (!state_.isValid(c.shape_) || bodyChanged) {
        destroyShape(c);
        createShape(c, body);
        return;
    }
    // An unchanged pose gives the same shape pose: static scenery costs a comparison.
    if (poseUnchanged(c, body != nullptr ? &body->object() : nullptr)) return;
    const physics::Pose pose = shapePose(c, body);
    rememberPoseInputs(c, body);
    if (!samePose(pose, c.lastPose_)) {
        state_.setShapeTransform(c.shape_, pose.position, pose.rotation);
        c.lastPose_ = pose;
    }
}

void PhysicsSystem::rememberPoseInputs(Collider& collider, const RigidBody* body) const {
    collider.poseKnown_ = true;
    collider.lastCenter_ = collider.center_;
    collider.lastHierarchyVersion_ = world_.hierarchyVersion();
    if (body == nullptr) {
        collider.lastBodyObject_ = nullptr;
        collider.lastPoseVersion_ = collider.object().poseVersion();
        return;
    }
    collider.lastBodyObject_ = &body->object();
    collider.lastPoseVersion_ = chainVersion(collider.object(), body->object());
    collider.lastBodyScale_ = body->object().lossyScale();
}

void PhysicsSystem::createShape(Collider& collider, RigidBody* body) {
    physics::ShapeDef def = collider.shapeDef(glm::abs(collider.object().lossyScale()));
    const physics::Pose pose = shapePose(collider, body);
    def.position = pose.position;
    def.rotation = pose.rotation;
    def.isTrigger = collider.isTrigger;
    def.userId = collider.serial_;
    collider.shape_ = body != nullptr ? state_.createShape(body->body_, def)
                                      : state_.createStaticShape(def);
    collider.body_.reset(body);
    collider.lastPose_ = pose;
    rememberPoseInputs(collider, body);
    if (collider.shape_.isNull())
        Log::error("physics: collider of " + collider.object().path() + " refused: " +
                   std::string(state_.lastError()));
}

void PhysicsSystem::destroyShape(Collider& collider) {
    if (state_.isValid(collider.shape_)) state_.destroyShape(collider.shape_);
    collider.shape_ = {};
    collider.body_.reset();
    collider.poseKnown_ = false;
}

void PhysicsSystem::writeBack() {
    for (auto& ref : bodies_) {
        RigidBody* rb = ref.get();
        if (rb == nullptr || !state_.isValid(rb->body_)) continue;
        rb->lastPosition_ = state_.position(rb->body_);
        rb->lastRotation_ = state_.rotation(rb->body_);
        rb->object().setPosition(rb->lastPosition_);
        rb->object().setRotation(rb->lastRotation_);
        // setPosition goes through the parent's matrix: read back what the object holds.
        rb->lastPosition_ = rb->object().position();
        rb->lastRotation_ = rb->object().rotation();
        rememberPose(*rb);
    }
}

// --- events ---------------------------------------------------------------------------

Collider* PhysicsSystem::colliderOf(physics::ShapeId shape) const {
    if (!state_.isValid(shape)) return nullptr;
    const auto it = bySerial_.find(state_.shapeUserId(shape));
    return it == bySerial_.end() ? nullptr : it->second.get();
}

template <class Call>
void PhysicsSystem::deliver(Collider& receiver, Collider& other, std::uint32_t hook, Call call) {
    Ref<Collider> otherRef(&other);
    std::vector<Object*> targets{&receiver.object()};
    if (RigidBody* body = receiver.body_.get(); body != nullptr && &body->object() != targets[0])
        targets.push_back(&body->object());
    for (Object* target : targets) {
        std::vector<Ref<Component>> components;
        for (const auto& c : target->components())
            if (c->hooks() & hook) components.emplace_back(c.get());
        for (auto& ref : components) {
            Component* c = ref.get();
            if (c == nullptr || !c->created()) continue;
            if (!otherRef) return;  // a handler destroyed the other side
            call(*c, other);
        }
    }
}

void PhysicsSystem::dispatchEvents() {
    // Handlers may destroy colliders or change the world: work from copies and
    // look every collider up again before each delivery.
    const std::vector<physics::TriggerBeginEvent> triggers(state_.triggerBeginEvents().begin(),
                                                           state_.triggerBeginEvents().end());
    const std::vector<physics::CollisionBeginEvent> collisions(
        state_.collisionBeginEvents().begin(), state_.collisionBeginEvents().end());
    const auto onTrigger = [](Component& c, Collider& other) { c.onTriggerEnter(other); };
    const auto onCollision = [](Component& c, Collider& other) { c.onCollisionEnter(other); };
    for (const auto& e : triggers) {
        Ref<Collider> a(colliderOf(e.shapeA));
        Ref<Collider> b(colliderOf(e.shapeB));
        if (a && b) deliver(*a, *b, HookTrigger, onTrigger);
        if (a && b) deliver(*b, *a, HookTrigger, onTrigger);
    }
    for (const auto& e : collisions) {
        Ref<Collider> a(colliderOf(e.shapeA));
        Ref<Collider> b(colliderOf(e.shapeB));
        if (a && b) deliver(*a, *b, HookCollision, onCollision);
        if (a && b) deliver(*b, *a, HookCollision, onCollision);
    }
}

// --- queries ----------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsSystem::raycast(glm::vec3 origin, glm::vec3 direction,
                                                 float maxDistance, const RigidBody* ignore) {
    // Rays see bodies where the last physics tick left them, as contacts do:
    // a runner its follower moved since shows from the next tick. (Re-syncing
    // every moved runner for the first ray of each frame cost about a tenth of
    // the rays.) Scenery that code moves (obstacles on their paths) is seen
    // where it stands from the next frame on, physics tick or not, and bodies
    // that came or went (created, switched on or off) are brought in or taken
    // out first, so that a ray cast before the first tick of a scene still
    // meets them.
    if (raySyncFrame_ != world_.time().frameCount + 1) {
        syncMembership();
        syncColliders();
        raySyncFrame_ = world_.time().frameCount + 1;
    }
    physics::RayFilter filter;
    if (ignore != nullptr) filter.ignoreBody = ignore->body_;
    const auto hit = state_.raycast(origin, direction, maxDistance, filter);
    if (!hit) return std::nullopt;
    Collider* collider = colliderOf(hit->shape);
    if (collider == nullptr) return std::nullopt;
    return RaycastHit{collider, hit->point, hit->normal, hit->distance};
}

}  // namespace engine
