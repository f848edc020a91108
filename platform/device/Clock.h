#pragma once

#include <chrono>
#include <optional>

namespace engine {

/// The device's wall clock, which tests can stop and move.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;

    /// The fixed time when one is set, else the system time.
    [[nodiscard]] TimePoint now() const;
    /// Stops the clock at a time.
    void setFixedTime(TimePoint time) noexcept { fixed_ = time; }
    /// Moves the clock on; a running clock is stopped at now() + by.
    void advance(Duration by);
    /// Lets the clock run with the system time again.
    void useSystemTime() noexcept { fixed_.reset(); }
    [[nodiscard]] bool isFixed() const noexcept { return fixed_.has_value(); }

private:
    std::optional<TimePoint> fixed_;
};

}  // namespace engine
