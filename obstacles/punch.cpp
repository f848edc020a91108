/*
 * Turns the object a little each frame, and motion() reports the same turn as a spin from its
 * current pose.
 */
#include "obstacles/punch.h"

#include "platform/core/Object.h"

namespace obstacles {

void punch::onFrame() { object().rotate(object().up(), kDegreesPerSecond * deltaTime()); }

race::ObstacleMotion punch::motion() const {
    return race::ObstacleMotion::spin({object().position(), object().rotation()}, object().up(), kDegreesPerSecond);
}

}  // namespace obstacles
