#pragma once

#include "platform/core/Component.h"

namespace obstacles {

/// The dropper of a falling-stones obstacle: once armed, it releases its
/// children's stones one by one in child order, `waitTime` seconds apart.
class stoneobs final : public engine::Component {
public:
    int childNo = 0;        ///< index of the next child to release
    bool strt = false;      ///< armed, and no release pending
    float waitTime = 0.2f;  ///< seconds before each release

    void onFrame() override;
    [[nodiscard]] std::optional<engine::FieldError> validate() const override;

    /// Arms the dropper; bound to a course event.
    void TurnOnBool();
    /// One release: waits `waitTime`, then switches on the next stone.
    engine::Sequence DropStones();
};

}  // namespace obstacles
