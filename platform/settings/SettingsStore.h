#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Persistent player settings: int and string values by key.
///
/// A key holds at most one value of one type; writing a key replaces whatever it held,
/// whatever its type. Reading a missing key, or a key that holds the other type, gives
/// the default passed in. A write is durable once it returns: the game may be killed at
/// any moment. Writes never throw; a backend that fails to save reports it to the log.
class SettingsStore {
  public:
    SettingsStore() = default;
    virtual ~SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The int stored at `key`, or `defaultValue` if the key is missing or holds a string.
    [[nodiscard]] virtual int getInt(std::string_view key, int defaultValue) const = 0;
    /// Stores `value` at `key`, replacing any value of either type.
    virtual void setInt(std::string_view key, int value) = 0;

    /// The string stored at `key`, or `defaultValue` if the key is missing or holds an int.
    [[nodiscard]] virtual std::string getString(std::string_view key,
                                                std::string_view defaultValue) const = 0;
    /// Stores `value` at `key`, replacing any value of either type.
    virtual void setString(std::string_view key, std::string_view value) = 0;

    /// Whether `key` holds a value of any type.
    [[nodiscard]] virtual bool hasKey(std::string_view key) const = 0;
    /// Removes `key`; a missing key is left missing.
    virtual void deleteKey(std::string_view key) = 0;
};

}  // namespace engine
