#pragma once

#include <optional>

#include "platform/core/Component.h"

namespace race {

/// The "GO!" of the start: it sits on the race HUD, so it shows when the race
/// HUD does, the moment the runners may move, and it takes itself away after
/// `seconds`. The countdown before it only counts down ("3", "2", "1").
class GoSign final : public engine::Component {
public:
    float seconds = 0.8f;  ///< how long it shows, in game time

    void onStart() override;
    [[nodiscard]] std::optional<engine::FieldError> validate() const override;

private:
    engine::Sequence hideLater();
};

}  // namespace race
