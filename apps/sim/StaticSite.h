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
/// case): the web build's .html, .js, .wasm, .data, .json and
/// .webmanifest, and a few more; application/octet-stream for anything else.
[[nodiscard]] std::string_view contentTypeFor(std::string_view fileName) noexcept;

/// The file a request path names inside `root` (a canonical folder), or
/// nothing when it must not be served: a path that is not absolute, holds a
/// NUL or a backslash, has a "." or ".." segment or a hidden entry
/// (".git"), leads out of the folder through a link, or names no regular
/// file. A path that names a folder ("/", "/sub/") serves its index.html.
/// `requestPath` is the already percent-decoded path of the request.
[[nodiscard]] std::optional<std::filesystem::path> resolveSitePath(const std::filesystem::path& root,
                                                                   std::string_view requestPath);

/// How a response body is encoded.
enum class ContentEncoding { identity, gzip, brotli };

/// The best encoding of a file for a request's Accept-Encoding header, among
/// those the site has ("br" when FILE.br is there, "gzip" when FILE.gz is):
/// the highest q-value, brotli before gzip before identity on a tie; a
/// coding at q=0 (or "*;q=0" for those not named) is never chosen. Identity
/// not named is acceptable as the last choice, and is the answer when
/// nothing else fits.
[[nodiscard]] ContentEncoding chooseEncoding(std::string_view acceptEncoding, bool haveBrotli,
                                             bool haveGzip);

/// Whether a file name carries its content's hash, as the web build names
/// its big files: NAME.HASH.EXT with HASH 16 lowercase hex digits
/// ("race.0123456789abcdef.wasm"). Such a file never changes under its name.
[[nodiscard]] bool isContentHashed(std::string_view fileName) noexcept;

/// Serves the files of `folder` at the server's root for GET and HEAD, with
/// their content types and `X-Content-Type-Options: nosniff`. A file with a
/// precompressed copy beside it (FILE.br, FILE.gz) is sent as the copy the
/// browser accepts (chooseEncoding), with its Content-Encoding; every answer
/// has `Vary: Accept-Encoding`. Content-hashed files are cached for a year
/// as immutable, every other file is `no-cache` (a rebuilt page is taken at
/// the next load). Every path that resolveSitePath refuses gets a 404. The site answers every path, so
/// routes of their own (the remote document) must be registered on the
/// server before it. Returns an error message when the folder cannot be
/// served (missing, not a folder).
[[nodiscard]] std::optional<std::string> mountStaticSite(httplib::Server& server,
                                                         const std::string& folder);

}  // namespace race_app
