#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// Turns in quarter turns: eases towards a yaw of `value` degrees, then
/// pauses for 2 s spinning about its own up axis, and aims 90 degrees further
/// round (negative yaw) each time.
class glovesObs final : public engine::Component, public race::MovingObstacle {
public:
    static constexpr float kSettledDegrees = 1.0f;  ///< a turn this close to its target ends
    static constexpr float kEaseRate = 3.0f;        ///< fraction of the remaining turn per second
    static constexpr double kHandleSeconds = 1.5;   ///< the first part of a pause, with `handleScale` set
    static constexpr double kRestSeconds = 0.5;     ///< the rest of the pause
    static constexpr int kQuarterTurn = 90;         ///< each target yaw is this much further round

    bool rotate = true;       ///< turning towards the target yaw (false: pausing and spinning)
    bool handleScale = true;  ///< set during the first 1.5 s of each pause
    int value = -90;          ///< target yaw in degrees
    float speed = -60.0f;     ///< spin during a pause, degrees per second

    void onFrame() override;
    /// Its steady cycle: a turn easing onto the next quarter, then a pause
    /// spinning at `speed`, four of them before it is back where it started.
    [[nodiscard]] race::ObstacleMotion motion() const override;
    /// The pause between two quarter turns.
    engine::Sequence stoprot();

    /// Angle in degrees between two orientations.
    [[nodiscard]] static float angleBetween(glm::quat a, glm::quat b) noexcept;
};

}  // namespace obstacles
