#include "apps/sim/StaticSite.h"

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#if !defined(__EMSCRIPTEN__)
#include <httplib.h>
#endif

namespace race_app {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kContentTypes{{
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
    if (requestPath.back() == '/' || relative.empty()) relative /= "index.html";
    return relative;
}

#if !defined(__EMSCRIPTEN__)

[[nodiscard]] std::optional<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

void notFound(httplib::Response& response) {
    response.status = 404;
    response.set_content("not found\n", "text/plain; charset=utf-8");
}

#endif

}  // namespace

std::string_view contentTypeFor(std::string_view fileName) noexcept {
    for (const auto& [extension, type] : kContentTypes)
        if (endsWithNoCase(fileName, extension)) return type;
    return "application/octet-stream";
}

std::optional<fs::path> resolveSitePath(const fs::path& root, std::string_view requestPath) {
    const auto relative = relativePart(requestPath);
    if (!relative) return std::nullopt;
    std::error_code error;
    fs::path file = fs::canonical(root / *relative, error);
    if (error) return std::nullopt;
    if (fs::is_directory(file, error)) {
        file = fs::canonical(file / "index.html", error);
        if (error) return std::nullopt;
    }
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
        const auto bytes = file ? readWhole(*file) : std::nullopt;
        if (!bytes) return notFound(response);
        response.set_header("Cache-Control", "no-cache");
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_content(*bytes, std::string(contentTypeFor(file->filename().string())).c_str());
    });
    return std::nullopt;
}

#endif

}  // namespace race_app
