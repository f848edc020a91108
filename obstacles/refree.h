#pragma once

#include "platform/core/Component.h"

namespace obstacles {

/// Keeps a referee figure facing the session's `playerPos` every frame.
class refree final : public engine::Component {
public:
    void onFrame() override;
};

}  // namespace obstacles
