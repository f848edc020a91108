#include "obstacles/squareMoveObs.h"

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

namespace {
constexpr float kArrival = 0.1f;
constexpr float kSlowSpeed = 5.0f;
constexpr float kFastSpeed = 10.0f;
}  // namespace

void squareMoveObs::onStart() {
    if (!pathWays) return;
    for (engine::Object* point : pathWays->children()) pathWayList.emplace_back(point);
}

void squareMoveObs::onFrame() {
    if (count < 0 || static_cast<std::size_t>(count) >= pathWayList.size()) {
        count = 0;  // one idle tick after the last way point, then the loop starts over
        return;
    }
    moveSpeed = count <= 1 ? kSlowSpeed : kFastSpeed;
    const engine::Ref<engine::Object>& point = pathWayList[static_cast<std::size_t>(count)];
    if (!point) {
        ++count;  // a way point destroyed at run time is passed over
        return;
    }
    const glm::vec3 goal = point->position();
    object().setPosition(engine::moveTowards(object().position(), goal, moveSpeed * deltaTime()));
    if (glm::distance(object().position(), goal) < kArrival) ++count;
}

}  // namespace obstacles
