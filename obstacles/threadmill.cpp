#include "obstacles/threadmill.h"

#include "platform/core/Object.h"

namespace obstacles {

void threadmill::onStart() { mesh = object().getComponent<engine::MeshRenderer>(); }

void threadmill::onFrame() {
    scaleY -= kScrollRate * deltaTime();
    // The belt texture repeats, so the offset may grow without bound.
    if (mesh) mesh->material().setTextureOffset(glm::vec2(kOffsetX, scaleY));
}

}  // namespace obstacles
