#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/settings/SettingsStore.h"

namespace engine {

/// Settings in the browser's localStorage, for the web build. Each key is
/// kept under `<prefix>/<key>`; the prefix is fixed by the program, never
/// derived from the build or the page's address, so a player's progress
/// survives new builds. Values are stored as text that says their type:
/// "i:42" for an int, "s:<text>" for a string that is valid UTF-8, and
/// "b:<bytes>" (one character per byte) for one that is not, so that every
/// string comes back byte for byte. An entry in any other form reads as
/// missing.
///
/// A write that localStorage refuses (quota, storage switched off) is logged
/// once and kept in memory for the rest of the session, so that reads agree
/// with writes; it is not durable.
class LocalStorageWebSettingsStore final : public SettingsStore {
  public:
    /// A store under `prefix`, or a MemorySettingsStore (logged) when the page
    /// has no usable localStorage: not in a browser, or storage blocked.
    [[nodiscard]] static std::unique_ptr<SettingsStore> open(const std::string& prefix);

    /// Whether the page has a localStorage that takes a write.
    [[nodiscard]] static bool available();

    [[nodiscard]] int getInt(std::string_view key, int defaultValue) const override;
    void setInt(std::string_view key, int value) override;
    [[nodiscard]] std::string getString(std::string_view key,
                                        std::string_view defaultValue) const override;
    void setString(std::string_view key, std::string_view value) override;
    [[nodiscard]] bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;

    [[nodiscard]] const std::string& prefix() const noexcept { return prefix_; }

  private:
    using Value = std::variant<int, std::string>;

    explicit LocalStorageWebSettingsStore(std::string prefix) : prefix_(std::move(prefix)) {}

    [[nodiscard]] std::string storageKey(std::string_view key) const;
    /// The stored value of a key, from memory when a write failed, else from localStorage.
    [[nodiscard]] std::optional<Value> read(std::string_view key) const;
    void write(std::string_view key, const Value& value);
    void failed(std::string_view key);

    std::string prefix_;
    std::map<std::string, Value, std::less<>> unsaved_;  ///< writes localStorage refused
    bool reportedFailure_ = false;
};

}  // namespace engine
