/*
 * Turns points, speeds and axes into an ObstacleMotion: a kind, a duration, upper bounds on travel
 * and turning, and a closure that gives the pose at a time. Input that gives no movement falls
 * back to the still motion, so a caller need not test for it first. Sampling works from the
 * duration and the bounds alone and picks the times at which to call the closure, without calling
 * it itself.
 */
#include "race/ObstacleMotion.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace race {

namespace {

/// A leg slower than this counts as this slow: a loop always comes round.
constexpr float kSlowestLeg = 1e-3f;

// Leg i runs from points[i] to the next point, wrapping at the end, and takes legSeconds[i]. The
// total must be above zero before at() is called, because it is the divisor of the wrap.
struct Loop {
    std::vector<glm::vec3> points;
    std::vector<double> legSeconds;
    double total = 0.0;

    // Wraps the time into one cycle, then walks the legs, taking off each one passed. With legs of
    // 2 s and 3 s, time 6 becomes 1, halfway along the first leg; time -1 becomes 4, two thirds
    // along the second.
    [[nodiscard]] glm::vec3 at(double time) const {
        time = std::fmod(time, total);
        if (time < 0.0) time += total;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double leg = legSeconds[i];
            // The last leg takes whatever time is left, so rounding in the subtractions cannot run
            // past the list.
            if (time <= leg || i + 1 == points.size()) {
                // Two equal points in a row make a leg of zero seconds, which must not be divided
                // by.
                const float f = leg > 0.0 ? static_cast<float>(std::min(time / leg, 1.0)) : 0.0f;
                return glm::mix(points[i], points[(i + 1) % points.size()], f);
            }
            time -= leg;
        }
        return points.front();
    }
};

}  // namespace

ObstacleMotion ObstacleMotion::still() { return {}; }

ObstacleMotion ObstacleMotion::loop(std::vector<glm::vec3> points, std::vector<float> speeds, glm::quat rotation) {
    if (points.size() < 2 || speeds.size() != points.size()) return still();
    auto path = std::make_shared<Loop>();
    ObstacleMotion m;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float speed = std::max(speeds[i], kSlowestLeg);
        // Legs are measured here, while the points are still in the parameter; they are moved into
        // the path further down.
        path->legSeconds.push_back(glm::distance(points[i], points[(i + 1) % points.size()]) / speed);
        path->total += path->legSeconds.back();
        m.fastestTravel = std::max(m.fastestTravel, speed);
    }
    if (!(path->total > 0.0)) return still();  // every point in one place: it never moves
    path->points = std::move(points);
    m.kind = Kind::Repeating;
    m.seconds = path->total;
    m.poseAt = [path, rotation](double t) { return ObstaclePose{path->at(t), rotation}; };
    return m;
}

ObstacleMotion ObstacleMotion::spin(ObstaclePose pose, glm::vec3 axis, float degreesPerSecond) {
    if (degreesPerSecond == 0.0f || !std::isfinite(degreesPerSecond) || glm::length(axis) < 1e-6f) return still();
    ObstacleMotion m;
    m.kind = Kind::Repeating;
    m.seconds = 360.0 / std::abs(degreesPerSecond);
    m.fastestTurn = std::abs(degreesPerSecond);
    m.axis = glm::normalize(axis);
    m.poseAt = [pose, axis = m.axis, degreesPerSecond](double t) {
        // Wrapping in double before the cast keeps the angle precise at large times. The sign
        // survives, so a negative speed turns the other way.
        const float degrees = static_cast<float>(std::fmod(degreesPerSecond * t, 360.0));
        // The spin multiplies from the left, so it turns about the world axis after the object's
        // own rotation.
        return ObstaclePose{pose.position, glm::angleAxis(glm::radians(degrees), axis) * pose.rotation};
    };
    return m;
}

ObstacleMotion ObstacleMotion::thereAndBack(ObstaclePose from, glm::vec3 to, float speedThere, float speedBack) {
    const float distance = glm::distance(from.position, to);
    if (distance == 0.0f) return still();
    ObstacleMotion m;
    m.kind = Kind::Once;
    const double there = distance / std::max(speedThere, kSlowestLeg);
    m.seconds = there + distance / std::max(speedBack, kSlowestLeg);
    m.fastestTravel = std::max(speedThere, speedBack);
    m.poseAt = [from, to, there, total = m.seconds](double t) {
        // The fraction rises to 1 on the way out and falls back to 0. Over 6 units at 3 out and 2
        // back, the legs take 2 s and 3 s, and t = 3.5 gives 0.5.
        const double f = t <= there ? t / there : 1.0 - std::min((t - there) / (total - there), 1.0);
        return ObstaclePose{glm::mix(from.position, to, static_cast<float>(std::clamp(f, 0.0, 1.0))), from.rotation};
    };
    return m;
}

ObstacleMotion ObstacleMotion::anyHeading(glm::vec3 axis) {
    ObstacleMotion m;
    m.kind = Kind::AnyHeading;
    // An axis too short to normalize leaves the default, straight up.
    if (glm::length(axis) > 1e-6f) m.axis = glm::normalize(axis);
    return m;
}

std::vector<double> ObstacleMotion::sampleTimes(float arm, float travel, float turnDegrees,
                                                double mostPoses) const {
    std::vector<double> times;
    if ((kind != Kind::Repeating && kind != Kind::Once) || !poseAt || !(seconds > 0.0) || !std::isfinite(seconds))
        return times;
    // A point at the arm's end moves at most this fast: the travel plus the turn rate in radians
    // times the arm.
    const double fastest = fastestTravel + glm::radians(fastestTurn) * arm;
    double step = fastest > 0.0 ? travel / fastest : seconds;
    if (fastestTurn > 0.0f) step = std::min<double>(step, turnDegrees / fastestTurn);
    // The limit on the number of poses wins over the travel and turn limits: a long motion gets a
    // coarser step.
    step = std::max(step, seconds / mostPoses);
    // A time up to half a step past the end is clamped to it: 1 s in steps of 0.35 gives 0, 0.35,
    // 0.7 and 1.
    for (double t = 0.0; t <= seconds + step / 2; t += step) times.push_back(std::min(t, seconds));
    return times;
}

}  // namespace race
