#include "platform/ui/InputField.h"

#include <cstdint>

namespace engine {

namespace {

bool isContinuation(unsigned char byte) noexcept { return (byte & 0xC0u) == 0x80u; }

/// Length of the well-formed UTF-8 sequence at the start of text (its code
/// point in codePoint), or 0 when the first byte does not begin one:
/// overlong forms, surrogates, values past U+10FFFF and cut sequences are
/// all ill-formed.
std::size_t decodeOne(std::string_view text, char32_t& codePoint) noexcept {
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
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    return length;
}

bool isControl(char32_t c) noexcept {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // C0, DEL, C1
    if (c == 0x200E || c == 0x200F) return true;             // left-to-right / right-to-left marks
    if (c >= 0x2028 && c <= 0x202E) return true;             // separators, embeddings, overrides
    if (c >= 0x2066 && c <= 0x2069) return true;             // isolates
    return c == 0xFEFF;                                      // byte order mark
}

}  // namespace

std::string InputField::applyPlayerTextPolicy(std::string_view text, int characterLimit) {
    std::string kept;
    kept.reserve(text.size());
    int count = 0;
    while (!text.empty() && (characterLimit <= 0 || count < characterLimit)) {
        char32_t codePoint = 0;
        const std::size_t length = decodeOne(text, codePoint);
        if (length == 0) {  // a stray byte: drop it and look again at the next
            text.remove_prefix(1);
            continue;
        }
        if (!isControl(codePoint)) {
            kept.append(text.substr(0, length));
            ++count;
        }
        text.remove_prefix(length);
    }
    return kept;
}

void InputField::setText(std::string_view text) { text_ = applyPlayerTextPolicy(text, characterLimit_); }

void InputField::setCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    text_ = applyPlayerTextPolicy(text_, characterLimit_);
}

std::optional<FieldError> InputField::validate() const {
    if (auto error = Widget::validate()) return error;
    if (characterLimit_ < 0) return FieldError{"characterLimit", "must be 0 (no limit) or more"};
    if (applyPlayerTextPolicy(text_, characterLimit_) != text_)
        return FieldError{"text",
                          "holds control characters, invalid UTF-8 or more than characterLimit characters"};
    return std::nullopt;
}

}  // namespace engine
