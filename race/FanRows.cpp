/*
 * Checks the row size, then adds one MeshRenderer child per spectator, the whole left row before
 * the right one, and stops at the first entry that is not accepted.
 */
#include "race/FanRows.h"

#include <nlohmann/json.hpp>

#include "platform/core/ChildMaking.h"

namespace race {

std::optional<engine::FieldError> FanRows::makeChildren(engine::ChildMaking& making) {
    if (perSide < 0 || perSide > kMostPerSide)
        return engine::FieldError{"perSide", "must be 0 to " + std::to_string(kMostPerSide) + ", got " +
                                                 std::to_string(perSide)};
    for (const char* row : {"L", "R"}) {
        const float x = row[0] == 'L' ? -side : side;
        // Counting from 1 puts the first spectator at `first` itself: with the defaults z runs 2,
        // 6, 10 and so on to 30.
        for (int n = 1; n <= perSide; ++n) {
            const nlohmann::json entry = {
                {"name", "Fan" + std::string(row) + std::to_string(n)},
                {"position", {x, 0, first + spacing * static_cast<float>(n - 1)}},
                {"scale", {scale, scale, scale}},
                {"components", {{{"type", "MeshRenderer"}, {"material", material}, {"mesh", mesh}}}},
            };
            if (!making.add(entry)) return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace race
