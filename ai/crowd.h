#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace ai {

/// Spectators that hop one at a time: the children of this object, in child
/// order, each one unit up and back down, the wave starting again from the
/// first child after the last. Still until the race has started.
class crowd final : public engine::Component {
public:
    /// Closer than this to a hop target counts as there.
    static constexpr float kArrival = 0.001f;

    std::int32_t childno = 0;  ///< the child that hops
    std::int32_t listno = 0;   ///< 0: going up, 1: coming back down
    glm::vec3 newpos{0.0f};    ///< the hopping child's raised local position
    glm::vec3 oldpos{0.0f};    ///< its rest local position
    float speed = 7.0f;        ///< hop speed, units per second
    std::vector<glm::vec3> movelist;  ///< the hop's two targets: newpos, oldpos

    void onStart() override;
    void onFrame() override;

private:
    void prepareHop();
    void nextChild();
};

}  // namespace ai
