#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/ui/Widget.h"

namespace engine {

/// A picture of the HUD (countdown images, the crown icon): a sprite the
/// front end knows by name, tinted by a colour.
class Image final : public Widget {
public:
    glm::vec4 color{1.0f};
    std::string sprite;

    [[nodiscard]] std::optional<FieldError> validate() const override;
};

}  // namespace engine
