#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace race_app {

class LoopbackServer;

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

/// An Accept-Encoding header that names br and gzip only where it accepts
/// them, each coding with its q-value ("br;q=0.5, gzip, identity;q=0"): br
/// and gzip when the header gives them (by name or by "*") a q-value above
/// 0, identity when it gives identity a q-value at all. A coding found in it
/// by its name alone is acceptable, and chooseEncoding gives the same
/// answer for it as for the header it was made from.
[[nodiscard]] std::string normalisedAcceptEncoding(std::string_view acceptEncoding);

/// The bytes a Range header asks of a body of `size` bytes when it asks for
/// one range ("bytes=FIRST-LAST", "bytes=FIRST-", "bytes=-SUFFIX").
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
enum class RangeAsked { whole, one, unsatisfiable };
/// What a Range header asks of a body of `size` bytes: the whole body for
/// none, one that does not parse, a unit other than bytes or more than one
/// range (they are not served: an answer of many parts is not worth its
/// cost here); one range, clipped to the body; or unsatisfiable when its
/// first byte is past the body's end.
[[nodiscard]] RangeAsked askedRange(std::string_view header, std::uint64_t size, ByteRange& range);

/// Whether an If-None-Match header names `etag` (weakly compared, or "*").
[[nodiscard]] bool matchesEtag(std::string_view ifNoneMatch, std::string_view etag) noexcept;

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
/// the next load) and is revalidated by its ETag: every answer carries one,
/// made of the sent file's size, time of change and coding, and a request
/// whose If-None-Match names it gets 304 with no body. A plain (not
/// precompressed) file serves one byte range (askedRange) as 206, or 416
/// when it is past the end; an If-Range other than the ETag, or a
/// precompressed copy, gets the whole body. Files are sent from disk a piece
/// at a time, never held whole in memory. Every path that resolveSitePath
/// refuses gets a 404. The site answers every path, so routes of their own
/// (the remote document) must be registered on the server before it. The
/// server clears the ranges it parsed before routing (LoopbackServer), so
/// that this handler's range is the only one applied. Returns an error
/// message when the folder cannot be served (missing, not a folder).
[[nodiscard]] std::optional<std::string> mountStaticSite(LoopbackServer& server, const std::string& folder);

}  // namespace race_app
