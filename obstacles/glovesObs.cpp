#include "obstacles/glovesObs.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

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

race::ObstacleMotion glovesObs::motion() const {
    if (!std::isfinite(speed)) return race::ObstacleMotion::still();
    const double pause = kHandleSeconds + kRestSeconds;
    // Where a pause leaves the glove from its next target, the short way round.
    double gap = std::fmod(speed * pause + kQuarterTurn, 360.0);
    if (gap > 180.0) gap -= 360.0;
    if (gap <= -180.0) gap += 360.0;
    // The turn closes the same fraction of the gap every second until it is
    // within the settling angle.
    const double ease = std::abs(gap) > kSettledDegrees ? std::log(std::abs(gap) / kSettledDegrees) / kEaseRate : 0.0;
    const double step = ease + pause;
    race::ObstacleMotion m;
    m.kind = race::ObstacleMotion::Kind::Repeating;
    m.seconds = step * (360 / kQuarterTurn);
    m.fastestTurn = static_cast<float>(std::max(std::abs(static_cast<double>(speed)), kEaseRate * std::abs(gap)));
    m.poseAt = [position = object().position(), first = value, speed = speed, gap, ease, step](double t) {
        const double k = std::floor(t / step);
        const double within = t - k * step;
        const double target = first - kQuarterTurn * k;
        const double yaw =
            within < ease ? target + gap * std::exp(-kEaseRate * within) : target + speed * (within - ease);
        return race::ObstaclePose{position, engine::eulerToQuat(glm::vec3(0.0f, static_cast<float>(yaw), 0.0f))};
    };
    return m;
}

engine::Sequence glovesObs::stoprot() {
    rotate = false;  // at once, so that the turn step does not start a second pause
    handleScale = true;
    co_await engine::waitSeconds(kHandleSeconds);
    handleScale = false;
    co_await engine::waitSeconds(kRestSeconds);
    rotate = true;
    value -= kQuarterTurn;
}

}  // namespace obstacles
