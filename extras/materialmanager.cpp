/*
 * Turns the hexadecimal colour text of theme entries into colours on library materials. Creation
 * resolves each entry's material name to a shared material, the start applies the listed start
 * entries, and later calls by entry name take the same path: find the entry, parse its text, set
 * one property. The start colours can also be asked for from the text alone, without touching a
 * material.
 */
#include "extras/materialmanager.h"

#include <array>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/MaterialLibrary.h"

namespace extras {

// Each thread has its own, so worlds run on different threads do not share a theming behaviour.
thread_local engine::Ref<materialmanager> materialmanager::Implement;

namespace {

constexpr std::string_view kTopColor = "_TopColor";
constexpr std::string_view kBottomColor = "_BottomColor";

// One pass from left to right that does not look again at the joined result: taking "0x" out of
// "00xx12" leaves "0x12". `what` must not be empty, or the index would never advance.
std::string removeAll(std::string_view text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, what.size()) == what) {
            i += what.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

[[nodiscard]] bool isSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

[[nodiscard]] int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pair of characters as a hexadecimal number: white space may stand
// around the digits, nothing else may (no sign, no prefix).
[[nodiscard]] std::optional<int> readPair(std::string_view pair) noexcept {
    std::size_t begin = 0;
    std::size_t end = pair.size();
    while (begin < end && isSpace(pair[begin])) ++begin;
    while (end > begin && isSpace(pair[end - 1])) --end;
    // Two blanks hold no digit and are refused rather than read as zero, while " 7" is read as 7.
    if (begin == end) return std::nullopt;
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const int digit = hexDigit(pair[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

// A second behaviour leaves `Implement` alone but still resolves its own entries. Without a
// library the entries keep the materials they have, by default none.
void materialmanager::onCreate() {
    if (!Implement) Implement = this;
    engine::MaterialLibrary* library = world().service<engine::MaterialLibrary>();
    if (library == nullptr) return;
    for (Objects& theme : materials)
        if (!theme.matName.empty()) theme.mat = library->find(theme.matName);
}

// Relies on onCreate having resolved the materials: an entry without one has its texts checked but
// colours nothing.
void materialmanager::onStart() {
    for (const std::string& name : startTheme) {
        apply(name);
        applyTopColr(name);
        applyBotColr(name);
    }
}

// The member pointer picks the text that belongs to the property; an unknown property gives no
// colour. Materials are compared by library name, so this does not depend on onCreate having run.
std::optional<glm::vec4> materialmanager::startColor(std::string_view material, std::string_view property) const {
    std::string Objects::*text = property == kTopColor      ? &Objects::TopColor
                                 : property == kBottomColor ? &Objects::BottomColor
                                 : property == engine::Material::kMainColor ? &Objects::MaterialColor
                                                                            : nullptr;
    if (text == nullptr) return std::nullopt;
    std::optional<glm::vec4> color;
    // The loop goes on after a match so that a later entry overrides an earlier one. Text that
    // cannot be parsed leaves the earlier colour standing, just as setColor would leave the
    // material.
    for (const std::string& name : startTheme)
        if (const Objects* theme = entry(name); theme != nullptr && theme->matName == material)
            if (const HexColor parsed = hexToColor(theme->*text); parsed.color) color = parsed.color;
    return color;
}

// Reports the first problem found, materials before start entries. Without a library neither list
// is checked.
std::optional<engine::FieldError> materialmanager::validate() const {
    const engine::MaterialLibrary* library = world().service<engine::MaterialLibrary>();
    if (library == nullptr) return std::nullopt;
    for (const Objects& theme : materials)
        if (!theme.matName.empty() && !library->contains(theme.matName))
            return engine::FieldError{"materials", "entry \"" + theme.Name + "\": no material named \"" +
                                                       theme.matName + "\" in the material library"};
    for (const std::string& name : startTheme)
        if (entry(name) == nullptr)
            return engine::FieldError{"startTheme", "no entry named " + engine::quotedPreview(name) + " to apply at the start"};
    return std::nullopt;
}

void materialmanager::apply(const std::string& name) {
    setColor(name, &Objects::MaterialColor, engine::Material::kMainColor);
}

void materialmanager::applyTopColr(const std::string& name) { setColor(name, &Objects::TopColor, kTopColor); }

void materialmanager::applyBotColr(const std::string& name) {
    setColor(name, &Objects::BottomColor, kBottomColor);
}

// With duplicate names the first entry is found. The pointer leads into `materials`, so it must
// not be kept across a change of that vector.
const Objects* materialmanager::entry(std::string_view name) const {
    for (const Objects& theme : materials)
        if (theme.Name == name) return &theme;
    return nullptr;
}

// The colour text is read first, so that a bad text is reported even for an
// entry that has no material; a name without an entry sets nothing.
void materialmanager::setColor(std::string_view name, std::string Objects::*text, std::string_view property) {
    const Objects* theme = entry(name);
    if (theme == nullptr) return;
    const HexColor parsed = hexToColor(theme->*text);
    if (!parsed.color) {
        engine::Log::error(parsed.error);
        return;
    }
    if (theme->mat) theme->mat->setColor(property, *parsed.color);
}

// "#20304080" leaves eight characters, read as 32, 48, 64 and 128, so alpha is 128/255, about 0.5;
// "#203040" gives the same colour with alpha 1.
materialmanager::HexColor materialmanager::hexToColor(std::string_view hex) {
    const std::string digits = removeAll(removeAll(hex, "0x"), "#");
    const auto fail = [&](std::string why) {
        return HexColor{std::nullopt, "hexToColor(\"" + engine::textPreview(hex) + "\"): " + why};
    };
    if (digits.size() < 6) return fail("fewer than six hexadecimal characters");
    std::array<int, 4> bytes{0, 0, 0, 255};
    // Any other length from six up reads three pairs and ignores what follows: "2030401" gives the
    // colour of "203040".
    const std::size_t pairs = digits.size() == 8 ? 4 : 3;
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::string_view pair = std::string_view(digits).substr(2 * i, 2);
        const auto value = readPair(pair);
        if (!value) return fail("\"" + std::string(pair) + "\" is not a hexadecimal number");
        bytes[i] = *value;
    }
    const auto unit = [](int byte) { return static_cast<float>(byte) / 255.0f; };
    return HexColor{glm::vec4(unit(bytes[0]), unit(bytes[1]), unit(bytes[2]), unit(bytes[3])), {}};
}

// The high four bits give the first digit and the low four the second, so 32 is written as "20"
// and 10 keeps its leading zero as "0A".
std::string materialmanager::colorToHex(glm::u8vec4 color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 3; ++i) {
        out += kDigits[color[i] >> 4];
        out += kDigits[color[i] & 0x0F];
    }
    return out;
}

}  // namespace extras
