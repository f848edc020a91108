#include "obstacles/glovesObs.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

namespace {
constexpr float kSettledDegrees = 1.0f;
constexpr float kEaseRate = 3.0f;  // fraction of the remaining turn per second
}  // namespace

float glovesObs::angleBetween(glm::quat a, glm::quat b) noexcept {
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

void glovesObs::onFrame() {
    engine::Object& glove = object();
    if (!rotate) {
        glove.rotate(glove.up(), speed * deltaTime());
        return;
    }
    const glm::quat target = engine::eulerToQuat(glm::vec3(0.0f, static_cast<float>(value), 0.0f));
    glove.setRotation(engine::slerpRotation(glove.rotation(), target, kEaseRate * deltaTime()));
    if (angleBetween(glove.rotation(), target) < kSettledDegrees) startSequence(stoprot());
}

engine::Sequence glovesObs::stoprot() {
    rotate = false;  // at once, so that the turn step does not start a second pause
    handleScale = true;
    co_await engine::waitSeconds(1.5);
    handleScale = false;
    co_await engine::waitSeconds(0.5);
    rotate = true;
    value -= 90;
}

}  // namespace obstacles
