#pragma once

#include <glm/glm.hpp>

namespace engine {

/// A rectangle of the HUD in reference pixels, as a DOM front end places it:
/// `min` is the top-left corner, y grows downwards.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    /// The point at fractions (0..1, 0..1) of the rectangle, (0, 0) top left.
    [[nodiscard]] glm::vec2 at(glm::vec2 fraction) const noexcept { return min + fraction * size; }
};

}  // namespace engine
