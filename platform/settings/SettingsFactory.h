#pragma once

#include <memory>
#include <string>

#include "platform/settings/SettingsStore.h"

namespace engine {

/// Opens the game's settings stored at `path`, creating the file if it is missing. Never
/// returns null and never throws:
/// - a corrupt file (not a database, failing SQLite's quick_check, another schema) is kept
///   for the user as `<path>.corrupt` (or `.corrupt.1`, `.corrupt.2`, ... if taken), the
///   move is logged, and a fresh store is started at `path`;
/// - if no file can be used at `path` (missing or unreadable folder, permissions, locks)
///   that is logged and the game runs on defaults in a MemorySettingsStore;
/// - an empty path gives a MemorySettingsStore;
/// - in the web build `path` is the localStorage key prefix (LocalStorageWebSettingsStore),
///   with a MemorySettingsStore when the page has no usable localStorage.
[[nodiscard]] std::unique_ptr<SettingsStore> openSettingsStore(const std::string& path);

}  // namespace engine
