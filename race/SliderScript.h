#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Slider.h"

namespace race {

/// A runner's progress meter on the race HUD: 0..100, the runner's straight
/// distance from the course's start point over the start-to-end distance.
class SliderScript final : public engine::Component {
public:
    engine::Ref<engine::Slider> mainSlider;  ///< the meter's own widget
    float platformDistance = 0.0f;           ///< start point to end point
    float Progress = 0.0f;                   ///< runner's distance from the start over platformDistance
    engine::Ref<engine::Object> PlatformA;   ///< the course's start point
    engine::Ref<engine::Object> PlatformB;   ///< the course's end point
    engine::Ref<engine::Object> Player;      ///< the meter's runner
    bool isPlayer = false;                   ///< the player's meter

    void onStart() override;
    void onFrame() override;
    /// The meter's held value, which the ranking uses.
    [[nodiscard]] float value() const;
};

}  // namespace race
