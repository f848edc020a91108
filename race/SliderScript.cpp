/*
 * Turns a runner's position into a fraction of the race each frame and shows it on a slider.
 * onFrame prefers the course measure and falls back to the straight line between the platforms
 * when alongCourse returns nothing. The course end and the last nearest-point search are kept
 * between frames, keyed by path id.
 */
#include "race/SliderScript.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/spline/SplineFollower.h"

namespace race {

void SliderScript::onStart() {
    mainSlider = object().getComponent<engine::Slider>();
    if (Player) object().setName(Player->name());
    if (mainSlider) {
        mainSlider->setRange(0.0f, 100.0f);
        mainSlider->setWholeNumbers(false);
    }
}

void SliderScript::onFrame() {
    if (!Player || !mainSlider) return;
    if (const auto along = alongCourse()) {
        Progress = *along;
        mainSlider->setValue(Progress * mainSlider->maxValue());
        return;
    }
    if (!PlatformA || !PlatformB) return;
    platformDistance = glm::distance(PlatformA->position(), PlatformB->position());
    // Coinciding start and end points would divide by zero: the meter then stays.
    if (platformDistance <= 0.0f) return;
    Progress = glm::distance(Player->position(), PlatformA->position()) / platformDistance;
    mainSlider->setValue(Progress * mainSlider->maxValue());
}

std::optional<float> SliderScript::alongCourse() {
    // Player is dereferenced unchecked: onFrame has already returned when it is empty.
    const auto* follower = Player->getComponent<engine::SplineFollower>();
    if (follower == nullptr || !follower->course || follower->course->path() == nullptr) return std::nullopt;
    const engine::SplinePath& path = *follower->course->path();
    const CourseEnd& courseEnd = endOf(path);
    // A runner off its follower (knocked back, or pushed through the arena)
    // is where its body is: the course point nearest to it stands for it.
    const bool following = follower->isActiveAndEnabled() && follower->follow;
    const double at = following ? follower->position()
                                : nearestOnCourse(path, Player->position() - glm::vec3(0.0f, follower->motionOffset.y, 0.0f));
    const double length = path.length();
    double covered = at * length;
    double total = length;
    // An end point behind the course end adds nothing. With length 80, a unit heading and
    // PlatformB 20 beyond, total is 100; a runner 10 past the end then gives 90 / 100 = 0.9.
    if (PlatformB) total += std::max(0.0f, glm::dot(PlatformB->position() - courseEnd.end, courseEnd.heading));
    // The tolerance accepts a position that rounding leaves just short of 1; before the end, no
    // push distance counts.
    if (at >= 1.0 - 1e-6) {
        const glm::vec3 lifted = courseEnd.end + glm::vec3(0.0f, follower->motionOffset.y, 0.0f);
        covered += std::max(0.0f, glm::dot(Player->position() - lifted, courseEnd.heading));
    }
    return static_cast<float>(covered / total);
}

const SliderScript::CourseEnd& SliderScript::endOf(const engine::SplinePath& path) {
    // Read again only when the path id changes.
    if (courseEnd_.path != path.id()) courseEnd_ = {path.id(), path.position(1.0), path.tangent(1.0)};
    return courseEnd_;
}

double SliderScript::nearestOnCourse(const engine::SplinePath& path, glm::vec3 point) {
    // Exact equality is enough, since only an unmoved runner may reuse the result.
    const bool same = lastLookup_.path == path.id() && lastLookup_.point == point;
    if (!same) {
        lastLookup_.at = path.nearest(point, lastLookup_.seed);
        lastLookup_.path = path.id();
        lastLookup_.point = point;
    }
    return lastLookup_.at;
}

// A missing widget gives 0, still ahead of the -1 the HUD ranks an empty meter with.
float SliderScript::value() const { return mainSlider ? mainSlider->value() : 0.0f; }

}  // namespace race
