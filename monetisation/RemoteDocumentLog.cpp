#include "monetisation/RemoteDocumentLog.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/core/Utf8.h"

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

/// What a body that is not JSON is, as far as can be told without quoting it.
std::string_view kindOf(std::string_view body) {
    const std::size_t first = skipSpace(body, 0);
    if (first < body.size() && body[first] == '<') return "markup";
    std::string_view rest = body;
    while (!rest.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = engine::decodeUtf8(rest, codePoint);
        const bool whiteSpace = codePoint < 0x80 && isSpace(static_cast<char>(codePoint));
        if (length == 0 || (engine::isControlCharacter(codePoint) && !whiteSpace))
            return "binary data";
        rest.remove_prefix(length);
    }
    return "text";
}

}  // namespace

std::string remoteDocumentLogText(std::string_view body) {
    if (body.empty()) return {};
    // Bytes that are not UTF-8 are the only flaw forgiven: the masking walks
    // member names, and only a JSON text is sure to have them where it looks.
    std::string text = engine::validUtf8(body);
    if (nlohmann::json::accept(text)) return maskMembers(text);
    return "(not JSON: " + std::to_string(body.size()) + " bytes of " + std::string(kindOf(body)) + ")";
}

}  // namespace monetisation
