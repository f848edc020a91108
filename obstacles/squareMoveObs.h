#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// Travels round a loop of way points (the children of `pathWays`, in child
/// order): 5 units per second on the legs to the first two, 10 on the others.
class squareMoveObs final : public engine::Component, public race::MovingObstacle {
public:
    engine::Ref<engine::Object> pathWays;  ///< parent of the way points
    std::vector<engine::Ref<engine::Object>> pathWayList;  ///< the way points in travel order
    int count = 0;           ///< index of the way point being approached
    float moveSpeed = 0.0f;  ///< speed of the current leg, set every tick

    void onStart() override;
    void onFrame() override;
    /// Round the way points of `pathWays` as they stand in the scene; still without any.
    [[nodiscard]] race::ObstacleMotion motion() const override;

    /// The speed of the leg that ends at way point `index`.
    [[nodiscard]] static float legSpeed(std::size_t index) noexcept;
};

}  // namespace obstacles
