/*
 * Cleans the text a player types and keeps it within a code point limit. Both setters send their
 * text through applyPlayerTextPolicy(), and validate() runs the stored text through it again: the
 * filter leaves its own output unchanged, so a difference means the text or limit was set by
 * another route.
 */
#include "platform/ui/InputField.h"

#include <cstdint>

#include "platform/core/Utf8.h"

namespace engine {

std::string InputField::applyPlayerTextPolicy(std::string_view text, int characterLimit) {
    std::string kept;
    kept.reserve(text.size());
    int count = 0;
    while (!text.empty() && (characterLimit <= 0 || count < characterLimit)) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, codePoint);
        if (length == 0) {  // a stray byte: drop it and look again at the next
            text.remove_prefix(1);
            continue;
        }
        // Dropped characters do not use up the limit: with a limit of 2, "a", a tab and "b" give
        // "ab".
        if (!isControlCharacter(codePoint)) {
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
