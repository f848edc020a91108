/*
 * Checks JSON text against size and depth bounds, parses it without exceptions, and shortens texts
 * and values for messages. Parsing runs in up to three passes: the bracket scan, the parse and,
 * after a failed parse, a second walk that finds the error position. Previews write slightly past
 * their budget on purpose, so that the final cut notices the excess and marks it with dots. The
 * functions share no state.
 */
#include "platform/core/JsonText.h"

namespace engine {

namespace {

// Walks the text once more only to learn where and why parsing failed.
class ErrorFinder {
public:
    using json = nlohmann::json;
    // Each callback accepts what it gets and keeps nothing, because returning false would stop the
    // walk before it reaches the error.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception&) {
        message = "not valid JSON near byte " + std::to_string(position);
        // A token of 40 bytes or more is left out, which keeps the message short when a long
        // string is broken.
        if (!token.empty() && token.size() < 40) message += " (at \"" + token + "\")";
        return false;
    }
    std::string message = "not valid JSON";
};

constexpr std::size_t kPreviewBytes = 40;

/// Appends the compact JSON of `value` until `out` holds more than `limit`
/// bytes. Every level appends a bracket before going deeper, so the
/// recursion never goes deeper than the limit.
void appendPreview(const nlohmann::json& value, std::string& out, std::size_t limit) {
    using json = nlohmann::json;
    // The test is "greater than", so a cut value ends up over the limit and textPreview can tell
    // it from one that fits exactly.
    if (out.size() > limit) return;
    const auto dumpOf = [](const json& scalar) {
        // Cutting a string by bytes can split a UTF-8 sequence; the default handler would throw on
        // that, while this one writes a replacement character.
        return scalar.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // One byte over the limit is enough to force the cut, without copying a huge string.
        out += dumpOf(json(text.substr(0, limit + 1)));
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const json& item : value) {
            // Stopping here leaves the bracket open, which is harmless because the caller cuts the
            // text before that point.
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            appendPreview(item, out, limit);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            out += dumpOf(json(key.substr(0, limit + 1)));
            out += ':';
            appendPreview(item, out, limit);
        }
        out += '}';
    } else {
        out += dumpOf(value);
    }
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Length of `text` cut to at most `limit` bytes without splitting a UTF-8
/// sequence.
std::size_t characterCut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Backs up until the first dropped byte starts a character. With "aé" (3 bytes) and limit 2,
    // byte 2 is a continuation, so the cut moves to 1 and keeps "a".
    std::size_t cut = limit;
    while (cut > 0 && isContinuation(text[cut])) --cut;
    return cut;
}

}  // namespace

std::optional<std::string> jsonBoundsError(std::string_view text) {
    if (text.size() > kMaxJsonBytes)
        return "larger than " + std::to_string(kMaxJsonBytes >> 20) + " MiB";
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 512 passes; the 513th open bracket is refused.
            if (++depth > kMaxJsonDepth)
                return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels (at byte " +
                       std::to_string(i) + ")";
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Bracket kinds are not matched here, that is left to the parser; the zero test keeps
            // a stray closer from wrapping the unsigned depth.
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error) {
    if (auto bounds = jsonBoundsError(text)) {
        error = "not accepted as JSON: " + *bounds;
        return std::nullopt;
    }
    // With exceptions off, a failed parse yields a discarded value instead of throwing.
    auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_discarded()) return doc;
    ErrorFinder finder;
    nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
    error = finder.message;
    return std::nullopt;
}

std::string quotedPreview(std::string_view text) { return "\"" + textPreview(text) + "\""; }

std::string textPreview(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // Three bytes are kept for the dots: limit 60 keeps up to 57 bytes of text. The test avoids
    // unsigned wrap for tiny limits.
    const std::size_t keep = characterCut(text, limit > 3 ? limit - 3 : 0);
    return std::string(text.substr(0, keep)) + "...";
}

std::string textEndPreview(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // Moves forward to a character start, so the result only gets shorter. "world/level" with
    // limit 8 starts at 11 - 5 = 6 and gives "...level".
    std::size_t start = text.size() - (limit > 3 ? limit - 3 : 0);
    while (start < text.size() && isContinuation(text[start])) ++start;
    return "..." + std::string(text.substr(start));
}

std::size_t jsonTextBytes(const nlohmann::json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().size() + 2;
    if (value.is_array()) {
        std::size_t bytes = 2;
        // The extra byte stands for a comma: [1,"ab"] counts 2 + 9 + 5 = 16.
        for (const auto& item : value) bytes += jsonTextBytes(item) + 1;
        return bytes;
    }
    if (value.is_object()) {
        std::size_t bytes = 2;
        // The 4 covers the key's two quotes, the colon and a comma.
        for (const auto& [key, item] : value.items()) bytes += key.size() + 4 + jsonTextBytes(item);
        return bytes;
    }
    return 8;
}

std::string jsonPreview(const nlohmann::json& value) {
    std::string text;
    appendPreview(value, text, kPreviewBytes);
    return textPreview(text, kPreviewBytes);
}

}  // namespace engine
