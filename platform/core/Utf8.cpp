/*
 * Decodes UTF-8 strictly and builds two cleaned copies of a text on top of that decoder. Both
 * copies go through one walker, which splits the input into well-formed sequences and stray bytes
 * and hands each to a callback, so they agree on what counts as ill-formed. Nothing is kept
 * between calls.
 */
#include "platform/core/Utf8.h"

#include <cstdio>

namespace engine {

namespace {

bool isContinuation(unsigned char byte) noexcept { return (byte & 0xC0u) == 0x80u; }

// `digits` is a minimum width, so larger values are not cut. The buffer holds the longest result:
// backslash, prefix, eight hex digits and the terminator make 11 bytes.
void appendHexEscape(std::string& out, char prefix, unsigned value, int digits) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "\\%c%0*X", prefix, digits, value);
    out += buffer;
}

void appendEscape(std::string& out, char32_t c) {
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (c < 0x80) {
        appendHexEscape(out, 'x', static_cast<unsigned>(c), 2);
    } else {
        appendHexEscape(out, 'u', static_cast<unsigned>(c), 4);
    }
}

/// Walks the text: `character(codePoint, bytes)` for each UTF-8 sequence and
/// `stray(byte)` for each byte that begins none.
template <class Character, class Stray>
void walkUtf8(std::string_view text, Character character, Stray stray) {
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, codePoint);
        if (length == 0) {
            stray(static_cast<unsigned char>(text.front()));
            // Drops one byte only, so decoding resumes at the very next one: E2 82 41 gives two
            // strays and then 'A', which is not swallowed by the cut sequence.
            text.remove_prefix(1);
            continue;
        }
        character(codePoint, text.substr(0, length));
        text.remove_prefix(length);
    }
}

}  // namespace

std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // The size test must come first, since `byte(1)` would otherwise read past the end of a cut
    // sequence. On a 0 return `codePoint` may hold a partial value.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    return length;
}

bool isControlCharacter(char32_t c) noexcept {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL, C1
    if (c == 0x200E || c == 0x200F) return true;             // left-to-right / right-to-left marks
    if (c >= 0x2028 && c <= 0x202E) return true;             // separators, embeddings, overrides
    if (c >= 0x2066 && c <= 0x2069) return true;             // isolates
    return c == 0xFEFF;                                      // byte order mark
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The result can outgrow the reserved size, as one stray byte turns into three.
    walkUtf8(
        text, [&](char32_t, std::string_view bytes) { out += bytes; },
        [&](unsigned char) { out += "\xEF\xBF\xBD"; });
    return out;
}

bool mayNeedEscapes(std::string_view text) noexcept {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Any byte from 0x80 up counts without being decoded, so an accented letter also gives
        // true although escaping leaves it unchanged.
        if (byte < 0x20 || byte >= 0x7F) return true;
    }
    return false;
}

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    walkUtf8(
        text,
        [&](char32_t codePoint, std::string_view bytes) {
            if (isControlCharacter(codePoint)) {
                appendEscape(out, codePoint);
            } else {
                out += bytes;
            }
        },
        [&](unsigned char byte) { appendHexEscape(out, 'x', byte, 2); });
    return out;
}

}  // namespace engine
