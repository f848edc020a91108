/*
 * Remembers a theme as the object path of the control that set it, not as colours. Each use looks
 * the path up in the current world and checks the control again, so a scene without it, or with
 * another kind of button there, is left as it is.
 */
#include "apps/web/ThemeChoice.h"

#include <array>
#include <string_view>

#include "extras/materialmanager.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"

namespace race_web {

namespace {

constexpr std::array<std::string_view, 3> kThemeOperations{"apply", "applyTopColr", "applyBotColr"};

const engine::Button* themeButtonAt(const engine::World& world, const std::string& path) {
    if (path.empty()) return nullptr;
    const engine::Object* object = world.find(path);
    const auto* button = object != nullptr ? object->getComponent<engine::Button>() : nullptr;
    return button != nullptr && ThemeChoice::isThemeControl(*button) ? button : nullptr;
}

}  // namespace

bool ThemeChoice::isThemeControl(const engine::Button& button) {
    // Without this, a button with no bindings would pass the loop below and count as a theme
    // choice.
    if (button.onClick.empty()) return false;
    for (const engine::OperationBinding& binding : button.onClick) {
        const engine::Object* target = binding.target.get();
        bool known = false;
        for (std::string_view operation : kThemeOperations) known = known || binding.operation == operation;
        // One binding with another operation or target disqualifies the whole button, since
        // restore() runs them all.
        if (!known || target == nullptr || target->getComponent<extras::materialmanager>() == nullptr) return false;
    }
    return true;
}

void ThemeChoice::clicked(const engine::Object& control) {
    const auto* button = control.getComponent<engine::Button>();
    if (button != nullptr && isThemeControl(*button)) settings_.setString(kKey, control.path());
}

void ThemeChoice::restore(engine::World& world) {
    if (const engine::Button* button = themeButtonAt(world, settings_.getString(kKey, ""))) {
        // Runs the bindings directly, not through clicked(), so the stored path is not written
        // again here.
        for (const engine::OperationBinding& binding : button->onClick) static_cast<void>(binding.invoke());
    }
}

const engine::Object* ThemeChoice::selected(const engine::World& world) const {
    const engine::Button* button = themeButtonAt(world, settings_.getString(kKey, ""));
    return button != nullptr ? &button->object() : nullptr;
}

}  // namespace race_web
