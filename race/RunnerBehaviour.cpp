/*
 * Carries out the shared runner steps by asking the derived class for a part through follower(),
 * animator() or dust(), then acting on it if the pointer is not null. The parts are fetched anew
 * on each call, so a derived class may change them between calls.
 */
#include "race/RunnerBehaviour.h"

#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/spline/SplineFollower.h"
#include "race/KnockBackWatch.h"

namespace race {

void RunnerBehaviour::setFlag(std::string_view flag, bool value) {
    if (auto* a = animator()) a->setBool(flag, value);
}

// followSpeed is untouched, so following resumes at the last speed set.
void RunnerBehaviour::setFollowing(bool on) {
    if (auto* f = follower()) f->follow = on;
}

void RunnerBehaviour::setSpeed(float speed) {
    if (auto* f = follower()) f->followSpeed = speed;
}

void RunnerBehaviour::setAnimating(bool on) {
    if (auto* a = animator()) a->setEnabled(on);
}

void RunnerBehaviour::showSmoke(bool visible) {
    if (auto* d = dust()) d->setActive(visible);
}

void RunnerBehaviour::setHeightOffset(float height) {
    if (auto* f = follower()) f->motionOffset.y = height;
}

void RunnerBehaviour::JumpStartAnim() {
    setFlag("jump", true);
    showSmoke(false);
}

// The dust stays hidden and "run" goes off too, so running again needs both set elsewhere.
void RunnerBehaviour::JumpEndAnim() {
    setFlag("jump", false);
    setFlag("run", false);
}

void RunnerBehaviour::placeAt(double coursePosition) {
    auto* f = follower();
    if (f == nullptr) return;
    object().setPosition(f->evaluatePosition(coursePosition));
    f->setPosition(coursePosition);
}

void RunnerBehaviour::tellKnockBack(const engine::Object& obstacle) {
    if (auto* watch = world().service<KnockBackWatch>()) watch->knockedBack(object(), obstacle);
}

}  // namespace race
