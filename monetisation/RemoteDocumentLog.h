#pragma once

#include <string>
#include <string_view>

namespace monetisation {

/// A remote document body as the log may show it. A JSON text is shown with
/// the values of the credential and identifier members ("SingularAPIKey",
/// "SingularSecretKey", "TenjinId", "AdjustId", "KochavaId", at any depth,
/// every occurrence) replaced by "***" and everything else kept byte for
/// byte, except bytes that are not UTF-8, which become U+FFFD so that the line
/// stays text. Any other body (an error page, a truncated document, plain
/// text) may hold the same values where no member name marks them: only its
/// length and kind are shown, "(not JSON: 35 bytes of markup)".
[[nodiscard]] std::string remoteDocumentLogText(std::string_view body);

}  // namespace monetisation
