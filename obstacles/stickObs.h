#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace obstacles {

/// Shuttles its object between two markers at a steady speed.
class stickObs final : public engine::Component {
public:
    bool change = false;  ///< false: heading for startPos; true: heading for lastPos
    float moveSpeed = 3.0f;
    engine::Ref<engine::Object> startPos;
    engine::Ref<engine::Object> lastPos;

    void onFrame() override;
};

}  // namespace obstacles
