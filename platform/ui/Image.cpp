/*
 * Checks the tint only once the base widget's own checks have passed.
 */
#include "platform/ui/Image.h"

namespace engine {

std::optional<FieldError> Image::validate() const {
    if (auto error = Widget::validate()) return error;
    return checkColor("color", color);
}

}  // namespace engine
