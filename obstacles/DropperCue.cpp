/*
 * Hands a course event's call on to the stone dropper it names.
 */
#include "obstacles/DropperCue.h"

#include "obstacles/stoneobs.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace obstacles {

// An object without the component changes nothing but the log.
void DropperCue::ArmDropper(engine::Object& dropper) {
    if (auto* stones = dropper.getComponent<stoneobs>()) {
        stones->TurnOnBool();
        return;
    }
    engine::Log::error(dropper.path() + ": ArmDropper needs an object with stoneobs");
}

}  // namespace obstacles
