#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Length of the well-formed UTF-8 sequence at the start of `text` (its code
/// point in `codePoint`), or 0 when the first byte does not begin one: overlong
/// forms, surrogates, values past U+10FFFF and cut sequences are all
/// ill-formed. `text` must not be empty.
[[nodiscard]] std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) noexcept;

/// Whether a code point steers the display instead of showing a character:
/// C0, DEL and C1 controls, the bidirectional marks, embeddings, overrides and
/// isolates (which reorder what follows), the line and paragraph separators,
/// and the byte order mark.
[[nodiscard]] bool isControlCharacter(char32_t c) noexcept;

/// The text with every byte that does not belong to a UTF-8 sequence replaced
/// by U+FFFD.
[[nodiscard]] std::string validUtf8(std::string_view text);

/// The text as a terminal may print it: control characters as escapes ("\n",
/// "\r", "\t", "\x1B", "\u202E") and bytes that are not UTF-8 as "\xNN", so
/// that text from a file or the network can neither steer the terminal (clear
/// it, move the cursor, set its title) nor start a line of its own. Everything
/// else, backslashes included, is kept: the result is for reading, not for
/// decoding back.
[[nodiscard]] std::string escapeControls(std::string_view text);
/// Whether escapeControls could change the text: false for printable ASCII,
/// the common case, which is then used as it is.
[[nodiscard]] bool mayNeedEscapes(std::string_view text) noexcept;

}  // namespace engine
