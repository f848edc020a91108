#include "race/playerForce.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race {

using engine::Log;

void playerForce::setFlag(std::string_view flag, bool value) {
    if (playerAnim) playerAnim->setBool(flag, value);
}

void playerForce::showSmoke(bool visible) {
    if (smokeEffect) smokeEffect->setActive(visible);
}

void playerForce::setSolid(bool solid) {
    if (myColls) myColls->setTrigger(!solid);
}

void playerForce::onCreate() {
    rb = object().getComponent<engine::RigidBody>();
    if (engine::Object* model = object().child(0)) {
        playerAnim = model->getComponent<engine::Animator>();
        if (engine::Object* body = model->child(0)) myColls = body->getComponent<engine::Collider>();
    }
    smokeEffect = object().child(1);
    showSmoke(false);
}

void playerForce::onStart() {
    // From here on physics moves the runner, not the course.
    if (rb) rb->setKinematic(false);
    if (canvasmanager::Instance && canvasmanager::Instance->crownPos)
        canvasmanager::Instance->crownPos->setActive(false);
}

void playerForce::onFrame() {
    const gamemanager* session = gamemanager::Instance.get();
    // A player who has qualified (the win move plays) has not lost, whatever
    // happens at the finish after them.
    if (session == nullptr || over || session->rotate) return;
    // More places taken than runners left: a runner that found no place at
    // the finish has left the list, and the player's race is lost.
    if (session->winPos <= static_cast<std::int32_t>(session->playerList.size()) - 1) return;
    if (canvasmanager* hud = canvasmanager::Instance.get()) {
        if (hud->failPanel) hud->failPanel->setActive(true);
        if (hud->uIPanel) hud->uIPanel->setActive(false);
    }
    dontMove = true;
    over = true;
}

void playerForce::onPhysicsTick() {
    const gamemanager* session = gamemanager::Instance.get();
    if (dontMove || (session != nullptr && session->dontmove)) {
        showSmoke(false);
        return;
    }
    const engine::Input& touch = input();
    if (touch.pressed()) setFlag("run", true);
    const bool pushable = rb && !rb->isKinematic;
    if (touch.held() && pushable) {
        Log::write("Working!!");
        // Along the world's forward axis, wherever the runner faces.
        rb->addImpulse({0.0f, 0.0f, force});
        showSmoke(true);
    }
    if (touch.released() && pushable) {
        rb->setVelocity(glm::vec3(0.0f));
        setFlag("run", false);
        showSmoke(false);
    }
}

void playerForce::onTriggerEnter(engine::Collider& other) {
    // Qualifying retags the runner, so the finish never counts it twice.
    if (!other.object().compareTag("climb") || !object().compareTag("Player")) return;
    const gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr) return;
    if (session->winPos < static_cast<std::int32_t>(session->playerList.size()) - 1) {
        qualify();
    } else {
        loseAtFinish();
    }
}

void playerForce::qualify() {
    gamemanager& session = *gamemanager::Instance;
    canvasmanager* hud = canvasmanager::Instance.get();
    if (hud != nullptr) {
        hud->EliminatedTextMethod();
        if (hud->uIPanel) hud->uIPanel->setActive(false);
    }
    ++session.winPos;
    Log::write(object().name() + "got" + std::to_string(session.winPos));
    object().setTag("Untagged");
    setSolid(false);
    dontMove = true;
    showSmoke(false);
    session.rotate = true;
    setFlag("climb", true);
    if (rb) {
        rb->setVelocity(glm::vec3(0.0f));
        rb->setAngularVelocity(glm::vec3(0.0f));
        rb->addImpulse(kClimbImpulse);
    }
    world().setTimeScale(kSlowMotion);
    slowMotion_ = true;
    startSequence(TurnOff());
    session.Winmethod();
    invoke("DanceMethod", kDanceDelay);
}

void playerForce::loseAtFinish() {
    if (rb) rb->setVelocity(glm::vec3(0.0f));
    setSolid(true);
    dontMove = true;
    setFlag("loose", true);
    gamemanager::levelRepeat = false;
    gamemanager::killedno = 0;
}

engine::Sequence playerForce::TurnOff() {
    co_await engine::waitSeconds(kSlowMotionSeconds);
    world().setTimeScale(1.0f);
    slowMotion_ = false;
    setSolid(true);
}

void playerForce::DanceMethod() { setFlag("dance", true); }

void playerForce::onDestroy() {
    // The time scale is global and outlives the scene: a scene loaded before
    // the slow motion ended would otherwise start its round at half speed.
    if (slowMotion_) world().setTimeScale(1.0f);
}

}  // namespace race
