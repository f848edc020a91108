#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The keys game code reads from the build's configuration.
namespace config_keys {
inline constexpr std::string_view kApplicationIdentifier = "applicationIdentifier";
inline constexpr std::string_view kPrivacyPolicyUrl = "privacyPolicyUrl";
inline constexpr std::string_view kStoreHost = "storeHost";
inline constexpr std::string_view kAdTestDeviceId = "adTestDeviceId";
inline constexpr std::string_view kBannerUnitId = "bannerUnitId";
}  // namespace config_keys

/// String settings of the game build (addresses, identifiers) by key; a world
/// service. Loaded from a JSON file of one object: {"key": "value", ...}.
class AppConfig {
public:
    /// Adds the settings of a file; a bad file is refused whole and nothing
    /// changes. Returns an error message.
    [[nodiscard]] std::optional<std::string> loadFile(const std::string& path);
    /// The same for JSON text; `label` names it in messages.
    [[nodiscard]] std::optional<std::string> loadText(std::string_view text, const std::string& label);

    /// The value of a key, or fallback when it is not set.
    [[nodiscard]] std::string get(std::string_view key, std::string_view fallback = {}) const;
    [[nodiscard]] bool has(std::string_view key) const;
    void set(std::string_view key, std::string value);
    [[nodiscard]] std::vector<std::string> keys() const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace engine
