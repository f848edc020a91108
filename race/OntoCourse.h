#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace engine {
class Object;
}

namespace race {

/// What a rewrite onto the course changed.
struct OntoCourseCounts {
    int objects = 0;   ///< root objects now placed along the course
    int respawns = 0;  ///< respawn entries now places
    int events = 0;    ///< course events now in metres into their section
};

/// Rewrites a race level's document so that what stands on its course is
/// placed along it, for the designer who edits it next:
///   - a root object with a "position" that stands on the track (within the
///     track's half width and 2 m of kerb of the course line, and at most
///     12 m above the track) gets an OnCourse component (its section, metres
///     into it, lane and height) in place of the position, its rotation
///     taken in the course's turned frame;
///   - each respawn entry that is a course position becomes metres before
///     its obstacle ({"before": n, "metres": m});
///   - each course event "near" a world point moves into its section's
///     events as metres into the section.
/// What is off the course (stands, props beside it) keeps its world
/// coordinates. `roots` are the level's objects as loaded from `document`
/// (one root an entry). Numbers are written to 1e-5 m (and degrees), so
/// that every world pose stays within 1e-4 m of where it was; the caller
/// loads the result again to confirm it (samePlaces).
[[nodiscard]] std::optional<std::string> rewriteOntoCourse(engine::Json& document,
                                                           const std::vector<engine::Object*>& roots,
                                                           OntoCourseCounts& counts);

/// Whether two loads of a level put everything in the same place: the same
/// objects in the same order, positions within `metres`, rotations that
/// move a point a metre off by less than `metres`, the same respawn
/// positions and course events (to 1e-6 of the course); otherwise the
/// first difference.
[[nodiscard]] std::optional<std::string> samePlaces(const std::vector<engine::Object*>& before,
                                                   const std::vector<engine::Object*>& after, float metres);

}  // namespace race
