#pragma once

namespace engine {
class World;
}

namespace race_app {

/// One frame of a headless run, the same in every mode (plain play, an
/// input script, a bot round, bot rounds): first the answers this frame
/// consumes are made ready, so that a seed plays the same game whatever the
/// timing of threads and servers, then the world steps `frameTime`.
///  - the web requests in flight are waited for, in real time and within
///    their own time limits, game time standing still (when the session hands
///    web answers over between frames: SessionOptions::frameExact);
///  - the simulated ad network's answers due by now are posted.
void stepHeadlessFrame(engine::World& world, float frameTime);

}  // namespace race_app
