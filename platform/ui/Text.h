#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "platform/core/FieldCodec.h"
#include "platform/ui/Widget.h"

namespace engine {

class TypeRegistry;

/// Where a text sits in its rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

template <>
struct EnumNames<TextAlignment> {
    static constexpr std::array<std::pair<const char*, TextAlignment>, 9> entries{{
        {"TopLeft", TextAlignment::TopLeft},
        {"Top", TextAlignment::Top},
        {"TopRight", TextAlignment::TopRight},
        {"Left", TextAlignment::Left},
        {"Center", TextAlignment::Center},
        {"Right", TextAlignment::Right},
        {"BottomLeft", TextAlignment::BottomLeft},
        {"Bottom", TextAlignment::Bottom},
        {"BottomRight", TextAlignment::BottomRight},
    }};
};

/// A text label of the HUD ("Race 3", a runner's name).
///
/// The text is plain text and may hold what players typed: a front end must
/// set it as text (a DOM node's textContent), never parse it as markup.
class Text final : public Widget {
public:
    float fontSize = 36.0f;  ///< reference pixels
    glm::vec4 color{1.0f};
    TextAlignment alignment = TextAlignment::Center;

    void setText(std::string text) { text_ = std::move(text); }
    [[nodiscard]] const std::string& getText() const noexcept { return text_; }

    [[nodiscard]] std::optional<FieldError> validate() const override;

private:
    friend void registerUiTypes(TypeRegistry& registry);
    std::string text_;
};

}  // namespace engine
