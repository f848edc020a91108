#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"

namespace obstacles {

/// Turns in quarter turns: eases towards a yaw of `value` degrees, then
/// pauses for 2 s spinning about its own up axis, and aims 90 degrees further
/// round (negative yaw) each time.
class glovesObs final : public engine::Component {
public:
    bool rotate = true;       ///< turning towards the target yaw (false: pausing and spinning)
    bool handleScale = true;  ///< set during the first 1.5 s of each pause
    int value = -90;          ///< target yaw in degrees
    float speed = -60.0f;     ///< spin during a pause, degrees per second

    void onFrame() override;
    /// The pause between two quarter turns.
    engine::Sequence stoprot();

    /// Angle in degrees between two orientations.
    [[nodiscard]] static float angleBetween(glm::quat a, glm::quat b) noexcept;
};

}  // namespace obstacles
