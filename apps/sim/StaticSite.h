#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace race_app {

/// The Content-Type header for a file, by its extension (lower or upper
/// case): the web build's .html, .js, .wasm, .data and .json, and a few
/// more; application/octet-stream for anything else.
[[nodiscard]] std::string_view contentTypeFor(std::string_view fileName) noexcept;

/// The file a request path names inside `root` (a canonical folder), or
/// nothing when it must not be served: a path that is not absolute, holds a
/// NUL or a backslash, has a "." or ".." segment or a hidden entry
/// (".git"), leads out of the folder through a link, or names no regular
/// file. A path that names a folder ("/", "/sub/") serves its index.html.
/// `requestPath` is the already percent-decoded path of the request.
[[nodiscard]] std::optional<std::filesystem::path> resolveSitePath(const std::filesystem::path& root,
                                                                   std::string_view requestPath);

/// Serves the files of `folder` at the server's root for GET and HEAD, with
/// their content types, `Cache-Control: no-cache` (a rebuilt page is taken
/// at the next load) and `X-Content-Type-Options: nosniff`; every path that
/// resolveSitePath refuses gets a 404. The site answers every path, so
/// routes of their own (the remote document) must be registered on the
/// server before it. Returns an error message when the folder cannot be
/// served (missing, not a folder).
[[nodiscard]] std::optional<std::string> mountStaticSite(httplib::Server& server,
                                                         const std::string& folder);

}  // namespace race_app
