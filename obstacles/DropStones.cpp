/*
 * Moves a stone down to a low point and back up once, then disables the component. onStart fixes
 * both end points in the parent's space, and onFrame steps between them, with `down` choosing the
 * leg. motion() describes the same trip in world space from the stone's current place, without
 * relying on onStart.
 */
#include "obstacles/DropStones.h"

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

namespace {
constexpr float kArrival = 0.1f;
}  // namespace

void DropStones::onStart() {
    startPos = object().localPosition();
    newPos = glm::vec3(startPos.x, valueY, startPos.z);
    down = true;
}

race::ObstacleMotion DropStones::motion() const {
    const engine::Object& stone = object();
    const glm::vec3 local = stone.localPosition();
    // The w of 1 makes the parent's translation apply to the point.
    const glm::vec4 lowest(local.x, valueY, local.z, 1.0f);
    const glm::vec3 low = stone.parent() ? glm::vec3(stone.parent()->localToWorld() * lowest) : glm::vec3(lowest);
    return race::ObstacleMotion::thereAndBack({stone.position(), stone.rotation()}, low, speed, kRiseFactor * speed);
}

void DropStones::onFrame() {
    engine::Object& stone = object();
    if (down) {
        stone.setLocalPosition(engine::moveTowards(stone.localPosition(), newPos, speed * deltaTime()));
        // The rise begins on the next frame, because this one returns below.
        if (glm::distance(stone.localPosition(), newPos) < kArrival) down = false;
        return;
    }
    stone.setLocalPosition(engine::moveTowards(stone.localPosition(), startPos, kRiseFactor * speed * deltaTime()));
    if (glm::distance(stone.localPosition(), startPos) < kArrival) setEnabled(false);
}

}  // namespace obstacles
