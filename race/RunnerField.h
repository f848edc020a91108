#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace race {

/// The runners of a race, made at load from one count: the player's runner
/// first, then the AI runners "AI1", "AI2", ..., each in the next of the
/// field's lanes (a sideways offset from the course line) at the field's
/// height above it. The display names the AI runners race under are drawn
/// later from the GameManager's names; these are the objects' names, which
/// references and the HUD's meters use.
class RunnerField final : public engine::Component {
public:
    static constexpr int kMinRunners = 2;

    int runners = 6;           ///< how many race, the player included
    std::vector<float> lanes;  ///< each place's sideways offset, the player's first; one runner a lane
    float height = 6.02f;      ///< the runners' height offset above the course line
    std::string playerPrefab = "player_runner";
    std::string aiPrefab = "ai_runner";
    /// Component entries added to every runner, as a scene file writes them.
    engine::Json components = engine::Json::array();

    /// The object name of the runner at a place (0 is the player's).
    [[nodiscard]] static std::string runnerName(std::size_t place);
    /// The most runners the field takes: one a lane.
    [[nodiscard]] int mostRunners() const noexcept { return static_cast<int>(lanes.size()); }

    [[nodiscard]] std::optional<engine::FieldError> makeChildren(engine::ChildMaking& making) override;
};

}  // namespace race
