#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

/// The values a prefab instance gives its prefab's parameters.
using PrefabParams = std::map<std::string, nlohmann::json, std::less<>>;

inline constexpr std::size_t kNoByteLimit = static_cast<std::size_t>(-1);
/// What one scene's prefab instances may build, their values measured as
/// JSON text (jsonTextBytes), through all its prefabs and repeats.
inline constexpr std::size_t kMaxSceneBytes = std::size_t{16} << 20;
/// The message of a load that passes kMaxSceneBytes.
[[nodiscard]] std::string sceneBytesPassed();

/// Turns a prefab document into the OBJECT it builds for one instance: its
/// parameters take their values, and "repeat" entries of arrays are unrolled.
/// The rules are those written at the top of SceneLoader.h. `given` are the
/// instance's "with" values; each must name a declared parameter and lie in
/// its "ranges". What the expansion makes is measured as the text of its
/// values (jsonTextBytes): more than `maxBytes` is refused, and `built`, when
/// given, gets the measure. Returns an error message, or nothing with `out` set.
[[nodiscard]] std::optional<std::string> expandPrefab(const nlohmann::json& prefab, const nlohmann::json* given,
                                                      nlohmann::json& out, std::size_t maxBytes = kNoByteLimit,
                                                      std::size_t* built = nullptr);

/// Whether expanding the prefab gives back its document as it stands: an
/// object that declares no parameters and holds no reference and no repeat. Its instances need no copy of it (the loader builds them from the
/// document itself once their "with" is checked by prefabParams).
[[nodiscard]] bool prefabIsPlain(const nlohmann::json& prefab);

/// Expands one value with the parameters in scope (for tests and the loader).
[[nodiscard]] std::optional<std::string> expandTemplate(const nlohmann::json& in, const PrefabParams& params,
                                                        nlohmann::json& out);

/// A prefab's parameters with their defaults, then with the `given` values
/// (an instance's "with", or nothing). Returns an error message.
[[nodiscard]] std::optional<std::string> prefabParams(const nlohmann::json& prefab, const nlohmann::json* given,
                                                      PrefabParams& out);

/// What expanding a value of a prefab file reads: the parameters it names
/// (not the names its own repeats bind) and whether it holds a repeat.
struct TemplateUse {
    std::set<std::string> params;
    bool repeats = false;
    [[nodiscard]] bool any() const noexcept { return repeats || !params.empty(); }
};
[[nodiscard]] TemplateUse templateUse(const nlohmann::json& value);

/// The parameter that a prefab file gives a field with, written wholly
/// "$name", on the object at `path` from the prefab's root (names of objects
/// the file itself writes, "" for the root; a step names a child written with
/// parameters, "Shuttle${number}", by what it became, "Shuttle7", when no
/// child has that name and only one can become it) and its one component of
/// `type`; or nothing.
[[nodiscard]] std::optional<std::string> fieldParameter(const nlohmann::json& prefab, const std::string& path,
                                                        const std::string& type, const std::string& field);
/// How many strings of a prefab file read the parameter `name`.
[[nodiscard]] std::size_t parameterReads(const nlohmann::json& value, const std::string& name);

/// A plain value as a prefab file holds it, when expanding it gives the
/// value back: a text that would read as a reference ("$name", "$a.b",
/// "x${a}") or a list item holding a "repeat" key cannot be held, and is an
/// error message.
[[nodiscard]] std::optional<std::string> escapeTemplate(const nlohmann::json& value, nlohmann::json& out);

}  // namespace engine
