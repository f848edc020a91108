/*
 * Makes one progress meter for each child of the runner field and points its SliderScript at that
 * runner by path.
 */
#include "race/RunnerMeters.h"

#include "platform/core/ChildMaking.h"
#include "platform/core/JsonText.h"
#include "platform/core/Object.h"
#include "race/RunnerField.h"

namespace race {

std::optional<engine::FieldError> RunnerMeters::makeChildren(engine::ChildMaking& making) {
    engine::Object* runners = making.built(field);
    // A HUD opened by itself has no field to follow: it is edited without meters.
    if (runners == nullptr && making.alone()) return std::nullopt;
    if (runners == nullptr)
        return engine::FieldError{"field", "no object at " + engine::quotedPreview(field) +
                                               " yet: the runner field must come before the HUD in the scene"};
    if (runners->getComponent<RunnerField>() == nullptr)
        return engine::FieldError{"field", "object " + engine::quotedPreview(runners->path()) + " has no RunnerField"};
    // Counts the children really built, not the field's runners setting. Meter and runner must
    // share an index, because a repeated round removes both by gamemanager::destroyObject.
    for (std::size_t place = 0; place < runners->childCount(); ++place) {
        // With a field at "partcipants", child 1 named "AI1" gives "Meter1" following
        // "partcipants/AI1" with isPlayer false; only place 0 is the player's.
        const engine::Json entry = {
            {"name", "Meter" + std::to_string(place)},
            {"prefab", meter},
            {"set",
             {{"SliderScript",
               {{"Player", runners->path() + "/" + runners->child(place)->name()}, {"isPlayer", place == 0}}}}},
        };
        if (!making.add(entry)) break;
    }
    return std::nullopt;
}

}  // namespace race
