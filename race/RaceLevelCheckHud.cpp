// The HUD layout check of a race level: the page lays the HUD out by its own
// rules (race/HudLayout.h), so the check runs those rules on what the level's
// HUD shows, at each screen the page is made for, and reports what still
// collides there. Authored offsets and sizes of what the rules place play no
// part: moving them changes nothing a player sees.
//
// What shows at the same time: one panel of the canvasmanager (the menu, the
// name panel, the win or the fail panel) with the level and name labels, or
// the race HUD with its meters, the level label and the eliminated runner.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/ui/InputField.h"
#include "race/HudLayout.h"
#include "race/RaceLevelCheckParts.h"
#include "race/canvasmanager.h"

namespace race {

namespace {

using Role = HudLayoutInput::Role;

// Texts set while playing: the rules shrink a text to its row, so a sample
// of each moves nothing but its font.
constexpr const char* kSampleLevel = "Race 12";
constexpr const char* kSampleEliminated = "Axel";

std::string describe(const HudRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f) size %.0f x %.0f", r.x, r.y, r.width, r.height);
    return text;
}

std::string describe(const HudScreen& screen) {
    char text[64];
    std::snprintf(text, sizeof text, " (%.0f x %.0f)", screen.viewport.x, screen.viewport.y);
    return screen.name + std::string(text);
}

bool overlap(const HudRect& a, const HudRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool outside(const HudRect& r, glm::vec2 viewport) {
    constexpr float kSlack = 0.5f;  // of rounding
    return r.x < -kSlack || r.y < -kSlack || r.x + r.width > viewport.x + kSlack ||
           r.y + r.height > viewport.y + kSlack;
}

/// One thing the HUD shows at once, laid out for every screen.
class HudState {
public:
    HudState(LevelCheckContext& level, const engine::Object* group) : level_(level), group_(group) {}

    void text(const engine::Object* object, Role role, std::string sample) {
        if (object == nullptr) return;
        input_.stack.push_back({key(*object), role, std::move(sample), 0});
    }
    void panel(const engine::Object& panel) {
        addPanelItems(panel, input_, [this](const engine::Object& o) { return key(o); },
                      [](const engine::Object& o) { return o.activeSelf(); });
    }
    void meters(const engine::Object& meters) {
        for (const engine::Object* meter : meters.children()) input_.meters.push_back(key(*meter));
        if (!input_.meters.empty()) input_.playerMeter = input_.meters.front();
    }

    /// The first collision at each screen, as a fault on the object that met it.
    void check() {
        for (const HudScreen& screen : kHudScreens) {
            input_.viewport = screen.viewport;
            const HudLayoutResult out = layoutHud(input_);
            if (auto fault = collision(out, screen.viewport)) level_.fault(fault->first, describe(screen) + ": " + fault->second);
        }
    }

private:
    int key(const engine::Object& object) {
        keyed_.push_back(&object);
        return static_cast<int>(keyed_.size() - 1);
    }

    std::optional<std::pair<const engine::Object*, std::string>> collision(const HudLayoutResult& out,
                                                                          glm::vec2 viewport) const {
        const std::string advice = " when " + std::string(group_ != nullptr ? "\"" + group_->path() + "\"" : "the HUD") +
                                   " shows (" + std::to_string(input_.buttons.size()) + " controls, " +
                                   std::to_string(input_.stack.size()) +
                                   " texts and fields); the page lays the HUD out itself, so show fewer at once";
        for (std::size_t i = 0; i < out.items.size(); ++i) {
            const auto& [k, a] = out.items[i];
            if (!a.visible) continue;
            const engine::Object* object = keyed_[static_cast<std::size_t>(k)];
            if (outside(a.rect, viewport))
                return std::pair{object, "HUD item at " + describe(a.rect) + " runs off the screen" + advice};
            if (overlap(a.rect, out.corner))
                return std::pair{object, "HUD item at " + describe(a.rect) + " covers the page's corner control" + advice};
            for (std::size_t j = i + 1; j < out.items.size(); ++j) {
                const auto& [other, b] = out.items[j];
                if (!b.visible || !overlap(a.rect, b.rect)) continue;
                return std::pair{object, "HUD item at " + describe(a.rect) + " overlaps \"" +
                                             keyed_[static_cast<std::size_t>(other)]->path() + "\" at " +
                                             describe(b.rect) + advice};
            }
        }
        return std::nullopt;
    }

    LevelCheckContext& level_;
    const engine::Object* group_;
    HudLayoutInput input_;
    std::vector<const engine::Object*> keyed_;
};

const engine::Object* objectOf(const engine::Ref<engine::Text>& text) { return text ? &text->object() : nullptr; }

std::string sampleName(const canvasmanager& hud) {
    // A typed name may fill the field.
    const int limit = hud.nameChange ? hud.nameChange->characterLimit() : 0;
    return std::string(static_cast<std::size_t>(limit > 0 ? limit : 12), 'M');
}

void checkHud(LevelCheckContext& level, const canvasmanager& hud) {
    for (const auto* panel : {&hud.menuPanel, &hud.namePanel, &hud.winPanel, &hud.failPanel}) {
        if (!*panel) continue;
        HudState state(level, panel->get());
        state.text(objectOf(hud.levelText), Role::Level, kSampleLevel);
        state.text(objectOf(hud.nameText), Role::Name, sampleName(hud));
        state.panel(**panel);
        if (panel == &hud.failPanel) state.text(objectOf(hud.eliminatedText), Role::Eliminated, kSampleEliminated);
        state.check();
    }
    if (hud.uIPanel && hud.distanceMeter) {
        HudState race(level, hud.uIPanel.get());
        race.text(objectOf(hud.levelText), Role::Level, kSampleLevel);
        race.text(objectOf(hud.nameText), Role::Name, sampleName(hud));
        race.text(objectOf(hud.eliminatedText), Role::Eliminated, kSampleEliminated);
        race.meters(*hud.distanceMeter);
        race.check();
    }
}

}  // namespace

void checkHudLayout(LevelCheckContext& level) {
    for (const auto& o : level.scene().objects)
        if (const auto* hud = o->getComponent<canvasmanager>()) checkHud(level, *hud);
}

}  // namespace race
