#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Widget.h"

namespace engine {

class TypeRegistry;

/// A text box the player types into (the display name). What players type
/// is outside input: every text set goes through the player-text policy.
///
/// Policy: invalid UTF-8 bytes are dropped; control characters are dropped
/// (C0, DEL, C1, the line and paragraph separators, and the bidirectional
/// marks, embeddings, overrides and isolates that could reorder a name on
/// screen); the rest is cut to `characterLimit` code points (0: no limit).
/// Joiners stay, so emoji sequences survive, though a cut may split one.
class InputField final : public Widget {
public:
    static constexpr int kDefaultCharacterLimit = 16;

    /// Shown while the text is empty; authored, not typed.
    std::string placeholder;

    /// Sets the text through the player-text policy.
    void setText(std::string_view text);
    [[nodiscard]] const std::string& getText() const noexcept { return text_; }
    [[nodiscard]] int characterLimit() const noexcept { return characterLimit_; }
    /// A negative limit is taken as 0 (no limit); the text is cut again.
    void setCharacterLimit(int limit);

    /// The policy itself, for other places that take player text.
    [[nodiscard]] static std::string applyPlayerTextPolicy(std::string_view text, int characterLimit);

    [[nodiscard]] std::optional<FieldError> validate() const override;

private:
    friend void registerUiTypes(TypeRegistry& registry);

    std::string text_;
    int characterLimit_ = kDefaultCharacterLimit;
};

}  // namespace engine
