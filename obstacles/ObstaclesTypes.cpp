#include "obstacles/ObstaclesTypes.h"

#include "obstacles/stickObs.h"

namespace obstacles {

void registerObstaclesTypes(engine::TypeRegistry& registry) {
    registry.add<stickObs>("stickObs")
        .field("change", &stickObs::change)
        .field("moveSpeed", &stickObs::moveSpeed)
        .field("startPos", &stickObs::startPos)
        .field("lastPos", &stickObs::lastPos);
}

}  // namespace obstacles
