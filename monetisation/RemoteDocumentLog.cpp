#include "monetisation/RemoteDocumentLog.h"

#include <array>

#include <nlohmann/json.hpp>

namespace monetisation {

namespace {

constexpr std::array<std::string_view, 5> kMaskedMembers = {
    "SingularAPIKey", "SingularSecretKey", "TenjinId", "AdjustId", "KochavaId"};
constexpr std::string_view kMask = "\"***\"";

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t i) noexcept {
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
}

/// Index after the string token that starts with the quote at `i` (the end
/// of the text when it is not closed).
std::size_t stringEnd(std::string_view text, std::size_t i) noexcept {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

/// Index after the JSON value that starts at `i`; nested values are walked
/// with a depth count, not recursion, so no body can exhaust the stack.
std::size_t valueEnd(std::string_view text, std::size_t i) noexcept {
    if (i >= text.size()) return i;
    if (text[i] == '"') return stringEnd(text, i);
    if (text[i] == '{' || text[i] == '[') {
        std::size_t depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = stringEnd(text, i);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return i;
    }
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    return i;
}

/// Whether a member name token (quotes included) names a masked member;
/// escapes are decoded as the JSON parser would.
bool isMaskedName(std::string_view token) {
    std::string name;
    if (token.find('\\') == std::string_view::npos) {
        if (token.size() < 2 || token.back() != '"') return false;
        name = std::string(token.substr(1, token.size() - 2));
    } else {
        const auto decoded = nlohmann::json::parse(token.begin(), token.end(), nullptr, false);
        if (!decoded.is_string()) return false;
        name = decoded.get<std::string>();
    }
    for (std::string_view masked : kMaskedMembers)
        if (name == masked) return true;
    return false;
}

std::string maskMembers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const std::size_t end = stringEnd(text, i);
        const std::string_view token = text.substr(i, end - i);
        out += token;
        i = end;
        // A string followed by a colon is a member name.
        const std::size_t colon = skipSpace(text, i);
        if (colon >= text.size() || text[colon] != ':' || !isMaskedName(token)) continue;
        const std::size_t valueStart = skipSpace(text, colon + 1);
        out += text.substr(i, valueStart - i);
        const std::size_t valueStop = valueEnd(text, valueStart);
        if (valueStop > valueStart) out += kMask;
        i = valueStop;
    }
    return out;
}

/// Length of the UTF-8 sequence at `i`, or 0 when it is not one (overlong
/// forms, surrogates and code points past U+10FFFF included).
std::size_t utf8Length(std::string_view text, std::size_t i) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out += text.substr(i, length);
            i += length;
        }
    }
    return out;
}

std::string remoteDocumentLogText(std::string_view body) { return validUtf8(maskMembers(body)); }

}  // namespace monetisation
