/*
 * Binds four private fields of Animator, its settings, to scene field names; its clock, flag
 * states and pending events are not bound.
 */
#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

void registerAnimTypes(TypeRegistry& registry) {
    registry.add<Animator>("Animator")
        .field("flags", &Animator::flags_)
        .field("speed", &Animator::speed_)
        .field("events", &Animator::events_)
        .field("eventTarget", &Animator::eventTarget_);
}

}  // namespace engine
