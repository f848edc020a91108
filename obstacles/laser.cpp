#include "obstacles/laser.h"

#include <limits>

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"

namespace obstacles {

namespace {
constexpr float kArrival = 0.1f;
}  // namespace

void laser::onStart() {
    line = object().getComponent<engine::LineRenderer>();
    // The beam is drawn as points 0 and 1: a line authored with fewer points
    // gets them (at the origin, so nothing shows until the first hit).
    if (line && line->positionCount() < 2) line->setPositionCount(2);
    dir = axisOf(object(), directions);
}

std::optional<engine::FieldError> laser::validate() const {
    if (!rayPos) return engine::FieldError{"rayPos", "the beam needs an origin object"};
    if (!startPos) return engine::FieldError{"startPos", "the sweep needs both markers"};
    if (!LastPos) return engine::FieldError{"LastPos", "the sweep needs both markers"};
    return std::nullopt;
}

glm::vec3 laser::axisOf(const engine::Object& object, Directions direction) {
    switch (direction) {
        case Directions::Up: return object.up();
        case Directions::Forward: return object.forward();
        case Directions::Down: return -object.up();
        case Directions::Right: return object.right();
        case Directions::Left: return -object.right();
    }
    return glm::vec3(0.0f);
}

race::ObstacleMotion laser::motion() const {
    if (!startPos || !LastPos) return race::ObstacleMotion::still();
    return race::ObstacleMotion::loop({startPos->position(), LastPos->position()}, {speed, speed},
                                      object().rotation());
}

void laser::onFrame() {
    sweepStep();
    beamStep();
}

void laser::sweepStep() {
    const engine::Ref<engine::Object>& target = change ? startPos : LastPos;
    if (!target) return;  // a marker destroyed at run time: stand still
    const glm::vec3 goal = target->position();
    object().setPosition(engine::moveTowards(object().position(), goal, speed * deltaTime()));
    if (glm::distance(object().position(), goal) < kArrival) change = !change;
}

void laser::beamStep() {
    engine::PhysicsSystem* physics = world().service<engine::PhysicsSystem>();
    if (physics == nullptr || !rayPos) return;
    const glm::vec3 origin = rayPos->position();
    const auto hit = physics->raycast(origin, dir, std::numeric_limits<float>::infinity());
    if (!hit || !line) return;  // no hit: the beam keeps its last points
    line->setPosition(0, toLinePoint(origin));
    line->setPosition(1, toLinePoint(hit->point));
}

// The beam's ends are world points; a line drawn in its object's own space
// takes them in that space, or it would be drawn offset and turned.
glm::vec3 laser::toLinePoint(glm::vec3 worldPoint) const {
    if (line->useWorldSpace) return worldPoint;
    return glm::vec3(glm::inverse(object().localToWorld()) * glm::vec4(worldPoint, 1.0f));
}

}  // namespace obstacles
