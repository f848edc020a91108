#pragma once

#include <string>
#include <vector>

namespace engine {
struct LoadedScene;
}

namespace race {

/// The faults of a race level that its behaviours would trip over at run time
/// or that make it unfair to play (the scene file itself is sound):
/// - the participants root, its runners in order (player first) and each
///   runner's parts: model with its Animator on child 0, dust on child 1, a
///   body with a collider, a follower on a course, and its behaviours;
///   enough `randomNames` for the AI runners;
/// - the countdown images, the main camera's director, the crown, the finish
///   trigger (tagged "climb"), one progress meter per runner in runner order;
/// - obstacle names that are obstacle numbers of the respawn table;
/// - the course events (RaceLevelCheckEvents.cpp): each operation one that a
///   runner on the course has, given the object it needs;
/// - the course design (RaceLevelCheckCourse.cpp), over each obstacle's
///   motion as its behaviour tells it (MovingObstacle, ObstacleMotion.h; an
///   "enemy" obstacle on a behaviour that cannot tell it is a fault): every
///   respawn point strictly inside the course, before its obstacle and clear
///   of every knock-back obstacle's reach, every knock-back obstacle passable
///   by a runner that waits before it and then runs at the speed of the zone
///   there (RunnerPace.h; a course event that knocks back every passer never
///   is), every obstacle and prop within reach of a lane;
/// - the HUD (RaceLevelCheckHud.cpp): controls that show together do not
///   overlap, labels do not cover the progress meters.
/// Each fault is one message naming the file and the object, with what to
/// change. A scene without a race session is not a race level: no faults.
[[nodiscard]] std::vector<std::string> checkRaceLevel(const engine::LoadedScene& scene,
                                                      const std::string& file);

/// The faults of checkRaceLevel, and the design weaknesses a level can still
/// be played with, in the same form: a respawn point from which a runner
/// that never stops is hit by the obstacle in front of it on every pass
/// (restart resonance). These are warnings, not faults, because they are
/// tuned by timing in the level data: the motions are modelled without
/// their frame steps (a shuttle turns within 0.1 of its marker, so its real
/// cycle is a little shorter than the model's), and shipped levels wait for
/// that tuning in their own change.
struct RaceLevelReview {
    std::vector<std::string> faults;
    std::vector<std::string> warnings;
};
/// How strict a review is: `mostRepeatedHits` above 0 warns also of a
/// respawn point from which a runner that never stops, put back at some
/// moment of the obstacle's cycle, is hit by it more than that many times in
/// a row (the level maker's rule; a level nobody tunes by hand keeps clear
/// of what comes close to a loop, too).
struct ReviewOptions {
    int mostRepeatedHits = 0;
};
[[nodiscard]] RaceLevelReview reviewRaceLevel(const engine::LoadedScene& scene, const std::string& file,
                                              const ReviewOptions& options = {});

}  // namespace race
