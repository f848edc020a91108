#pragma once

#include <cstdint>

namespace engine {

/// The world's clock. Game time runs at the time scale; the frame time is the
/// game-time length of the current frame (the fixed step inside physics ticks).
struct GameTime {
    double time = 0.0;             ///< game seconds since the world started
    float deltaTime = 0.0f;        ///< game seconds of this frame (fixed step in physics ticks)
    float fixedDeltaTime = 0.02f;  ///< game seconds per physics tick
    float timeScale = 1.0f;        ///< global; survives scene loads
    double realTime = 0.0;         ///< real seconds since the world started
    float unscaledDeltaTime = 0.0f;  ///< real seconds of this frame, after the cap
    /// A longer real frame (a stall, a hidden tab) counts as this long, so that
    /// the game does not leap and the physics catch-up stays bounded.
    float maximumDeltaTime = 0.25f;
    std::uint64_t frameCount = 0;
    bool inPhysicsTick = false;
};

}  // namespace engine
