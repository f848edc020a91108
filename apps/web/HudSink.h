#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/ui/Text.h"
#include "race/HudLayout.h"

namespace race_web {

/// What a HUD element is on the page.
enum class HudKind { Box, Button, Input, Slider };

// The layout rules live with the game (the level check runs them too).
using race::HudLayoutInput;
using race::HudLayoutResult;
using race::HudPlacement;
using race::HudRect;
using race::SafeInsets;
using race::layoutHud;

/// Everything one HUD element shows; HudView fills it from a widget object
/// and its components.
struct HudNode {
    HudKind kind = HudKind::Box;
    int parent = 0;  ///< element id; 0 is the page's HUD layer
    std::string path;  ///< the object's path, for the page's data attributes
    std::string name;
    bool visible = true;  ///< the object's own active flag (a hidden parent hides it too)
    int order = 0;        ///< sibling index: later siblings are drawn on top
    HudRect rect;

    bool hasText = false;
    std::string text;  ///< plain text: the page must never read it as markup
    float fontPixels = 16.0f;
    glm::vec4 textColor{1.0f};
    engine::TextAlignment alignment = engine::TextAlignment::Center;

    bool hasImage = false;
    std::string sprite;
    glm::vec4 imageColor{1.0f};

    float fraction = 0.0f;     ///< a slider's fill, 0..1
    bool highlighted = false;  ///< the player's own meter; a control: the one chosen

    std::string placeholder;
    std::string value;  ///< an input's text
    int maxLength = 0;  ///< 0: no limit

    bool enabled = true;  ///< a button takes clicks
};

/// Which parts of a node changed since the sink last heard of it.
namespace hud_change {
inline constexpr unsigned kCreated = 1u << 0;  ///< new: every part is to be shown
inline constexpr unsigned kVisible = 1u << 1;
inline constexpr unsigned kRect = 1u << 2;
inline constexpr unsigned kText = 1u << 3;
inline constexpr unsigned kImage = 1u << 4;
inline constexpr unsigned kSlider = 1u << 5;
inline constexpr unsigned kInput = 1u << 6;
inline constexpr unsigned kButton = 1u << 7;
inline constexpr unsigned kOrder = 1u << 8;
inline constexpr unsigned kName = 1u << 9;  ///< name or path
inline constexpr unsigned kAll = (1u << 10) - 1;
}  // namespace hud_change

/// Where the HUD is shown: the page's DOM, or a recorder in tests. A parent
/// is always created before its children; removing an element removes it
/// with everything inside it.
class HudSink {
public:
    virtual ~HudSink() = default;
    virtual void apply(int id, const HudNode& node, unsigned changes) = 0;
    virtual void remove(int id) = 0;
};

}  // namespace race_web
