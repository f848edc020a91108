#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace engine {

class Canvas;

/// Base of the HUD widgets: where the widget sits in its parent's rectangle,
/// for a DOM front end. The parent rectangle is that of the nearest ancestor
/// widget, else of the canvas. Shown or hidden is the object's active flag;
/// there is no separate visibility.
///
/// Layout, in reference pixels with y down: the point `anchor` (fractions
/// of the parent rectangle, (0, 0) top left) plus `offset` is where the
/// widget's own point `pivot` (fractions of its own size) lands.
class Widget : public Component {
public:
    glm::vec2 anchor{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 offset{0.0f};
    glm::vec2 size{100.0f};

    /// Active in the hierarchy.
    [[nodiscard]] bool visible() const noexcept;
    /// Shows or hides the widget's object.
    void setVisible(bool visible);

    /// The widget's rectangle inside a parent rectangle.
    [[nodiscard]] UiRect layoutIn(const UiRect& parent) const noexcept;
    /// The widget's rectangle on its canvas.
    [[nodiscard]] UiRect rect() const;
    /// The rectangle the widget is laid out in (see the class comment); a
    /// widget outside any canvas uses a default-sized one.
    [[nodiscard]] UiRect parentRect() const;
    /// The canvas at or above the widget's object, or nullptr.
    [[nodiscard]] Canvas* canvas() const;

    [[nodiscard]] std::optional<FieldError> validate() const override;

protected:
    /// Refuses a colour whose channels are outside 0..1.
    [[nodiscard]] static std::optional<FieldError> checkColor(const char* field, glm::vec4 color);
};

}  // namespace engine
