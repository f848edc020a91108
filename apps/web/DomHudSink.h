#pragma once

#include "apps/web/HudSink.h"

namespace race_web {

/// Shows the HUD as DOM elements through the page's RacePage.hud functions
/// (page/page.js). Text is handed over as text, to be set with textContent.
class DomHudSink final : public HudSink {
public:
    void apply(int id, const HudNode& node, unsigned changes) override;
    void remove(int id) override;
};

}  // namespace race_web
