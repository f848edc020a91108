#pragma once

#include <cstdint>
#include <vector>

namespace engine::physics {

/// Which pairs of shapes touched in the last step, to tell the pairs whose
/// touch begins in this one. A hash table from pair key to the last two
/// steps the pair touched in: recording a touch is one lookup, and a new
/// step is a counter increment (stale entries are dropped when the table
/// fills), so nothing is sorted or searched per contact.
class PairTouches {
public:
    /// Starts the record of a new step.
    void beginStep();
    /// Records that the pair touches in this step; true when it did not touch
    /// in the step before. A pair may be recorded more than once a step.
    bool touchBegins(std::uint64_t key);
    /// Forgets every touch of a shape (it was destroyed).
    void forget(std::uint32_t shape) noexcept;

private:
    struct Entry {
        std::uint64_t key = 0;  ///< 0: empty (a shape never pairs with itself)
        std::uint64_t touchedAt = 0;
        std::uint64_t touchedBefore = 0;  ///< the step of the touch before touchedAt
    };
    [[nodiscard]] std::size_t slotOf(std::uint64_t key) const noexcept;
    void rebuild(std::size_t capacity);

    std::vector<Entry> table_;
    std::size_t used_ = 0;
    int shift_ = 64;  // 64 - log2 of the table size
    std::uint64_t step_ = 1;  // steps start at 2, so that 0 never reads as "the step before"
};

}  // namespace engine::physics
