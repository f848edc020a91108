#pragma once

#include <cstddef>
#include <vector>

namespace race_web {

/// The durations of the latest frames (milliseconds), for the page's
/// figures: how long the game logic of one frame takes in the browser.
class FrameStats {
public:
    explicit FrameStats(std::size_t capacity = 600) : capacity_(capacity == 0 ? 1 : capacity) {}

    void add(double milliseconds);
    [[nodiscard]] std::size_t count() const noexcept { return samples_.size(); }
    /// The total number of samples ever added.
    [[nodiscard]] std::size_t total() const noexcept { return total_; }
    /// The q-quantile (0..1) of the kept samples, nearest rank; 0 when empty.
    [[nodiscard]] double quantile(double q) const;

private:
    std::size_t capacity_;
    std::vector<double> samples_;
    std::size_t next_ = 0;
    std::size_t total_ = 0;
};

}  // namespace race_web
