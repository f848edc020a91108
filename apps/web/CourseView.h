#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "apps/web/HudSink.h"

namespace engine {
class World;
}

namespace race_web {

/// Where the screen shows the course ahead of the player's runner: the next
/// kAheadMeters of track, its width and the height of what stands on it,
/// projected through the camera the picture is drawn from. One rectangle a
/// stretch of a few metres, so that a bend is not one huge box. The HUD
/// keeps out of them during a race: that is where the player sees what to
/// stop for.
struct CourseView {
    static constexpr float kAheadMeters = 30.0f;
    static constexpr float kStretchMeters = 3.0f;
    static constexpr float kHalfWidth = 2.5f;       ///< either side of the course line
    static constexpr float kObstacleHeight = 2.5f;  ///< above the track

    /// The rectangles (CSS pixels of a `viewport`-sized picture), clipped to
    /// it; empty when no race course, runner or camera is there.
    [[nodiscard]] static std::vector<HudRect> ahead(const engine::World& world, glm::vec2 viewport);
};

}  // namespace race_web
