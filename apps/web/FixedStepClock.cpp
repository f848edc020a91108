#include "apps/web/FixedStepClock.h"

#include <cmath>

namespace race_web {

int FixedStepClock::advance(double seconds) {
    if (!(seconds > 0.0)) return 0;  // also NaN
    carried_ += seconds;
    // A hair of tolerance: 60 Hz frames measured in whole microseconds add up
    // to a little less than a step each.
    constexpr double kTolerance = 1e-6;
    int steps = static_cast<int>(std::floor((carried_ + kTolerance) / kStepSeconds));
    if (steps >= kMaxStepsPerFrame) {
        carried_ = 0.0;
        return kMaxStepsPerFrame;
    }
    carried_ -= steps * kStepSeconds;
    if (carried_ < 0.0) carried_ = 0.0;
    return steps;
}

}  // namespace race_web
