#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include "extras/Objects.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "race/ThemeColors.h"

namespace extras {

/// Recolours materials by theme entry name, from hexadecimal colour text.
/// Controls and events of the scene call `apply`, `applyTopColr` and
/// `applyBotColr` with an entry's name; a colour set on a material shows on
/// every object drawn with it.
class materialmanager final : public engine::Component, public race::ThemeColors {
public:
    /// The outcome of reading colour text: the colour, or why there is none.
    struct HexColor {
        std::optional<glm::vec4> color;
        std::string error;  ///< set when `color` is empty
    };

    /// The scene's theming behaviour: the first one created while none lives.
    static thread_local engine::Ref<materialmanager> Implement;

    std::vector<Objects> materials;  ///< the theme entries, looked up in order
    // Authored with the scenes but read by no operation; kept so their data loads.
    glm::vec4 test{0.0f};
    std::string tl;
    bool ChangeColors = false;
    /// Entries applied whole (main, top and bottom colour) when the scene
    /// starts, in order: a level's own look. The material library outlives a
    /// scene, so without them a level would keep the colours of the last one.
    std::vector<std::string> startTheme;

    void onCreate() override;
    void onStart() override;
    [[nodiscard]] std::optional<engine::FieldError> validate() const override;

    /// Sets the main colour of the entry's material to its `MaterialColor`.
    void apply(const std::string& name);
    /// Sets "_TopColor" of the entry's material to its `TopColor`.
    void applyTopColr(const std::string& name);
    /// Sets "_BottomColor" of the entry's material to its `BottomColor`.
    void applyBotColr(const std::string& name);

    /// The colour the `startTheme` entries give a material's property (the
    /// last entry that names the material wins, as they are applied in order).
    [[nodiscard]] std::optional<glm::vec4> startColor(std::string_view material,
                                                      std::string_view property) const override;

    /// Reads "RRGGBB" or "RRGGBBAA" in hexadecimal after taking out every
    /// "0x" and then every "#"; alpha is 1 unless exactly 8 characters remain.
    [[nodiscard]] static HexColor hexToColor(std::string_view hex);
    /// "RRGGBB" in upper-case hexadecimal; alpha is not written.
    [[nodiscard]] static std::string colorToHex(glm::u8vec4 color);

private:
    [[nodiscard]] const Objects* entry(std::string_view name) const;
    void setColor(std::string_view name, std::string Objects::*text, std::string_view property);
};

}  // namespace extras
