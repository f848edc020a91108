/*
 * Logs the start, then runs a sequence that deactivates the component's own object once `seconds`
 * have passed.
 */
#include "race/GoSign.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace race {

void GoSign::onStart() {
    engine::Log::write("GO!");
    startSequence(hideLater());
}

std::optional<engine::FieldError> GoSign::validate() const {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0.0f)) return engine::FieldError{"seconds", "must be more than 0"};
    return std::nullopt;
}

engine::Sequence GoSign::hideLater() {
    co_await engine::waitSeconds(seconds);
    object().setActive(false);
}

}  // namespace race
