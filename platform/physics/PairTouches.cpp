/*
 * Tells a new touch from a continuing one by comparing step numbers kept per pair in a hash table
 * with linear probing. Keys leave only when a rebuild drops stale entries. At most half the slots
 * fill, so probes end at an empty one.
 */
#include "platform/physics/PairTouches.h"

#include <bit>

namespace engine::physics {

namespace {
constexpr std::size_t kMinimumCapacity = 64;  // a power of two
}  // namespace

std::size_t PairTouches::slotOf(std::uint64_t key) const noexcept {
    // Fibonacci hashing: the top bits of the product depend on both shape indices.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

void PairTouches::beginStep() {
    ++step_;
    if (used_ * 2 > table_.size()) rebuild(table_.size());
}

void PairTouches::rebuild(std::size_t capacity) {
    // Only the pairs that touched in the step before this one still matter.
    std::vector<Entry> old;
    old.swap(table_);
    std::size_t live = 0;
    for (const Entry& e : old)
        if (e.key != 0 && e.touchedAt + 1 >= step_) ++live;
    if (capacity < kMinimumCapacity) capacity = kMinimumCapacity;
    while (live * 4 > capacity) capacity *= 2;
    table_.assign(capacity, Entry{});
    shift_ = 64 - std::countr_zero(capacity);
    used_ = 0;
    for (const Entry& e : old) {
        if (e.key == 0 || e.touchedAt + 1 < step_) continue;
        std::size_t slot = slotOf(e.key);
        while (table_[slot].key != 0) slot = (slot + 1) & (table_.size() - 1);
        table_[slot] = e;
        ++used_;
    }
}

bool PairTouches::touchBegins(std::uint64_t key) {
    // Must precede slotOf, whose result depends on the table size; 64 slots take 32 keys before
    // this rebuilds.
    if (table_.empty() || (used_ + 1) * 2 > table_.size()) rebuild(table_.size() * 2);
    std::size_t slot = slotOf(key);
    while (table_[slot].key != 0 && table_[slot].key != key) slot = (slot + 1) & (table_.size() - 1);
    Entry& e = table_[slot];
    if (e.key == 0) {
        e.key = key;
        ++used_;
    }
    // Only a step's first record shifts the history, so repeats return the same answer. Touched in
    // steps 5 and 6: touchedBefore is 5, 5 + 1 equals 6, false.
    if (e.touchedAt != step_) {
        e.touchedBefore = e.touchedAt;
        e.touchedAt = step_;
    }
    return e.touchedBefore + 1 != step_;
}

void PairTouches::forget(std::uint32_t shape) noexcept {
    for (Entry& e : table_) {
        if (e.key == 0) continue;
        if (static_cast<std::uint32_t>(e.key >> 32) == shape || static_cast<std::uint32_t>(e.key) == shape) {
            // The key stays, because emptying the slot would break probe chains passing through
            // it.
            e.touchedAt = 0;
            e.touchedBefore = 0;
        }
    }
}

}  // namespace engine::physics
