#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace engine {

/// The latest entries of a record that would otherwise grow for as long as
/// the program runs (the calls a simulated service was asked): at most
/// `limit` are kept, the oldest forgotten first and counted.
template <class T>
class RecentRecord {
public:
    explicit RecentRecord(std::size_t limit) noexcept : limit_(limit) {}

    void add(T entry) {
        if (limit_ == 0) {
            ++forgotten_;
            return;
        }
        if (entries_.size() == limit_) {
            entries_.pop_front();
            ++forgotten_;
        }
        entries_.push_back(std::move(entry));
    }
    /// The entries kept, oldest first.
    [[nodiscard]] const std::deque<T>& entries() const noexcept { return entries_; }
    /// How many entries were dropped to stay within the limit.
    [[nodiscard]] std::size_t forgotten() const noexcept { return forgotten_; }
    [[nodiscard]] std::size_t limit() const noexcept { return limit_; }
    /// A new limit; entries beyond it are forgotten now.
    void setLimit(std::size_t limit) {
        limit_ = limit;
        while (entries_.size() > limit_) {
            entries_.pop_front();
            ++forgotten_;
        }
    }
    void clear() noexcept { entries_.clear(); }

private:
    std::size_t limit_;
    std::deque<T> entries_;
    std::size_t forgotten_ = 0;
};

}  // namespace engine
