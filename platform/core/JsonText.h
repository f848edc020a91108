#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The deepest nesting of arrays and objects a JSON text may have. The JSON
/// library parses and frees iteratively, but copying, comparing and writing a
/// value recurse once per level, and so do the readers walking scene objects:
/// this bound keeps all of them within a thread's stack. Scene files nest two
/// levels per generation of objects, so it leaves room for the object limit
/// of the scene loader.
inline constexpr std::size_t kMaxJsonDepth = 512;
/// The largest JSON text read, in bytes; no file or document of the game
/// comes near it.
inline constexpr std::size_t kMaxJsonBytes = std::size_t{64} << 20;

/// Why a JSON text is refused before parsing (too large, nested too deep),
/// or nothing. A cheap scan that counts brackets outside strings; it quotes
/// none of the text.
[[nodiscard]] std::optional<std::string> jsonBoundsError(std::string_view text);

/// Parses JSON text without exceptions (the web build has none). On bad text
/// returns nothing and sets error to a message with the byte offset. Texts
/// beyond the bounds above are refused the same way.
[[nodiscard]] std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error);

/// A short preview of a text for messages: at most `limit` bytes of it,
/// cut on a character boundary and marked with "..." when cut.
[[nodiscard]] std::string textPreview(std::string_view text, std::size_t limit = 60);
/// A name, key or path from a file as messages quote it: its preview in
/// double quotes.
[[nodiscard]] std::string quotedPreview(std::string_view text);
/// The same keeping the end of the text (for paths, whose end names the thing).
[[nodiscard]] std::string textEndPreview(std::string_view text, std::size_t limit);

/// About how many bytes the compact JSON text of a value takes (strings and
/// keys by their length, every other value as 8): what building it costs.
[[nodiscard]] std::size_t jsonTextBytes(const nlohmann::json& value);

/// A value as messages quote it: its compact JSON, cut to at most 40 bytes.
/// Written with a budget, so a value of any size or depth costs only the
/// preview.
[[nodiscard]] std::string jsonPreview(const nlohmann::json& value);

}  // namespace engine
