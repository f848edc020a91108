/*
 * Counts through a settings store by read, capped increment and write; a key holding a string
 * restarts at 1.
 */
#include "platform/settings/StoredCounter.h"

#include <limits>

namespace engine {

int countedOnce(int count) noexcept { return count < std::numeric_limits<int>::max() ? count + 1 : count; }

int addOneToStoredCount(SettingsStore& store, std::string_view key) {
    const int count = countedOnce(store.getInt(key, 0));
    store.setInt(key, count);
    return count;
}

}  // namespace engine
