#pragma once

#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {
class Object;
}

namespace race_web {

/// What the results panels tell the player about the round just run: the
/// order the runners finished in (then the rest as ranked), who was
/// eliminated, and whether the level is cleared. Watches the round frame by
/// frame: a runner has finished when it gives up its race tag.
class RoundSummary {
public:
    /// Follows the current level scene; call once a frame.
    void update();

    /// The card's lines while the win or fail panel shows, else none.
    [[nodiscard]] std::vector<std::string> lines() const;
    /// "Otto is eliminated" once the player's qualification named a runner.
    [[nodiscard]] std::string eliminatedLabel() const;
    /// The player's display name as the HUD's name label shows it ("You" without one).
    [[nodiscard]] static std::string playerName();

private:
    [[nodiscard]] std::string nameOf(const engine::Object& runner) const;

    const void* scene_ = nullptr;
    std::vector<engine::Ref<engine::Object>> finished_;
};

}  // namespace race_web
