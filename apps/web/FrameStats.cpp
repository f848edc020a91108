/*
 * Keeps the latest durations in a ring: the vector grows to its capacity, and from then on next_
 * marks the oldest sample, which is overwritten next.
 */
#include "apps/web/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace race_web {

void FrameStats::add(double milliseconds) {
    ++total_;
    if (samples_.size() < capacity_) {
        samples_.push_back(milliseconds);
        return;
    }
    samples_[next_] = milliseconds;
    next_ = (next_ + 1) % capacity_;
}

double FrameStats::quantile(double q) const {
    if (samples_.empty()) return 0.0;
    std::vector<double> sorted = samples_;
    const double clamped = std::clamp(q, 0.0, 1.0);
    // With 10 samples, q = 0.95 gives ceil(9.5) = 10, hence index 9, the largest.
    const auto rank = static_cast<std::size_t>(std::ceil(clamped * static_cast<double>(sorted.size())));
    const std::size_t index = rank == 0 ? 0 : rank - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

}  // namespace race_web
