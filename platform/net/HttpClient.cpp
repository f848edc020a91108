/*
 * Checks by its text alone whether an address can be requested, and picks the client at compile
 * time: the emscripten one in the web build, the libcurl one elsewhere.
 */
#include "platform/net/HttpClient.h"

#include <cctype>

#if defined(__EMSCRIPTEN__)
#include "platform/net/WebHttpClient.h"
#else
#include "platform/net/CurlHttpClient.h"
#endif

namespace engine {

namespace {

[[nodiscard]] bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool HttpClient::isSupportedUrl(std::string_view url) noexcept {
    std::size_t hostStart = 0;
    if (startsWithNoCase(url, "http://")) {
        hostStart = 7;
    } else if (startsWithNoCase(url, "https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would
        // count as below 0x20.
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string_view authority = url.substr(hostStart, hostEnd == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : hostEnd - hostStart);
    // "user@" before the host is not part of it.
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

std::unique_ptr<HttpClient> makeHttpClient(const HttpSettings& settings) {
#if defined(__EMSCRIPTEN__)
    return std::make_unique<WebHttpClient>(settings);
#else
    return std::make_unique<CurlHttpClient>(settings);
#endif
}

}  // namespace engine
