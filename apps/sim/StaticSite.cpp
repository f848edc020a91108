/*
 * Turns a request path into a file of one folder and answers with it, or with a 404.
 * resolveSitePath filters the path's text first, then follows links on disk and checks that the
 * result still lies inside the root. The handler that mountStaticSite registers looks for .br and
 * .gz copies of that file, lets chooseEncoding pick from the Accept-Encoding header, and sets type
 * and cache headers from the uncompressed file's name. The handler keeps only the canonical root,
 * so each request looks at the disk anew.
 */
#include "apps/sim/StaticSite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include <httplib.h>
#endif

namespace race_app {

namespace fs = std::filesystem;

namespace {

// Extensions here must be lower case, since endsWithNoCase lowers only the file name's side.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".json", "application/json"},
    {".css", "text/css; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
}};

[[nodiscard]] bool endsWithNoCase(std::string_view text, std::string_view suffix) noexcept {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    return true;
}

/// Whether `path` is `root` or inside it, compared segment by segment (so
/// that "/site-other" is not taken for inside "/site").
[[nodiscard]] bool isInside(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    // Both paths must be canonical: segments are compared as text, so /site/../x would pass for
    // inside /site. For root /site, the path /site/a.js matches on "/" and "site" and the loop
    // ends. A path shorter than the root fails on the end test, which must come before *p is read.
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

/// The segments of a request path, or nothing when one of them is refused.
[[nodiscard]] std::optional<fs::path> relativePart(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    if (requestPath.find('\0') != std::string_view::npos || requestPath.find('\\') != std::string_view::npos)
        return std::nullopt;
    fs::path relative;
    std::size_t start = 1;
    // Empty segments are skipped, so "//a///b" gives a/b. With "/a/" start goes 1, 3, 4: at 3, the
    // end of the text, substr still allows an empty piece, and 4 ends the loop.
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) end = requestPath.size();
        const std::string_view segment = requestPath.substr(start, end - start);
        if (!segment.empty()) {
            if (segment.front() == '.') return std::nullopt;  // ".", "..", hidden entries
            relative /= std::string(segment);
        }
        start = end + 1;
    }
    // "/sub/" becomes sub/index.html here, while "/sub" is kept as it is and resolveSitePath adds
    // the index once it finds a folder on the disk.
    if (requestPath.back() == '/' || relative.empty()) relative /= "index.html";
    return relative;
}

/// One coding of an Accept-Encoding list: its name (lower case) and q-value.
struct AcceptedCoding {
    std::string name;
    double quality = 1.0;
};

[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

/// "q=0.5" as a number from 0 to 1; a q-value that does not parse counts as 0.
[[nodiscard]] double qualityOf(std::string_view parameter) {
    parameter = trimmed(parameter);
    if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' ||
        parameter[1] != '=')
        return 1.0;  // some other parameter: the coding keeps its default
    const std::string value(trimmed(parameter.substr(2)));
    char* end = nullptr;
    const double quality = std::strtod(value.c_str(), &end);
    // *end tells whether strtod took the whole text, so "0.5x" gives 0. The test is written
    // !(quality >= 0.0) because strtod accepts "nan", for which quality < 0.0 would be false.
    if (value.empty() || *end != '\0' || !(quality >= 0.0) || quality > 1.0) return 0.0;
    return quality;
}

// Cuts the list at commas, then each item at semicolons. "GZIP;q=0.5, br" gives gzip at 0.5 and br
// at the default 1.0; empty items, as in "gzip,,br", are dropped. Order and duplicates are kept.
[[nodiscard]] std::vector<AcceptedCoding> acceptedCodings(std::string_view header) {
    std::vector<AcceptedCoding> codings;
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        AcceptedCoding coding;
        const std::size_t semicolon = item.find(';');
        if (semicolon != std::string_view::npos) {
            for (std::string_view rest = item.substr(semicolon + 1); !rest.empty();) {
                const std::size_t next = rest.find(';');
                // A parameter other than q yields 1.0, so the minimum leaves the quality
                // unchanged; of several q-values the lowest counts.
                coding.quality = std::min(coding.quality, qualityOf(rest.substr(0, next)));
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
            }
            item = item.substr(0, semicolon);
        }
        for (const char c : trimmed(item)) coding.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (coding.name == "x-gzip") coding.name = "gzip";
        if (!coding.name.empty()) codings.push_back(std::move(coding));
    }
    return codings;
}

/// The q-value a list gives a coding: its own entry, else "*", else `unnamed`.
[[nodiscard]] double qualityFor(const std::vector<AcceptedCoding>& codings, std::string_view name,
                                double unnamed) {
    std::optional<double> star;
    for (const auto& coding : codings) {
        // A coding's own entry wins wherever "*" stands: in "*;q=0.8, br;q=0" br gets 0. That is
        // why the star is only remembered until the loop is over. Of duplicates, the first entry
        // of a name counts, but the last star.
        if (coding.name == name) return coding.quality;
        if (coding.name == "*") star = coding.quality;
    }
    return star.value_or(unnamed);
}

[[nodiscard]] bool isLowerHex(std::string_view text) noexcept {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

#if !defined(__EMSCRIPTEN__)

[[nodiscard]] std::optional<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

constexpr const char* kForever = "public, max-age=31536000, immutable";

/// FILE + suffix when it is a regular file inside the site, as the build
/// writes its .br and .gz copies beside the file.
[[nodiscard]] std::optional<fs::path> precompressedCopy(const fs::path& root, const fs::path& file,
                                                        std::string_view suffix) {
    fs::path copy = file;
    copy += std::string(suffix);
    std::error_code error;
    copy = fs::canonical(copy, error);
    // canonical fails when the copy does not exist, which simply means none is offered. The root
    // check needs the resolved path, so that a copy linking out of the folder is not used.
    if (error || !isInside(root, copy) || !fs::is_regular_file(copy, error)) return std::nullopt;
    return copy;
}

void notFound(httplib::Response& response) {
    response.status = 404;
    response.set_content("not found\n", "text/plain; charset=utf-8");
}

#endif

}  // namespace

ContentEncoding chooseEncoding(std::string_view acceptEncoding, bool haveBrotli, bool haveGzip) {
    const auto codings = acceptedCodings(acceptEncoding);
    // In order of preference on a tie: the smallest copy first.
    const std::array<std::pair<ContentEncoding, double>, 3> candidates{{
        {ContentEncoding::brotli, haveBrotli ? qualityFor(codings, "br", 0.0) : 0.0},
        {ContentEncoding::gzip, haveGzip ? qualityFor(codings, "gzip", 0.0) : 0.0},
        // Unnamed, the plain file is acceptable but the last choice.
        {ContentEncoding::identity, qualityFor(codings, "identity", 0.001)},
    }};
    ContentEncoding best = ContentEncoding::identity;
    double bestQuality = 0.0;
    for (const auto& [encoding, quality] : candidates) {
        // Strictly greater keeps the earlier candidate on a tie and never picks one at 0. If all
        // are 0, the starting value identity stands.
        if (quality > bestQuality) {
            best = encoding;
            bestQuality = quality;
        }
    }
    return best;
}

bool isContentHashed(std::string_view fileName) noexcept {
    constexpr std::size_t kHashDigits = 16;
    const std::size_t lastDot = fileName.rfind('.');
    // The hash and its dot take 17 characters and the name needs at least one more, hence 18. For
    // "race.0123456789abcdef.wasm" lastDot is 21 and hashDot 21 - 16 - 1 = 4. The bound also keeps
    // that unsigned subtraction from wrapping.
    if (lastDot == std::string_view::npos || lastDot < kHashDigits + 2) return false;
    const std::size_t hashDot = lastDot - kHashDigits - 1;
    return fileName[hashDot] == '.' && isLowerHex(fileName.substr(hashDot + 1, kHashDigits)) &&
           lastDot + 1 < fileName.size();
}

std::string_view contentTypeFor(std::string_view fileName) noexcept {
    for (const auto& [extension, type] : kContentTypes)
        if (endsWithNoCase(fileName, extension)) return type;
    return "application/octet-stream";
}

std::optional<fs::path> resolveSitePath(const fs::path& root, std::string_view requestPath) {
    const auto relative = relativePart(requestPath);
    if (!relative) return std::nullopt;
    std::error_code error;
    // canonical resolves links and fails for a path that does not exist, so from here on file is a
    // real location that can be compared with the root.
    fs::path file = fs::canonical(root / *relative, error);
    if (error) return std::nullopt;
    if (fs::is_directory(file, error)) {
        file = fs::canonical(file / "index.html", error);
        if (error) return std::nullopt;
    }
    // Tested last because index.html may itself be a link: the check must see the final path.
    if (!isInside(root, file) || !fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

#if defined(__EMSCRIPTEN__)

std::optional<std::string> mountStaticSite(httplib::Server& /*server*/, const std::string& /*folder*/) {
    return std::string("serving files is not available in the web build");
}

#else

std::optional<std::string> mountStaticSite(httplib::Server& server, const std::string& folder) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error)) return "cannot serve " + folder + ": no such folder";
    server.Get(R"(/.*)", [root](const httplib::Request& request, httplib::Response& response) {
        const auto file = resolveSitePath(root, request.path);
        if (!file) return notFound(response);
        const auto brotli = precompressedCopy(root, *file, ".br");
        const auto gzip = precompressedCopy(root, *file, ".gz");
        const ContentEncoding encoding =
            chooseEncoding(request.get_header_value("Accept-Encoding"), brotli.has_value(), gzip.has_value());
        const fs::path& sent = encoding == ContentEncoding::brotli ? *brotli
                               : encoding == ContentEncoding::gzip ? *gzip
                                                                   : *file;
        const auto bytes = readWhole(sent);
        if (!bytes) return notFound(response);
        // Type and caching follow the resolved file, not the copy sent: when race.js.br goes out
        // the name is race.js, so the type stays JavaScript. For "/" it is normally index.html.
        const std::string name = file->filename().string();
        response.set_header("Cache-Control", isContentHashed(name) ? kForever : "no-cache");
        response.set_header("Vary", "Accept-Encoding");
        response.set_header("X-Content-Type-Options", "nosniff");
        const std::string type(contentTypeFor(name));
        if (encoding == ContentEncoding::identity) {
            // httplib may compress a text type itself, for a browser that takes it.
            response.set_content(*bytes, type.c_str());
            return;
        }
        response.set_header("Content-Encoding", encoding == ContentEncoding::brotli ? "br" : "gzip");
        // A body of a known length from a provider is sent as it is: httplib
        // would compress set_content's body a second time.
        auto body = std::make_shared<std::string>(std::move(*bytes));
        // The provider is called after this handler has returned, so the shared pointer in its
        // capture is what keeps the bytes alive. It may be asked for the body in pieces, each
        // given by offset and length.
        response.set_content_provider(body->size(), type.c_str(),
                                      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          return sink.write(body->data() + offset, length);
                                      });
    });
    return std::nullopt;
}

#endif

}  // namespace race_app
