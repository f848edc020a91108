#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "apps/web/HudSink.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiRect.h"

namespace engine {
class Canvas;
class Object;
class World;
}  // namespace engine

namespace race_web {

/// The order the race HUD shows its progress meters in: meter objects from
/// the leader down, and the player's own meter. Each meter keeps its
/// authored look but takes the place of the meter authored at its rank.
struct MeterRanking {
    std::vector<engine::Object*> order;
    const engine::Object* highlighted = nullptr;
};

/// The HUD's objects by what they are to the player, for the layout by
/// rules (HudLayout). Objects not named here keep their authored places.
struct HudRoles {
    const engine::Object* level = nullptr;
    const engine::Object* levelShadow = nullptr;
    const engine::Object* name = nullptr;
    const engine::Object* eliminated = nullptr;
    const engine::Object* eliminatedShadow = nullptr;
    const engine::Object* raceHud = nullptr;  ///< the race HUD panel
    const engine::Object* meters = nullptr;   ///< the parent of the meters
    /// Panels whose texts stack at the top and whose controls gather below.
    std::vector<const engine::Object*> panels;
    /// Shown in place of the eliminated text's bare name, when set.
    std::string eliminatedLabel;
    /// Shown in place of the level label's text ("Race 3 · Round 2 of 2"), when set.
    std::string levelLabel;
    /// The player's display name, on the player's meter (empty: the runner's name).
    std::string playerName;
    /// A control shown as chosen (the player's theme), or null.
    const engine::Object* selected = nullptr;
    /// Where the course ahead is drawn during a race (CourseView), kept clear by the ranking.
    std::vector<HudRect> keepClear;
    /// A control of the page's own placed first among the panel's controls
    /// (its label; empty: none). Its place: HudView::extraControl().
    std::string extraControl;
    int resultLines = 0;  ///< lines of the page's results card
    int resultCharacters = 0;  ///< its longest line
    SafeInsets insets;
};

/// Mirrors the world's HUD widgets onto a HudSink, sending only what changed.
///
/// Every object below a Canvas becomes an element (hidden ones too, so that
/// panels switch without rebuilding); its first widget places it. The
/// canvas's reference rectangle is fitted into the viewport (the smaller of
/// the two scales) and stretched to fill it, so anchors at the edges keep to
/// the screen's edges in portrait and landscape alike. Buttons and text
/// fields are at least kMinControlPixels in each direction.
class HudView {
public:
    static constexpr float kMinControlPixels = 48.0f;
    static constexpr float kMinFontPixels = 11.0f;

    explicit HudView(HudSink& sink) : sink_(sink) {}

    /// Brings the sink up to date with the world, for a viewport of CSS pixels.
    /// With roles, the objects they name are laid out by HudLayout; shadow
    /// texts are hidden (the page draws a plate behind every text instead).
    void sync(engine::World& world, glm::vec2 viewport, const MeterRanking& ranking = {},
              const HudRoles* roles = nullptr);
    /// The rule layout of the last sync (empty without roles).
    [[nodiscard]] const HudLayoutResult& layout() const noexcept { return layout_; }
    /// Where the roles' extra control goes (empty without one).
    [[nodiscard]] HudRect extraControl() const noexcept { return extraControl_; }

    /// A click on an element: clicks its Button (taken or not, as Button::click says).
    bool click(int id);
    /// The widget object of an element, or null when gone.
    [[nodiscard]] engine::Object* objectOf(int id) const;
    /// The object path of an element's widget ("Canvas/MenuPanel/StartButton"), "" when gone.
    [[nodiscard]] std::string pathOf(int id) const;
    /// Text typed into an element's field: set through the field's player-text
    /// policy; the field shows the policy's result at the next sync.
    void typed(int id, std::string_view text);

    /// CSS pixels per reference pixel of the last synced canvas.
    [[nodiscard]] float scale() const noexcept { return scale_; }
    [[nodiscard]] std::size_t elementCount() const noexcept { return records_.size(); }

private:
    struct Record {
        engine::Ref<engine::Object> object;
        HudNode shown;
        bool seen = false;
    };
    struct Place {
        int id = 0;
        engine::UiRect rect;  ///< reference pixels, in the canvas's stretched rectangle
        glm::vec2 screen{0.0f};  ///< the element's top left, CSS pixels from the viewport's
    };

    void planLayout(glm::vec2 viewport, const MeterRanking& ranking, const HudRoles& roles);
    void syncCanvas(engine::Canvas& canvas, glm::vec2 viewport, int order, const MeterRanking& ranking);
    void syncObject(engine::Object& object, const Place& parent, int order, const MeterRanking& ranking);
    [[nodiscard]] HudNode describe(engine::Object& object, const Place& parent, int order,
                                   const engine::UiRect& rect) const;
    [[nodiscard]] engine::UiRect placeOf(engine::Object& object, const engine::UiRect& parent,
                                         const MeterRanking& ranking) const;
    int show(engine::Object& object, HudNode node);
    void prune();

    HudSink& sink_;
    std::unordered_map<int, Record> records_;
    std::unordered_map<const engine::Object*, int> ids_;
    int nextId_ = 1;
    float scale_ = 1.0f;
    HudLayoutResult layout_;
    HudRect extraControl_;
    std::unordered_map<const engine::Object*, HudPlacement> placements_;
    std::unordered_map<const engine::Object*, std::string> labels_;  ///< texts shown instead
    std::string playerName_;  ///< on the highlighted meter
    const engine::Object* selected_ = nullptr;  ///< a control shown as chosen
    int meterPlace_ = 0;  ///< the ranking's corner in the last layout
};

/// The changes between what a sink was last told and a node's new state.
[[nodiscard]] unsigned hudChanges(const HudNode& before, const HudNode& after) noexcept;

}  // namespace race_web
