#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace race {

/// The spectators along both sides of the push arena, made at load: a row
/// of `perSide` on the left ("FanL1", "FanL2", ...) at x = -`side`, then
/// the same on the right ("FanR1", ...) at x = +`side`, from z = `first`
/// every `spacing` units, each a `mesh` in `material` at `scale`.
class FanRows final : public engine::Component {
public:
    static constexpr int kMostPerSide = 100;

    int perSide = 8;
    float side = 8.5f;     ///< how far each row stands from the arena's middle line
    float first = 2.0f;    ///< z of the first spectator of a row
    float spacing = 4.0f;  ///< between two spectators of a row
    float scale = 0.8f;
    std::string material = "Spectator";
    std::string mesh = "Capsule";

    [[nodiscard]] std::optional<engine::FieldError> makeChildren(engine::ChildMaking& making) override;
};

}  // namespace race
