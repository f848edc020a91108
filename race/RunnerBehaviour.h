#pragma once

#include <string_view>

#include "platform/core/Component.h"

namespace engine {
class Animator;
class SplineFollower;
}  // namespace engine

namespace race {

/// What the player's and the AI runners' course behaviours both do to their
/// runner's parts — animator flags, the follower, the dust effect — each step
/// doing nothing for a part the runner lacks. The behaviours keep their own
/// fields for the parts and hand them over through the three accessors.
class RunnerBehaviour : public engine::Component {
public:
    /// Animation events of the jump: the jump-start animation puts "jump" on
    /// and hides the dust; the jump-end animation puts "jump" and "run" off.
    void JumpStartAnim();
    void JumpEndAnim();

protected:
    void setFlag(std::string_view flag, bool value);
    void setFollowing(bool on);
    void setSpeed(float speed);
    void setAnimating(bool on);
    void showSmoke(bool visible);
    /// Only the height changes; the sideways offset is the runner's lane.
    void setHeightOffset(float height);
    /// Puts the runner at a course position and moves its follower there.
    void placeAt(double coursePosition);
    /// Tells the world's knock-back watch, if a program set one, that this
    /// runner was sent back by `obstacle`.
    void tellKnockBack(const engine::Object& obstacle);

private:
    [[nodiscard]] virtual engine::SplineFollower* follower() const = 0;
    [[nodiscard]] virtual engine::Animator* animator() const = 0;
    [[nodiscard]] virtual engine::Object* dust() const = 0;
};

}  // namespace race
