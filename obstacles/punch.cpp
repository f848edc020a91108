/*
 * Scales the turn by frame time: 0.1 s gives -14 degrees.
 */
#include "obstacles/punch.h"

#include "platform/core/Object.h"

namespace obstacles {

void punch::onFrame() { object().rotate(object().up(), kDegreesPerSecond * deltaTime()); }

}  // namespace obstacles
