// The HUD layout checks of a race level, on the widgets' rectangles in the
// canvas's reference pixels (as a front end lays them out before scaling).
//
// What shows at the same time: the canvas's direct children are its panels
// and overlays, shown and hidden whole by the HUD; the widgets under one of
// them show together. A widget that is itself a direct child of the canvas
// is an overlay: while it is active it shows over every panel.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "race/RaceLevelCheckParts.h"

namespace race {

namespace {

struct Placed {
    const engine::Object* object;
    const engine::Object* group;  // the canvas child it shows with
    engine::UiRect rect;
};

bool overlap(const engine::UiRect& a, const engine::UiRect& b) {
    const glm::vec2 aMax = a.min + a.size, bMax = b.min + b.size;
    return a.min.x < bMax.x && b.min.x < aMax.x && a.min.y < bMax.y && b.min.y < aMax.y;
}

bool shownTogether(const Placed& a, const Placed& b) {
    if (a.group == b.group) return true;
    const bool aOverlay = a.group == a.object && a.object->activeSelf();
    const bool bOverlay = b.group == b.object && b.object->activeSelf();
    return aOverlay || bOverlay;
}

/// Where a label's line of text shows: the rectangle's width (the text is
/// set while playing, a typed name may fill it) and one line's height at the
/// label's vertical alignment.
engine::UiRect lineOf(const engine::Text& label) {
    constexpr float kLineHeight = 1.2f;  // of the font size, as a browser sets a line
    engine::UiRect r = label.rect();
    const float line = std::min(r.size.y, kLineHeight * label.fontSize);
    using A = engine::TextAlignment;
    const A a = label.alignment;
    const float room = r.size.y - line;
    if (a == A::Left || a == A::Center || a == A::Right) r.min.y += room / 2;
    if (a == A::BottomLeft || a == A::Bottom || a == A::BottomRight) r.min.y += room;
    r.size.y = line;
    return r;
}

std::string describe(const engine::UiRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g) size %g x %g", r.min.x, r.min.y, r.size.x, r.size.y);
    return text;
}

class HudLayout {
public:
    explicit HudLayout(LevelCheckContext& level) : level_(level) {}

    void run() {
        for (const auto& o : level_.scene().objects)
            if (o->getComponent<engine::Canvas>() != nullptr) collect(*o);
        checkControls();
        checkLabels();
    }

private:
    void collect(const engine::Object& canvas) {
        std::vector<std::pair<const engine::Object*, const engine::Object*>> stack;  // object, group
        for (auto child = canvas.children().rbegin(); child != canvas.children().rend(); ++child)
            stack.emplace_back(*child, *child);
        while (!stack.empty()) {
            const auto [o, group] = stack.back();
            stack.pop_back();
            for (auto child = o->children().rbegin(); child != o->children().rend(); ++child)
                stack.emplace_back(*child, group);
            const bool control =
                o->getComponent<engine::Button>() != nullptr || o->getComponent<engine::InputField>() != nullptr;
            if (control) {
                const engine::Widget* w = o->getComponent<engine::Button>();
                if (w == nullptr) w = o->getComponent<engine::InputField>();
                controls_.push_back({o, group, w->rect()});
            } else if (const auto* meter = o->getComponent<engine::Slider>()) {
                meters_.push_back({o, group, meter->rect()});
            } else if (const auto* label = o->getComponent<engine::Text>()) {
                labels_.push_back({o, group, lineOf(*label)});
            }
        }
    }

    void checkControls() {
        for (std::size_t i = 0; i < controls_.size(); ++i)
            for (std::size_t j = i + 1; j < controls_.size(); ++j) {
                const Placed& a = controls_[i];
                const Placed& b = controls_[j];
                if (!shownTogether(a, b) || !overlap(a.rect, b.rect)) continue;
                level_.fault(a.object, "HUD control at " + describe(a.rect) + " overlaps \"" + b.object->path() +
                                           "\" at " + describe(b.rect) +
                                           ", which shows at the same time, so one of them cannot be pressed; "
                                           "move one of them (its anchor, offset or size)");
            }
    }

    void checkLabels() {
        for (const Placed& label : labels_)
            for (const Placed& meter : meters_) {
                if (!shownTogether(label, meter) || !overlap(label.rect, meter.rect)) continue;
                level_.fault(label.object, "label, its line of text at " + describe(label.rect) + "," + " covers the progress meter \"" +
                                               meter.object->path() + "\" at " + describe(meter.rect) +
                                               "; move the label (its anchor, offset or size)");
                break;
            }
    }

    LevelCheckContext& level_;
    std::vector<Placed> controls_;
    std::vector<Placed> labels_;
    std::vector<Placed> meters_;
};

}  // namespace

void checkHudLayout(LevelCheckContext& level) { HudLayout(level).run(); }

}  // namespace race
