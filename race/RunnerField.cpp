/*
 * Turns a runner count into scene entries, one child per runner. The settings are checked first,
 * then each place picks its name, prefab and lane by the same index and goes to the ChildMaking.
 */
#include "race/RunnerField.h"

#include "platform/core/ChildMaking.h"

namespace race {

std::string RunnerField::runnerName(std::size_t place) {
    return place == 0 ? std::string("Player") : "AI" + std::to_string(place);
}

std::optional<engine::FieldError> RunnerField::makeChildren(engine::ChildMaking& making) {
    // Comes before the range check, whose message would otherwise offer an impossible range: one
    // lane would read "2 to 1 runners".
    if (mostRunners() < kMinRunners)
        return engine::FieldError{"lanes", "needs a lane for each of at least " + std::to_string(kMinRunners) +
                                               " runners, got " + std::to_string(lanes.size())};
    // Checked before anything is made: a slip must not build a million runners.
    if (runners < kMinRunners || runners > mostRunners())
        return engine::FieldError{"runners", "the field takes " + std::to_string(kMinRunners) + " to " +
                                                 std::to_string(mostRunners()) + " runners, got " +
                                                 std::to_string(runners)};
    if (!components.is_array()) return engine::FieldError{"components", "expected a list of component entries"};
    // The checks above keep the cast from a negative count and lanes[place] in range. Three
    // runners become Player, AI1 and AI2 in lanes 0 to 2; further lanes stay empty.
    for (std::size_t place = 0; place < static_cast<std::size_t>(runners); ++place) {
        engine::Json entry = {
            {"name", runnerName(place)},
            {"prefab", place == 0 ? playerPrefab : aiPrefab},
            {"set", {{"SplineFollower", {{"motionOffset", {lanes[place], height}}}}}},
        };
        if (!components.empty()) entry["components"] = components;
        if (!making.add(entry)) break;
    }
    return std::nullopt;
}

}  // namespace race
