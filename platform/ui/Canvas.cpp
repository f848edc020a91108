/*
 * Reports a zero or negative reference side as a field error, so 1080 x 0 fails.
 */
#include "platform/ui/Canvas.h"

namespace engine {

std::optional<FieldError> Canvas::validate() const {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f)
        return FieldError{"referenceResolution", "width and height must be positive"};
    return std::nullopt;
}

}  // namespace engine
