#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

/// The values a prefab instance gives its prefab's parameters.
using PrefabParams = std::map<std::string, nlohmann::json, std::less<>>;

/// Turns a prefab document into the OBJECT it builds for one instance: its
/// parameters take their values, and "repeat" entries of arrays are unrolled.
/// The rules are those written at the top of SceneLoader.h. `given` are the
/// instance's "with" values; each must name a declared parameter. Returns an
/// error message, or nothing with `out` set.
[[nodiscard]] std::optional<std::string> expandPrefab(const nlohmann::json& prefab, const nlohmann::json* given,
                                                      nlohmann::json& out);

/// Expands one value with the parameters in scope (for tests and the loader).
[[nodiscard]] std::optional<std::string> expandTemplate(const nlohmann::json& in, const PrefabParams& params,
                                                        nlohmann::json& out);

}  // namespace engine
