#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/MeshRenderer.h"

namespace obstacles {

/// Scrolls the texture of a treadmill belt: the vertical offset of the
/// object's own material instance falls by 0.2 texture units per second.
class threadmill final : public engine::Component {
public:
    static constexpr float kScrollRate = 0.2f;
    static constexpr float kOffsetX = 0.24f;

    engine::Ref<engine::MeshRenderer> mesh;  ///< the object's own renderer
    float scaleY = 0.0f;                     ///< the current vertical offset

    void onStart() override;
    void onFrame() override;
};

}  // namespace obstacles
