/*
 * Moves a stone down and back up, one step per frame, with `down` choosing the leg. onStart() must
 * run first, as it records both end points.
 */
#include "obstacles/DropStones.h"

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

namespace {
// A leg ends once the stone is closer than this, so it may stop slightly short.
constexpr float kArrival = 0.1f;
}  // namespace

void DropStones::onStart() {
    startPos = object().localPosition();
    newPos = glm::vec3(startPos.x, valueY, startPos.z);
    down = true;
}

void DropStones::onFrame() {
    engine::Object& stone = object();
    if (down) {
        stone.setLocalPosition(engine::moveTowards(stone.localPosition(), newPos, speed * deltaTime()));
        if (glm::distance(stone.localPosition(), newPos) < kArrival) down = false;
        return;
    }
    stone.setLocalPosition(engine::moveTowards(stone.localPosition(), startPos, 2.0f * speed * deltaTime()));
    if (glm::distance(stone.localPosition(), startPos) < kArrival) setEnabled(false);
}

}  // namespace obstacles
