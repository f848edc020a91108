#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Parses JSON text without exceptions (the web build has none). On bad text
/// returns nothing and sets error to a message with the byte offset.
[[nodiscard]] std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error);

}  // namespace engine
