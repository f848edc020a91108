#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace race {

/// The race HUD's progress meters, made at load: one meter (an instance of
/// `meter`) per runner of the field at `field`, "Meter0" for the first
/// runner (the player's) and so on, in the field's order. The field must be
/// built before the HUD, earlier in the scene file. Where the meters show
/// is the front end's to lay out.
class RunnerMeters final : public engine::Component {
public:
    std::string field = "partcipants";  ///< the path of the object holding the RunnerField
    std::string meter = "meter";        ///< the prefab of one meter

    [[nodiscard]] std::optional<engine::FieldError> makeChildren(engine::ChildMaking& making) override;
};

}  // namespace race
