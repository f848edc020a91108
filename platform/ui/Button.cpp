#include "platform/ui/Button.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace engine {

bool Button::clickable() const noexcept { return interactable && isActiveAndEnabled(); }

bool Button::click() {
    if (!clickable()) return false;
    // A copy: a bound operation may hide or destroy this button, or rebind it.
    const std::vector<OperationBinding> bindings = onClick;
    const std::string where = object().path();
    for (const OperationBinding& binding : bindings) {
        if (binding.invoke() == 0)
            Log::error("Button \"" + where + "\": operation \"" + binding.operation +
                       "\" reached no component (its target or argument is gone)");
    }
    return true;
}

}  // namespace engine
