/*
 * Moves the object round a closed loop of way points. onStart() copies the children of pathWays
 * into a list, and each frame steps towards the entry at count, going on to the next once within
 * reach. motion() reads pathWays itself, so it does not need onStart() to have run.
 */
#include "obstacles/squareMoveObs.h"

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

namespace {
constexpr float kArrival = 0.1f;
constexpr float kSlowSpeed = 5.0f;
constexpr float kFastSpeed = 10.0f;
}  // namespace

float squareMoveObs::legSpeed(std::size_t index) noexcept { return index <= 1 ? kSlowSpeed : kFastSpeed; }

race::ObstacleMotion squareMoveObs::motion() const {
    if (!pathWays) return race::ObstacleMotion::still();
    std::vector<glm::vec3> points;
    std::vector<float> speeds;
    const std::size_t n = pathWays->childCount();
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back(pathWays->child(i)->position());
        // Entry i belongs to the leg leaving point i, so it takes the speed of the point where
        // that leg ends: four points give 5, 10, 10, 5.
        speeds.push_back(legSpeed((i + 1) % n));
    }
    return race::ObstacleMotion::loop(std::move(points), std::move(speeds), object().rotation());
}

void squareMoveObs::onStart() {
    if (!pathWays) return;
    for (engine::Object* point : pathWays->children()) pathWayList.emplace_back(point);
}

void squareMoveObs::onFrame() {
    // An empty list also ends up here on every frame, so the object stays put.
    if (count < 0 || static_cast<std::size_t>(count) >= pathWayList.size()) {
        count = 0;  // one idle tick after the last way point, then the loop starts over
        return;
    }
    moveSpeed = legSpeed(static_cast<std::size_t>(count));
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
