#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace race {

/// What a scene's theming behaviour will make of the material library's
/// colours when the scene starts, asked by the level checks before it does.
class ThemeColors {
public:
    /// The colour the scene's start theme gives property `property` (the
    /// main colour's name or "_TopColor", "_BottomColor") of the library's
    /// material `material`; nothing when it leaves that colour as it is.
    [[nodiscard]] virtual std::optional<glm::vec4> startColor(std::string_view material,
                                                              std::string_view property) const = 0;

protected:
    ~ThemeColors() = default;
};

}  // namespace race
