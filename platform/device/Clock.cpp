/*
 * Returns the fixed time or else the system time; advancing leaves the clock fixed.
 */
#include "platform/device/Clock.h"

namespace engine {

Clock::TimePoint Clock::now() const { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }

void Clock::advance(Duration by) { fixed_ = now() + by; }

}  // namespace engine
