/*
 * Moves a runner along its course: each frame advances the 0..1 position by speed, fires the
 * events passed, then places the object and adjusts its body's velocity. position_ is what ties
 * these steps together, and the last computed spline frame is cached, since several calls may ask
 * for the same one.
 */
#include "platform/spline/SplineFollower.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/OperationArg.h"
#include "platform/physics/RigidBody.h"

namespace engine {

namespace {
// A body this close above the course counts as standing on it.
constexpr float kLandingTolerance = 1e-3f;
}  // namespace

void SplineFollower::onStart() {
    position_ = std::clamp(startPosition, 0.0, 1.0);
    if (course && course->path()) object().setPosition(evaluatePosition(position_));
}

std::optional<FieldError> SplineFollower::validate() const {
    if (!(followSpeed >= 0.0f)) return FieldError{"followSpeed", "must not be negative"};
    if (!(startPosition >= 0.0 && startPosition <= 1.0))
        return FieldError{"startPosition", "must be within 0..1"};
    return std::nullopt;
}

// Passes over the events in between without firing them. The object itself is not moved here but
// by a later place().
void SplineFollower::setPosition(double position) noexcept {
    position_ = std::clamp(position, 0.0, 1.0);
}

glm::vec3 SplineFollower::evaluatePosition(double position) const {
    const SplinePath* path = course ? course->path() : nullptr;
    if (path == nullptr) return object().position();
    return SplinePath::offsetPosition(frameAt(*path, std::clamp(position, 0.0, 1.0)), motionOffset);
}

// The caller must make sure the course and its path exist, as onFrame() does.
const SplineFrame& SplineFollower::courseFrame() const {
    return frameAt(*course->path(), std::clamp(position_, 0.0, 1.0));
}

// The result refers to the one cached frame, which the next call for another position or path
// overwrites; copy it to keep it.
const SplineFrame& SplineFollower::frameAt(const SplinePath& path, double position) const {
    if (framePath_ != path.id() || frameAt_ != position) {
        frame_ = path.frame(position, frameInterval_);
        framePath_ = path.id();
        frameAt_ = position;
    }
    return frame_;
}

void SplineFollower::onFrame() {
    if (!course || course->path() == nullptr) return;
    if (follow) advance();
    // `follow` is read again here because an event handler run by advance() may have changed it.
    place(follow);
}

void SplineFollower::advance() {
    const double length = course->length();
    if (length <= 0.0) return;
    const double from = position_;
    // At speed 10 on a 200 m course, a 0.02 s frame adds 10 * 0.02 / 200 = 0.001.
    position_ = std::min(1.0, position_ + static_cast<double>(followSpeed) * deltaTime() / length);
    if (position_ > from) fireEvents(from, position_);
}

void SplineFollower::fireEvents(double from, double to) {
    // An event fires once as the runner passes it: after `from`, up to and with `to`.
    // Handlers may switch this follower off or move it; the events of this
    // stretch still fire, as the runner did pass them.
    const auto& all = course->events;
    // Going from 0.2 to 0.3, an event at 0.2 is skipped, as the previous stretch included it, and
    // one at 0.3 fires now.
    const auto first = std::find_if(all.begin(), all.end(),
                                    [from](const CourseEvent& e) { return e.position > from; });
    if (first == all.end() || first->position > to) return;  // most frames pass none
    // A handler may destroy the runner or the course, so both are held by Ref and tested again
    // between messages.
    Ref<Object> runner(&object());
    Ref<SplineCourse> events(course);
    for (const CourseEvent& event : events->events) {
        if (event.position <= from) continue;
        if (event.position > to) break;
        for (const std::string& operation : event.operations) {
            if (!runner) return;
            runner->sendMessage(operation, event.object ? OperationArg::transform(event.object.get())
                                                        : OperationArg::none());
        }
        if (!events) return;
    }
}

// A kinematic body counts as none, so place() then sets the height itself.
RigidBody* SplineFollower::dynamicBody() const {
    RigidBody* body = object().getComponent<RigidBody>();
    return body != nullptr && !body->isKinematic ? body : nullptr;
}

void SplineFollower::face(glm::vec3 ahead) {
    if (ahead != facingAhead_) {
        facing_ = lookRotation(ahead);
        facingAhead_ = ahead;
    }
    object().setRotation(facing_);
}

void SplineFollower::place(bool following) {
    const SplineFrame frame = courseFrame();
    const glm::vec3 base = SplinePath::offsetPosition(frame, motionOffset);
    glm::vec3 at = object().position();
    RigidBody* body = dynamicBody();
    if (following) {
        at.x = base.x;
        at.z = base.z;
        // The course is a floor for a dynamic body: one in mid-jump keeps its height, one below is
        // lifted. Without such a body the runner stays at course height.
        if (body == nullptr || at.y < base.y) at.y = base.y;
        if (applyYaw) {
            glm::vec3 ahead = frame.forward;  // the course's tangent
            ahead.y = 0.0f;
            // A vertical tangent leaves no level heading to turn to, so the rotation is kept.
            if (glm::dot(ahead, ahead) > 1e-8f) face(ahead);
        }
    } else if (body != nullptr && at.y < base.y) {
        at.y = base.y;
    } else if (body == nullptr) {
        return;  // nothing holds a bodiless runner that is not following
    }
    object().setPosition(at);
    if (body != nullptr) {
        glm::vec3 v = body->velocity();
        if (following) v.x = v.z = 0.0f;  // the course, not the body, moves it sideways
        // Only downward speed is cleared, so a jump starting from the course is not cancelled.
        if (at.y <= base.y + kLandingTolerance && v.y < 0.0f) v.y = 0.0f;  // landed
        body->setVelocity(v);
    }
}

}  // namespace engine
