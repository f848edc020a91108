#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/spline/SplineCourse.h"

namespace engine {

class RigidBody;

/// Moves its object (a runner) along a course.
///
/// How the follower and a rigid body share the runner: while following, the
/// follower places the runner every frame at its course position plus the
/// motion offset and (with yaw following) turns it to face along the course.
/// The height is the course's, unless the runner's dynamic body has carried it
/// higher (a jump): then the body's height stands, and once it has come back
/// down to the course height it lands there (its downward speed is cleared).
/// While not following, the runner is left to its body, except that it never
/// sinks below the course height at the follower's position, so a runner that
/// stops on a ladder or in water stays where it stopped.
class SplineFollower final : public Component {
public:
    Ref<SplineCourse> course;
    bool follow = true;          ///< advance along the course every frame
    float followSpeed = 10.0f;   ///< units of course length per second
    glm::vec2 motionOffset{0.0f};  ///< x sideways (to the course's right), y height
    bool applyYaw = true;        ///< turn the runner about the vertical axis with the course
    double startPosition = 0.0;  ///< where the runner is placed before its first frame

    void onStart() override;
    void onFrame() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// The current course position, 0..1.
    [[nodiscard]] double position() const noexcept { return position_; }
    /// Moves the follower to a course position (clamped) without firing events;
    /// the runner is placed there on the next frame it is held or followed.
    void setPosition(double position) noexcept;
    /// Where this follower puts its runner at a course position: the course
    /// point with the motion offset.
    [[nodiscard]] glm::vec3 evaluatePosition(double position) const;
    /// The course's frame at the follower's position (its forward is the
    /// course tangent there). Needs a course with a path.
    [[nodiscard]] const SplineFrame& courseFrame() const;

private:
    void advance();
    void fireEvents(double from, double to);
    void place(bool following);
    [[nodiscard]] RigidBody* dynamicBody() const;
    /// path.frame(position), kept for the last curve and position asked for:
    /// the follower, its runner's behaviours and the runner's meter ask for
    /// the same frame several times a frame, and a stopped runner every frame.
    [[nodiscard]] const SplineFrame& frameAt(const SplinePath& path, double position) const;

    /// Turns the runner to look along `ahead`. lookRotation(ahead) is kept for
    /// the last `ahead`: on a straight stretch the course's heading stays the
    /// same from frame to frame.
    void face(glm::vec3 ahead);

    double position_ = 0.0;
    glm::vec3 facingAhead_{0.0f};  // 0: none yet (a zero heading is never looked along)
    glm::quat facing_{1.0f, 0.0f, 0.0f, 0.0f};  // lookRotation(facingAhead_)
    mutable std::uint64_t framePath_ = 0;  // id of the curve of frame_; 0: none
    mutable double frameAt_ = 0.0;
    mutable std::size_t frameInterval_ = 0;  // where frame_ sits in the curve's table
    mutable SplineFrame frame_;
};

}  // namespace engine
