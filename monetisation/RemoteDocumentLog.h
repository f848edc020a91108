#pragma once

#include <string>
#include <string_view>

namespace monetisation {

/// A remote document body as the log may show it: the values of the
/// credential and identifier members ("SingularAPIKey", "SingularSecretKey",
/// "TenjinId", "AdjustId", "KochavaId", at any depth, every occurrence) are
/// replaced by "***" and everything else is kept byte for byte, except bytes
/// that are not UTF-8, which become U+FFFD so that the line stays text.
/// Works on bodies that are not valid JSON too (a truncated document).
[[nodiscard]] std::string remoteDocumentLogText(std::string_view body);

/// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string validUtf8(std::string_view text);

}  // namespace monetisation
