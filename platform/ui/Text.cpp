/*
 * Stops at the first error: the widget checks, then font size, then colour.
 */
#include "platform/ui/Text.h"

namespace engine {

std::optional<FieldError> Text::validate() const {
    if (auto error = Widget::validate()) return error;
    if (fontSize <= 0.0f) return FieldError{"fontSize", "must be positive"};
    return checkColor("color", color);
}

}  // namespace engine
