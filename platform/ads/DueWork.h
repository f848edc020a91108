#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace engine {

/// Work waiting for its due time, in the order (due time, hand-over order).
/// Not synchronised: its owner locks.
class DueWork {
public:
    using Clock = std::chrono::steady_clock;

    void add(Clock::time_point due, std::function<void()> work) {
        items_.emplace(Key{due, next_++}, std::move(work));
    }
    /// Takes out everything due at `now`, in order.
    [[nodiscard]] std::vector<std::function<void()>> takeDue(Clock::time_point now) {
        std::vector<std::function<void()>> due;
        while (!items_.empty() && items_.begin()->first.first <= now) {
            due.push_back(std::move(items_.begin()->second));
            items_.erase(items_.begin());
        }
        return due;
    }
    [[nodiscard]] bool empty() const noexcept { return items_.empty(); }
    /// The earliest due time; only when not empty.
    [[nodiscard]] Clock::time_point earliest() const { return items_.begin()->first.first; }
    void clear() noexcept { items_.clear(); }

    /// Due time of `delaySeconds` from now (negative counts as 0).
    [[nodiscard]] static Clock::time_point dueIn(double delaySeconds) {
        const double seconds = delaySeconds > 0.0 ? delaySeconds : 0.0;
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

private:
    using Key = std::pair<Clock::time_point, std::uint64_t>;
    std::map<Key, std::function<void()>> items_;
    std::uint64_t next_ = 0;
};

}  // namespace engine
