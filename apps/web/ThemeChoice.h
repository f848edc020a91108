#pragma once

#include <string>

namespace engine {
class Button;
class Object;
class SettingsStore;
class World;
}  // namespace engine

namespace race_web {

/// The player's theme: a menu control whose clicks only recolour materials
/// (the theming behaviour's operations) is a theme choice. The page keeps
/// the last one chosen (its object path) in the settings store, chooses it
/// again in every scene that has it, and shows it as selected.
class ThemeChoice {
public:
    static constexpr const char* kKey = "ThemeChoice";

    explicit ThemeChoice(engine::SettingsStore& settings) : settings_(settings) {}

    /// A control was clicked: kept when it is a theme choice.
    void clicked(const engine::Object& control);
    /// A scene came up: its control of the kept choice, if any, is clicked again.
    void restore(engine::World& world);
    /// The control of the kept choice in this scene, or null.
    [[nodiscard]] const engine::Object* selected(const engine::World& world) const;

    [[nodiscard]] static bool isThemeControl(const engine::Button& button);

private:
    engine::SettingsStore& settings_;
};

}  // namespace race_web
