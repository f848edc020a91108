#include "apps/web/FrameStats.h"

namespace race_web {

void FrameStats::add(double logicMilliseconds, double drawMilliseconds, int steps) {
    // A clock that went back (it never should) would make the sums lie.
    if (logicMilliseconds > 0.0) logic_ += logicMilliseconds;
    if (drawMilliseconds > 0.0) draw_ += drawMilliseconds;
    ++frames_;
    if (steps > 0) steps_ += steps;
}

}  // namespace race_web
