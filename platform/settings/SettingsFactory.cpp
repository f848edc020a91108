#include "platform/settings/SettingsFactory.h"

#include "platform/core/Log.h"
#include "platform/settings/MemorySettingsStore.h"

#ifdef __EMSCRIPTEN__
#include "platform/settings/LocalStorageWebSettingsStore.h"
#else
#include <filesystem>
#include <system_error>

#include "platform/settings/SqliteSettingsStore.h"
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

std::unique_ptr<SettingsStore> openSettingsStore(const std::string& path) {
    if (path.empty()) return std::make_unique<MemorySettingsStore>();
    return LocalStorageWebSettingsStore::open(path);
}

#else

namespace {

namespace fs = std::filesystem;

/// Where a corrupt settings file goes: the first free name of `<path>.corrupt`,
/// `<path>.corrupt.1`, ...
[[nodiscard]] std::string freeCorruptName(const std::string& path) {
    const std::string base = path + ".corrupt";
    std::string candidate = base;
    for (int suffix = 1;; ++suffix) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
        candidate = base + "." + std::to_string(suffix);
    }
}

/// Moves the corrupt file at `path` to `destination`, taking SQLite's side files with it:
/// a leftover write-ahead log or journal belongs to the old file and would otherwise be
/// replayed into the fresh one. Empty ones hold nothing and the shared-memory index is
/// rebuilt on demand, so those are dropped.
[[nodiscard]] std::error_code moveAside(const std::string& path, const std::string& destination) {
    std::error_code error;
    fs::rename(path, destination, error);
    if (error) return error;
    for (const char* side : {"-wal", "-journal"}) {
        std::error_code sideError;
        const auto size = fs::file_size(path + side, sideError);
        if (sideError) continue;
        if (size == 0)
            fs::remove(path + side, sideError);
        else
            fs::rename(path + side, destination + side, sideError);
    }
    std::error_code ignored;
    fs::remove(path + "-shm", ignored);
    return {};
}

[[nodiscard]] std::unique_ptr<SettingsStore> onDefaults(const std::string& line) {
    Log::error(line);
    return std::make_unique<MemorySettingsStore>();
}

[[nodiscard]] std::unique_ptr<SettingsStore> replaceCorrupt(const std::string& path,
                                                            const std::string& why) {
    const std::string destination = freeCorruptName(path);
    if (const std::error_code error = moveAside(path, destination))
        return onDefaults("Settings file " + path + " is corrupt (" + why +
                          ") and could not be moved aside (" + error.message() +
                          "); it is left as it was and the game runs on default settings.");
    SqliteOpenResult fresh = SqliteSettingsStore::open(path);
    if (fresh.status != SqliteOpenStatus::Opened)
        return onDefaults("Settings file " + path + " is corrupt (" + why + "); moved it to " +
                          destination + " but could not start a new one (" + fresh.detail +
                          "); the game runs on default settings.");
    Log::error("Settings file " + path + " is corrupt (" + why + "); moved it to " + destination +
               " and started again with default settings.");
    return std::move(fresh.store);
}

/// The settings of a file that can only be read, in memory: play goes on with them and
/// nothing is saved. Said once, as a plain line: the run itself is sound.
[[nodiscard]] std::unique_ptr<SettingsStore> readOnlyCopy(const std::string& path,
                                                          const std::string& why) {
    auto copy = std::make_unique<MemorySettingsStore>();
    if (auto error = SqliteSettingsStore::copyReadOnly(path, *copy))
        return onDefaults("Settings file " + path + " cannot be used (" + why + ", and " + *error +
                          "); the game runs on default settings and will not save changes.");
    Log::write("Settings file " + path + " is read-only (" + why +
               "); the game uses the settings it holds and will not save changes.");
    return copy;
}

}  // namespace

std::unique_ptr<SettingsStore> openSettingsStore(const std::string& path) {
    if (path.empty()) return std::make_unique<MemorySettingsStore>();
    SqliteOpenResult opened = SqliteSettingsStore::open(path);
    switch (opened.status) {
        case SqliteOpenStatus::Opened:
            return std::move(opened.store);
        case SqliteOpenStatus::Corrupt:
            return replaceCorrupt(path, opened.detail);
        case SqliteOpenStatus::ReadOnly:
            return readOnlyCopy(path, opened.detail);
        case SqliteOpenStatus::Unavailable:
            break;
    }
    return onDefaults("Settings file " + path + " cannot be used (" + opened.detail +
                      "); the game runs on default settings and will not save changes.");
}

#endif

}  // namespace engine
