#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

/// The viewpoint the scene is drawn from: its object's position, looking
/// along the object's forward axis (+Z), with a vertical field of view.
class Camera final : public Component {
public:
    /// The tag that marks the camera the game is drawn with.
    static constexpr std::string_view kMainTag = "MainCamera";
    /// main() keeps its answer while no camera's object switches (HookActivityWatched).
    static constexpr bool kActivityWatched = true;

    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    [[nodiscard]] std::optional<FieldError> validate() const override;

    /// World to camera space: +X right, +Y up, looking along +Z, as in the scene.
    [[nodiscard]] glm::mat4 viewMatrix() const;
    /// Camera space to GL clip space (depth -1 to 1) for a width / height
    /// aspect ratio; world +X is drawn to the right.
    [[nodiscard]] glm::mat4 projectionMatrix(float aspect) const;

    /// The camera on an active object tagged "MainCamera", else the first
    /// active camera, else null.
    [[nodiscard]] static Camera* main(const World& world);
};

}  // namespace engine
