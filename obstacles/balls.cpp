#include "obstacles/balls.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"

namespace obstacles {

namespace {

constexpr float kTriggerSeconds = 1.0f;
constexpr double kFreezeSeconds = 0.5;
constexpr float kSinkDelay = 0.7f;

// A contact names the other side by its collider's object or, when that
// collider belongs to a body on an ancestor (a runner's model), by the body's
// object: either carrying the tag counts.
bool tagged(const engine::Collider& other, std::string_view tag) {
    if (other.object().compareTag(tag)) return true;
    const engine::RigidBody* body = other.attachedRigidbody();
    return body != nullptr && body->object().compareTag(tag);
}

}  // namespace

void balls::onStart() {
    const glm::vec3 local = object().localPosition();
    newPos = glm::vec3(local.x, kSunkenHeight, local.z);
    if (!controller) return;
    startSequence(startFunc());
    colourBall();
}

void balls::colourBall() {
    engine::Object* model = object().child(0);
    rend = model != nullptr ? model->getComponent<engine::MeshRenderer>() : nullptr;
    engine::Random& draw = random();
    const float r = draw.range(0.0f, 1.0f);
    const float g = draw.range(0.0f, 1.0f);
    const float b = draw.range(0.0f, 1.0f);
    randonColor = glm::vec4(r, g, b, 1.0f);
    if (!rend) {
        engine::Log::error(object().path() + ": a controller ball needs a renderer on its first child");
        return;
    }
    rend->material().setColor(randonColor);
}

void balls::onCollisionEnter(engine::Collider& other) {
    if (!controller) {
        if (tagged(other, "Player") || tagged(other, "AI")) invoke("Move", kSinkDelay);
        return;
    }
    engine::RigidBody* body = other.attachedRigidbody();
    if (body != nullptr && tagged(other, "enemy")) strike(*body);
}

void balls::strike(engine::RigidBody& body) {
    rb = &body;
    body.setKinematic(true);
    // A kinematic body still travels at its velocity: the freeze holds it still.
    body.setVelocity(glm::vec3(0.0f));
    body.setAngularVelocity(glm::vec3(0.0f));
    // Each slam holds the body it froze: with one shared reference, a second
    // strike within the freeze would slam only the second body and leave the
    // first frozen for good.
    startSequence(StopBall(rb));
    startSequence(startFunc());
}

engine::Sequence balls::StopBall(engine::Ref<engine::RigidBody> body) {
    co_await engine::waitSeconds(kFreezeSeconds);
    if (!body) co_return;
    body->setKinematic(false);
    body->addImpulse(glm::vec3(0.0f, -kSlamImpulse, 0.0f));
}

engine::Sequence balls::startFunc() {
    colls = object().getComponent<engine::BoxCollider>();
    if (!colls) co_return;
    colls->setTrigger(true);
    co_await engine::waitSeconds(kTriggerSeconds);
    if (colls) colls->setTrigger(false);
}

void balls::Move() {
    object().setLocalPosition(newPos);
    if (sunkZone) sunkZone->setActive(true);
}

}  // namespace obstacles
