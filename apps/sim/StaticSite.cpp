#include "apps/sim/StaticSite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/sim/LoopbackServer.h"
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

/// A file opened for one answer, read a piece at a time as the answer goes.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() { ::close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    /// Sends up to `length` bytes from `offset` into `sink`; false when the
    /// file gives none (it shrank) or the sink takes none.
    bool send(std::uint64_t offset, std::size_t length, httplib::DataSink& sink) {
        const ssize_t got = ::pread(descriptor_, piece_.data(), std::min(length, piece_.size()),
                                    static_cast<off_t>(offset));
        return got > 0 && sink.write(piece_.data(), static_cast<std::size_t>(got));
    }

private:
    int descriptor_;
    std::vector<char> piece_ = std::vector<char>(64 * 1024);
};

/// A file of the site opened, with what its answer says of it.
struct SentFile {
    std::shared_ptr<OpenFile> file;
    std::uint64_t size = 0;
    std::string etag;
};

/// Opens `path` (a regular file) and makes its ETag from its size, its time
/// of change and the coding it is sent in.
[[nodiscard]] std::optional<SentFile> openSent(const fs::path& path, std::string_view coding) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return std::nullopt;
    auto file = std::make_shared<OpenFile>(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto changed = static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ULL +
                         static_cast<unsigned long long>(status.st_mtim.tv_nsec);
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx%s%.*s\"", static_cast<unsigned long long>(status.st_size),
                  changed, coding.empty() ? "" : "-", static_cast<int>(coding.size()), coding.data());
    return SentFile{std::move(file), static_cast<std::uint64_t>(status.st_size), etag};
}

/// Sends `length` bytes of `sent` from `first` as the response body.
void sendPart(httplib::Response& response, const SentFile& sent, std::uint64_t first, std::uint64_t length,
              const std::string& type) {
    if (length == 0) {
        // The library takes a provider of no length for one that sends until it stops.
        response.set_content("", type.c_str());
        return;
    }
    response.set_content_provider(static_cast<std::size_t>(length), type.c_str(),
                                  [file = sent.file, first](std::size_t offset, std::size_t left,
                                                            httplib::DataSink& sink) {
                                      return file->send(first + offset, left, sink);
                                  });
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

/// The file a request is sent: the precompressed copy the browser accepts,
/// with its coding, or the plain file (coding "").
struct Representation {
    fs::path path;
    std::string_view coding;
};

[[nodiscard]] Representation chooseRepresentation(const fs::path& root, const fs::path& file,
                                                  std::string_view acceptEncoding) {
    const auto brotli = precompressedCopy(root, file, ".br");
    const auto gzip = precompressedCopy(root, file, ".gz");
    switch (chooseEncoding(acceptEncoding, brotli.has_value(), gzip.has_value())) {
        case ContentEncoding::brotli: return {*brotli, "br"};
        case ContentEncoding::gzip: return {*gzip, "gzip"};
        case ContentEncoding::identity: break;
    }
    return {file, ""};
}

/// What every answer of a file says: how long it may be cached, that it
/// varies by coding, its ETag and coding, and whether it serves ranges.
void setHeaders(httplib::Response& response, const std::string& name, const SentFile& sent, std::string_view coding) {
    response.set_header("Cache-Control", isContentHashed(name) ? kForever : "no-cache");
    response.set_header("Vary", "Accept-Encoding");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("ETag", sent.etag);
    if (!coding.empty()) response.set_header("Content-Encoding", std::string(coding));
    response.set_header("Accept-Ranges", coding.empty() ? "bytes" : "none");
}

void notModified(httplib::Response& response, const std::string& type) {
    response.status = 304;
    // No body, and no Content-Length (the library would say 0, not the
    // length of what a 200 sends): a provider that sends nothing.
    response.set_content_provider(type, [](std::size_t, httplib::DataSink& sink) {
        sink.done();
        return true;
    });
}

/// The file whole (200), the one range `rangeHeader` asks (206), or 416
/// when that range starts past the end.
void sendBody(httplib::Response& response, const SentFile& sent, const std::string& rangeHeader,
              const std::string& type) {
    ByteRange range{0, sent.size};
    const RangeAsked asked = askedRange(rangeHeader, sent.size, range);
    if (asked == RangeAsked::unsatisfiable) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(sent.size));
        return;
    }
    if (asked == RangeAsked::one) {
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                 std::to_string(range.first + range.length - 1) + "/" +
                                                 std::to_string(sent.size));
    }
    sendPart(response, sent, range.first, range.length, type);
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

std::string normalisedAcceptEncoding(std::string_view acceptEncoding) {
    const auto codings = acceptedCodings(acceptEncoding);
    std::string normalised;
    for (const std::string_view name : {"br", "gzip", "identity"}) {
        // Identity keeps its q-value, 0 too, where the header gives one (a
        // coding refused is told by its name only for br and gzip).
        const double quality = qualityFor(codings, name, -1.0);
        if (name == "identity" ? quality < 0.0 : quality <= 0.0) continue;
        if (!normalised.empty()) normalised += ", ";
        normalised += name;
        if (quality < 1.0) {
            char value[16];
            std::snprintf(value, sizeof value, ";q=%.3g", quality);
            normalised += value;
        }
    }
    return normalised;
}

RangeAsked askedRange(std::string_view header, std::uint64_t size, ByteRange& range) {
    constexpr std::string_view kUnit = "bytes=";
    header = trimmed(header);
    if (header.size() <= kUnit.size() || header.substr(0, kUnit.size()) != kUnit) return RangeAsked::whole;
    const std::string_view asked = trimmed(header.substr(kUnit.size()));
    const std::size_t dash = asked.find('-');
    if (dash == std::string_view::npos || asked.find(',') != std::string_view::npos) return RangeAsked::whole;
    const auto number = [](std::string_view digits, std::uint64_t& value) {
        digits = trimmed(digits);
        const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && problem == std::errc() && end == digits.data() + digits.size();
    };
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    const std::string_view before = trimmed(asked.substr(0, dash));
    const std::string_view after = trimmed(asked.substr(dash + 1));
    if (before.empty()) {  // the last `after` bytes
        if (!number(after, last)) return RangeAsked::whole;
        if (last == 0 || size == 0) return RangeAsked::unsatisfiable;
        range = ByteRange{size - std::min(last, size), std::min(last, size)};
        return RangeAsked::one;
    }
    if (!number(before, first)) return RangeAsked::whole;
    if (after.empty()) {
        last = size == 0 ? 0 : size - 1;
    } else if (!number(after, last) || last < first) {
        return RangeAsked::whole;
    }
    if (first >= size) return RangeAsked::unsatisfiable;
    last = std::min(last, size - 1);
    range = ByteRange{first, last - first + 1};
    return RangeAsked::one;
}

bool matchesEtag(std::string_view ifNoneMatch, std::string_view etag) noexcept {
    const auto opaque = [](std::string_view tag) {
        tag = trimmed(tag);
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        return tag;
    };
    while (!ifNoneMatch.empty()) {
        const std::size_t comma = ifNoneMatch.find(',');
        const std::string_view tag = opaque(ifNoneMatch.substr(0, comma));
        if (tag == "*" || (!tag.empty() && tag == opaque(etag))) return true;
        ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
    }
    return false;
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

std::optional<std::string> mountStaticSite(LoopbackServer& /*server*/, const std::string& /*folder*/) {
    return std::string("serving files is not available in the web build");
}

#else

std::optional<std::string> mountStaticSite(LoopbackServer& server, const std::string& folder) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error)) return "cannot serve " + folder + ": no such folder";
    server.Get(R"(/.*)", [root](const httplib::Request& request, httplib::Response& response) {
        const auto file = resolveSitePath(root, request.path);
        if (!file) return notFound(response);
        const auto chosen = chooseRepresentation(root, *file, request.get_header_value("Accept-Encoding"));
        const auto sent = openSent(chosen.path, chosen.coding);
        if (!sent) return notFound(response);
        const std::string name = file->filename().string();
        const std::string type(contentTypeFor(name));
        setHeaders(response, name, *sent, chosen.coding);
        if (matchesEtag(request.get_header_value("If-None-Match"), sent->etag)) return notModified(response, type);
        // A part of a compressed copy is of no use to a browser, which
        // decodes the body from its first byte: copies are sent whole.
        const bool ranged = chosen.coding.empty() && (!request.has_header("If-Range") ||
                                                      request.get_header_value("If-Range") == sent->etag);
        sendBody(response, *sent, ranged ? request.get_header_value("Range") : std::string(), type);
    });
    return std::nullopt;
}

#endif

}  // namespace race_app
