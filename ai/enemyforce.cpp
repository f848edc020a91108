/*
 * Drives a runner by physics impulses until it touches the finish, then settles its result there.
 * `onCreate` and `onStart` collect the parts, `onPhysicsTick` pushes while `dontMove` is clear,
 * and `onTriggerEnter` picks between `qualify` and `loseAtFinish` from the session's `winPos` and
 * `playerList`. Qualifying queues two delayed calls by name.
 */
#include "ai/enemyforce.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace ai {

using engine::Log;
using race::gamemanager;

void enemyforce::setFlag(std::string_view flag, bool value) {
    if (aIAnim) aIAnim->setBool(flag, value);
}

void enemyforce::showSmoke(bool visible) {
    if (smokeEffect) smokeEffect->setActive(visible);
}

void enemyforce::setSolid(bool solid) {
    if (myColls) myColls->setTrigger(!solid);
}

void enemyforce::onCreate() {
    rb = object().getComponent<engine::RigidBody>();
    if (engine::Object* model = object().child(0)) aIAnim = model->getComponent<engine::Animator>();
}

void enemyforce::onStart() {
    setFlag("run", true);
    smokeEffect = object().child(1);
    showSmoke(true);
    // From here on physics moves the runner, not the course.
    if (rb) rb->setKinematic(false);
    if (race::canvasmanager::Instance && race::canvasmanager::Instance->crownPos)
        race::canvasmanager::Instance->crownPos->setActive(false);
}

void enemyforce::onPhysicsTick() {
    if (dontMove || !rb) return;
    rb->addImpulse({0.0f, 0.0f, force});
}

void enemyforce::onTriggerEnter(engine::Collider& other) {
    // A runner that qualified is "Untagged" now, so bouncing back into the
    // finish does not count it twice.
    if (!other.object().compareTag("climb") || !object().compareTag("AI") || loose) return;
    gamemanager* session = gamemanager::Instance.get();
    if (session == nullptr) return;
    // With four runners listed, `winPos` 0, 1 and 2 still qualify; at 3 the test 3 < 3 fails and
    // the arriving runner loses.
    if (session->winPos < static_cast<std::int32_t>(session->playerList.size()) - 1) {
        qualify(other);
    } else {
        loseAtFinish();
    }
}

void enemyforce::qualify(engine::Collider& finish) {
    gamemanager& session = *gamemanager::Instance;
    ++session.winPos;
    Log::write(object().name() + "got" + std::to_string(session.winPos));
    object().setTag("Untagged");
    colls = &finish;
    // As a trigger the collider does not block the climb; `stop` makes it solid again later.
    setSolid(false);
    dontMove = true;
    showSmoke(false);
    setFlag("climb", true);
    if (rb) {
        // Clearing the motion first makes the climb start from rest, whatever speed the runner
        // arrived with.
        rb->setVelocity(glm::vec3(0.0f));
        rb->setAngularVelocity(glm::vec3(0.0f));
        rb->addImpulse(kClimbImpulse);
    }
    invoke("stop", kClimbSeconds);
    invoke("DanceMethod", kDanceDelay);
}

void enemyforce::loseAtFinish() {
    if (rb) rb->setVelocity(glm::vec3(0.0f));
    setSolid(true);
    dontMove = true;
    setFlag("loose", true);
    gamemanager::destroyObject = object().siblingIndex();
    // Matches by object address, so a runner with the same name stays in the list.
    std::erase_if(gamemanager::Instance->playerList,
                  [this](const engine::Ref<engine::Object>& runner) { return runner.get() == &object(); });
    Log::write(std::to_string(gamemanager::destroyObject));
}

// `loose` makes `onTriggerEnter` ignore this runner from now on. Unlike `loseAtFinish`, this
// leaves `playerList` as it is.
void enemyforce::looseMethod() {
    loose = true;
    if (rb) rb->setVelocity(glm::vec3(0.0f));
    setSolid(true);
    dontMove = true;
    setFlag("loose", true);
    gamemanager::destroyObject = object().siblingIndex();
    Log::write(std::to_string(gamemanager::destroyObject));
}

void enemyforce::stop() { setSolid(true); }

void enemyforce::DanceMethod() { setFlag("dance", true); }

}  // namespace ai
