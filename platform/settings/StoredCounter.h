#pragma once

#include <string_view>

#include "platform/settings/SettingsStore.h"

namespace engine {

/// One more than `count`, or `count` itself at the largest int: a count kept
/// in the settings store may have been edited or damaged up to any value.
[[nodiscard]] int countedOnce(int count) noexcept;

/// Adds one to the count stored at `key` (0 when absent), stopping at the
/// largest int instead of overflowing, stores it and returns it.
int addOneToStoredCount(SettingsStore& store, std::string_view key);

}  // namespace engine
