#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace engine {

/// Marks the root of a HUD. Widgets below it are laid out in reference
/// pixels; the front end scales the reference rectangle to the screen.
class Canvas final : public Component {
public:
    /// Default reference size: portrait 1080 x 1920.
    static constexpr glm::vec2 kDefaultResolution{1080.0f, 1920.0f};

    glm::vec2 referenceResolution = kDefaultResolution;

    /// The whole canvas: (0, 0) to the reference resolution.
    [[nodiscard]] UiRect rootRect() const noexcept { return {glm::vec2(0.0f), referenceResolution}; }
    [[nodiscard]] std::optional<FieldError> validate() const override;
};

}  // namespace engine
