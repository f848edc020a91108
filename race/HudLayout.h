#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Object;
}

namespace race {

/// A rectangle in CSS pixels, relative to the parent element's top left.
struct HudRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const HudRect&, const HudRect&) = default;
};

/// The screen's edges that notches and system bars cover, in CSS pixels.
struct SafeInsets {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
};

/// What the HUD shows, by role, for HudLayout to place. Items are identified
/// by the caller's keys.
struct HudLayoutInput {
    enum class Role { Level, Name, Title, Eliminated, Field };
    struct StackItem {
        int key = 0;
        Role role = Role::Title;
        std::string text;  ///< for its lines and length; a field uses its limit
        int characters = 0;  ///< a field's character limit (0: text length)
    };
    struct ButtonItem {
        int key = 0;
        std::string text;
    };

    glm::vec2 viewport{390.0f, 844.0f};
    SafeInsets insets;
    /// Texts and fields stacked from the top: the level label and the name
    /// first, then a panel's titles and fields, then the eliminated runner.
    std::vector<StackItem> stack;
    /// A panel's controls, in their authored order.
    std::vector<ButtonItem> buttons;
    /// The race HUD's meters in ranking order, by key; empty when it is hidden.
    std::vector<int> meters;
    int playerMeter = -1;  ///< key of the player's meter, -1: none
    /// Lines of the round's results card (0: no card) and its longest line.
    int resultLines = 0;
    int resultCharacters = 0;
    /// During a race: where the course ahead is drawn, which the ranking keeps clear of.
    std::vector<HudRect> keepClear;
    /// The ranking's place in the last frame (HudLayoutResult::meterPlace), kept while it stays clear.
    int meterPlace = 0;
};

/// Where one item goes: a rectangle of the viewport and its font.
struct HudPlacement {
    HudRect rect;  ///< CSS pixels from the viewport's top left
    float fontPixels = 16.0f;
    bool visible = true;  ///< false: a meter row that does not fit
};

struct HudLayoutResult {
    std::vector<std::pair<int, HudPlacement>> items;
    HudRect meterBlock;  ///< around the meter rows
    HudRect results;     ///< the results card (empty without one)
    HudRect corner;      ///< the page's own control (mute, pause): top right
    HudRect hint;        ///< a hint for the player: low in the middle
    /// Where a race's ranking went: 0 its usual place, 1 top right, 2 bottom left, 3 bottom right.
    int meterPlace = 0;
    float resultsFont = 16.0f;
    float hintFont = 16.0f;
    [[nodiscard]] const HudPlacement* find(int key) const;
};

/// Lays the HUD out by rules rather than by authored offsets, so that
/// nothing collides at any size or orientation:
/// - everything keeps inside the safe area, with a margin;
/// - texts stack from the top, each in a row of its own, shrunk to fit the
///   width; the controls gather in a grid at the bottom, at least
///   kMinControl pixels each way, in as many columns as keep them clear of
///   the stack; the middle of the screen, where the player's runner stands,
///   stays free; the top right corner is kept for the page's own control
///   and the bottom for a hint;
/// - in landscape (width at least kLandscapeRatio × height) the texts take a
///   column on the left and the meters and controls a column on the right;
/// - meter rows never get smaller than kMinMeterRow: when not all fit, the
///   leading rows show and the player's row takes the last place;
/// - during a race in portrait the course ahead fills the screen's middle
///   up to about a quarter from the top: the level label takes one short
///   row (the name is hidden: the player's meter carries it), and the ranking shows the leaders and the player only
///   (kCompactRows rows) in a narrow block (kCompactWidth of the width) at
///   the left edge under it; in landscape the ranking keeps its side column
///   and as few rows. Where the course ahead is drawn there (a bend, a
///   climb), the ranking moves to another corner of the screen.
HudLayoutResult layoutHud(const HudLayoutInput& input);

/// Puts what a panel of the HUD shows into the layout's input, in the
/// panel's order: a child with a Button as a control, one with an
/// InputField as a field of the stack, one with a Text (not empty) as a
/// title; children that `shows` turns down are left out. `key` gives each
/// object the caller's key.
void addPanelItems(const engine::Object& panel, HudLayoutInput& input,
                   const std::function<int(const engine::Object&)>& key,
                   const std::function<bool(const engine::Object&)>& shows);

/// A screen the page is laid out for.
struct HudScreen {
    const char* name;
    glm::vec2 viewport;
};
/// The screens the HUD must fit: a phone held upright and sideways, and a desktop window.
inline constexpr HudScreen kHudScreens[] = {
    {"phone portrait", {390.0f, 844.0f}},
    {"phone landscape", {844.0f, 390.0f}},
    {"desktop", {1280.0f, 800.0f}},
};

inline constexpr float kMinControl = 48.0f;
inline constexpr float kMinMeterRow = 20.0f;
inline constexpr float kMinFont = 13.0f;
inline constexpr float kLandscapeRatio = 1.3f;
inline constexpr std::size_t kCompactRows = 3;
inline constexpr float kCompactWidth = 0.4f;
/// The font of a text field, as the page's style sheet sets it.
inline constexpr float kFieldFont = 16.0f;

}  // namespace race
