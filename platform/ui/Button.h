#pragma once

#include <vector>

#include "platform/core/OperationBinding.h"
#include "platform/ui/Widget.h"

namespace engine {

/// A button of the HUD bound to named operations (start, retry, next...).
class Button final : public Widget {
public:
    bool interactable = true;
    std::vector<OperationBinding> onClick;

    /// Whether a click would be taken now: interactable, the component
    /// enabled and its object active in the hierarchy.
    [[nodiscard]] bool clickable() const noexcept;
    /// Invokes every onClick binding in order when clickable; returns whether
    /// the click was taken. A binding that reaches no component is logged.
    bool click();
};

}  // namespace engine
