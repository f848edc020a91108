#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

#include "platform/settings/SettingsStore.h"

namespace engine {

/// Settings kept in memory only: for tests, and for when no settings file can be used
/// (the game then runs on defaults and its changes last for the session).
class MemorySettingsStore final : public SettingsStore {
  public:
    [[nodiscard]] int getInt(std::string_view key, int defaultValue) const override;
    void setInt(std::string_view key, int value) override;
    [[nodiscard]] std::string getString(std::string_view key,
                                        std::string_view defaultValue) const override;
    void setString(std::string_view key, std::string_view value) override;
    [[nodiscard]] bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;

  private:
    using Value = std::variant<int, std::string>;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
